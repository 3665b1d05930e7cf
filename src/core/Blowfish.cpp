/*
 * Builds the key-dependent tables once, in the constructor, and then runs 64-bit blocks through
 * them in either direction. The block methods only convert between bytes and two words; the word
 * methods do the rounds. After construction the tables are only read, so blocks do not affect each
 * other and may come in any order.
 */
#include "core/Blowfish.h"

#include <cstring>
#include <utility>

#include "core/BlowfishTables.h"

namespace {

// The casts come before the shifts because a byte would otherwise widen to a signed int, and a
// shift by 24 could reach its sign bit.
uint32_t ReadBig(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void WriteBig(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

}  // namespace

TBlowfish::TBlowfish(const uint8_t* key, int keyLength) {
    std::memcpy(mP, kBlowfishInitP, sizeof mP);
    std::memcpy(mS, kBlowfishInitS, sizeof mS);
    if (key && keyLength > 0) {
        // The key position runs on from word to word and wraps at the end of the key: 3 bytes give
        // the words 0,1,2,0 then 1,2,0,1.
        int k = 0;
        for (uint32_t& p : mP) {
            uint32_t word = 0;
            for (int b = 0; b < 4; ++b) {
                word = word << 8 | key[k];
                k = (k + 1) % keyLength;
            }
            p ^= word;
        }
    }
    // The pair is never reset: each result is the input of the next call, which already uses the
    // entries replaced so far. The order of these loops is therefore part of the key schedule.
    uint32_t left = 0;
    uint32_t right = 0;
    for (int i = 0; i < 18; i += 2) {
        Encipher(left, right);
        mP[i] = left;
        mP[i + 1] = right;
    }
    for (auto& box : mS) {
        for (int i = 0; i < 256; i += 2) {
            Encipher(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

uint32_t TBlowfish::F(uint32_t x) const {
    return ((mS[0][x >> 24] + mS[1][(x >> 16) & 0xFF]) ^ mS[2][(x >> 8) & 0xFF]) + mS[3][x & 0xFF];
}

void TBlowfish::Encipher(uint32_t& left, uint32_t& right) const {
    uint32_t l = left;
    uint32_t r = right;
    for (int i = 0; i < 16; ++i) {
        l ^= mP[i];
        r ^= F(l);
        std::swap(l, r);
    }
    // Undoes the swap of the last round, so that the final two subkeys meet the right halves.
    std::swap(l, r);
    r ^= mP[16];
    l ^= mP[17];
    left = l;
    right = r;
}

void TBlowfish::Decipher(uint32_t& left, uint32_t& right) const {
    uint32_t l = left;
    uint32_t r = right;
    // The same rounds with the subkeys in reverse, 17 down to 2, then 1 and 0. F itself needs no
    // inverse, since its result is only XORed in.
    for (int i = 17; i > 1; --i) {
        l ^= mP[i];
        r ^= F(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= mP[1];
    l ^= mP[0];
    left = l;
    right = r;
}

void TBlowfish::EncipherBlock(uint8_t* block) const {
    uint32_t l = ReadBig(block);
    uint32_t r = ReadBig(block + 4);
    Encipher(l, r);
    WriteBig(block, l);
    WriteBig(block + 4, r);
}

void TBlowfish::DecipherBlock(uint8_t* block) const {
    uint32_t l = ReadBig(block);
    uint32_t r = ReadBig(block + 4);
    Decipher(l, r);
    WriteBig(block, l);
    WriteBig(block + 4, r);
}
