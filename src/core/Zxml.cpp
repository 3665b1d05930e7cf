/*
 * Recognises ZXML blocks and unpacks them into a caller's vector. InflateZxml checks the header
 * and both claimed lengths before it allocates or calls zlib, and a false result leaves the vector
 * empty.
 */
#include "core/Zxml.h"

#include "core/Log.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace {

uint32_t ReadU32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    // Built byte by byte, so host byte order and alignment do not matter: 01 02 00 00 gives 513.
    // The top byte is widened first because shifting it as an int could reach the sign bit.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace

bool IsZxml(const char* bytes, size_t size) { return bytes && size >= 4 && std::memcmp(bytes, "ZXML", 4) == 0; }

bool InflateZxml(const char* block, size_t size, std::vector<char>* text) {
    text->clear();
    if (!IsZxml(block, size) || size < kZxmlHeaderSize) {
        LogPrintf("ZXML block of %zu bytes has no complete header", size);
        return false;
    }
    uint32_t packed = ReadU32(block + 4);
    uint32_t inflated = ReadU32(block + 8);
    // The size is at least kZxmlHeaderSize here, so the subtraction cannot wrap. Bytes left over
    // behind the stream are accepted.
    if (packed > size - kZxmlHeaderSize) {
        LogPrintf("ZXML block claims %u compressed bytes but holds %zu", packed, size - kZxmlHeaderSize);
        return false;
    }
    if (inflated > kMaxZxmlInflated) {
        LogPrintf("ZXML block claims %u bytes of text, more than the %zu allowed; refused", inflated, kMaxZxmlInflated);
        return false;
    }
    // At least one byte, so data() points at real storage even when the header claims no text.
    text->resize(inflated ? inflated : 1);
    // Goes in as the room available and comes back as the bytes written; a stream that needs more
    // room than the header claimed makes uncompress fail.
    uLongf produced = inflated;
    int status = uncompress(reinterpret_cast<Bytef*>(text->data()), &produced,
                            reinterpret_cast<const Bytef*>(block + kZxmlHeaderSize), packed);
    if (status != Z_OK) {
        LogPrintf("ZXML block could not be inflated (zlib error %d)", status);
        text->clear();
        return false;
    }
    // zlib says how much it really wrote; a header that claimed more is not trusted.
    text->resize(produced);
    return true;
}
