/*
 * Turns bytes into Base64 text and back, one group at a time: three bytes and four characters are
 * both 24 bits. Each direction packs its group into one integer and shifts the pieces out from the
 * top. Neither checks the size of the output, so the caller must provide the room beforehand.
 */
#include "core/Base64.h"

#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // Also reached for '=', so padding adds only zero bits to a group.
    return 0;
}

}  // namespace

unsigned Base64Encode(char* out, const void* in, unsigned length) {
    if (!out || !in) return 0;
    const auto* bytes = static_cast<const uint8_t*>(in);
    unsigned written = 0;
    for (unsigned i = 0; i < length; i += 3) {
        unsigned left = length - i;
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (left > 1) group |= uint32_t(bytes[i + 1]) << 8;
        if (left > 2) group |= bytes[i + 2];
        // One last byte 0x4D makes the group 0x4D0000, whose top sextets are 19 and 16: "TQ==".
        out[written++] = kAlphabet[(group >> 18) & 63];
        out[written++] = kAlphabet[(group >> 12) & 63];
        out[written++] = left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out[written++] = left > 2 ? kAlphabet[group & 63] : '=';
    }
    return written;
}

// An upper bound that ignores padding: 4 characters give 3, 5 give 6.
unsigned Base64DecodedCapacity(unsigned length) { return (length / 4 + (length % 4 != 0)) * 3; }

unsigned Base64Decode(void* out, const char* in, unsigned length) {
    if (!out || !in) return 0;
    auto* bytes = static_cast<uint8_t*>(out);
    unsigned written = 0;
    for (unsigned i = 0; i < length; i += 4) {
        char group[4] = {'=', '=', '=', '='};
        for (unsigned k = 0; k < 4 && i + k < length; ++k) group[k] = in[i + k];
        uint32_t bits = Sextet(group[0]) << 18 | Sextet(group[1]) << 12 | Sextet(group[2]) << 6 | Sextet(group[3]);
        // "TQ==" has two '=' and so yields one byte, 0x4D.
        unsigned count = 3 - (group[2] == '=') - (group[3] == '=');
        bytes[written++] = static_cast<uint8_t>(bits >> 16);
        if (count > 1) bytes[written++] = static_cast<uint8_t>(bits >> 8);
        if (count > 2) bytes[written++] = static_cast<uint8_t>(bits);
    }
    return written;
}
