#pragma once
// Reading little-endian binary files that came from outside: the whole file is read first
// (core/ReadWholeFile.h), then fields are taken from it with every count and length
// checked against the bytes left.

#include <cstddef>
#include <cstdint>

#include "core/TString.h"

class TByteReader {
public:
    TByteReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    size_t Left() const { return mSize - mPosition; }
    // Whether `count` items of `itemSize` bytes each are still there (no overflow).
    bool Has(size_t count, size_t itemSize) const { return itemSize == 0 || count <= Left() / itemSize; }

    // Fixed-size fields past the end read as 0 and leave the reader at the end.
    uint16_t U16();
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32();
    float F32();
    // True when the next 4 bytes are the tag (consumed either way, as far as they go).
    bool Tag(const char tag[4]);
    // An int32 byte count, then that many bytes; a count of 0 or less is the empty string.
    // False (the reader at the end) when the count runs past the end.
    bool String(TString* out);

private:
    void Take(void* out, size_t count);

    const uint8_t* mData;
    size_t mSize;
    size_t mPosition = 0;
};
