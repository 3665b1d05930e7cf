#pragma once
// The 64-bit block cipher under TCipher: 16 rounds, a key of 1 to 72 bytes.

#include <cstdint>

class TBlowfish {
public:
    // Keys the state; an empty key leaves the initial tables unkeyed but still mixed.
    TBlowfish(const uint8_t* key, int keyLength);

    void Encipher(uint32_t& left, uint32_t& right) const;
    void Decipher(uint32_t& left, uint32_t& right) const;

    // One block of 8 bytes, its two words big-endian, in place.
    void EncipherBlock(uint8_t* block) const;
    void DecipherBlock(uint8_t* block) const;

private:
    uint32_t F(uint32_t x) const;

    uint32_t mP[18];
    uint32_t mS[4][256];
};
