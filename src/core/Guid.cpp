/*
 * Passes on random bytes from the platform layer, raw or as text.
 */
#include "core/Guid.h"

#include <cstdint>

#include "os/system/Guid.h"

void NewGuid(void* out16) { os::NewGuid(static_cast<uint8_t*>(out16)); }

TString NewGuidString() {
    uint8_t bytes[16];
    os::NewGuid(bytes);
    uint32_t words[4];
    for (int w = 0; w < 4; ++w) {
        const uint8_t* p = bytes + 4 * w;
        // Built by shifts, so the text is the same on any byte order: bytes 01 02 03 04 print as
        // "04030201".
        words[w] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    return TString::Format("%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
}
