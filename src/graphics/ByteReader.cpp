/*
 * Takes little-endian fields from a byte buffer and moves a position along it. Fixed-size reads go
 * through Take, while String checks its count with Has before touching the data. Neither moves the
 * position past mSize, which keeps the subtraction in Left() from wrapping.
 */
#include "graphics/ByteReader.h"

#include <cstring>

void TByteReader::Take(void* out, size_t count) {
    // Cleared first so the missing bytes of a cut-off field count as zero: with just 05 01 left,
    // I32 gives 261.
    std::memset(out, 0, count);
    size_t available = count < Left() ? count : Left();
    if (available) std::memcpy(out, mData + mPosition, available);
    mPosition += available;
}

uint16_t TByteReader::U16() {
    uint8_t b[2];
    Take(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

int32_t TByteReader::I32() {
    uint8_t b[4];
    Take(b, 4);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

float TByteReader::F32() {
    // The bit pattern is copied, not converted: 00 00 80 3F reads as 1.0.
    uint32_t bits = static_cast<uint32_t>(I32());
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

bool TByteReader::Tag(const char tag[4]) {
    char got[4];
    Take(got, 4);
    return std::memcmp(got, tag, 4) == 0;
}

bool TByteReader::String(TString* out) {
    int32_t count = I32();
    if (count <= 0) {
        *out = TString();
        return true;
    }
    if (!Has(static_cast<size_t>(count), 1)) {
        // Skips the rest, so reads after a bad count yield zeros instead of bytes from the middle
        // of a string.
        mPosition = mSize;
        *out = TString();
        return false;
    }
    *out = TString(reinterpret_cast<const char*>(mData + mPosition), static_cast<unsigned>(count));
    mPosition += static_cast<size_t>(count);
    return true;
}
