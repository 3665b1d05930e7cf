#include "os/system/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <random>

namespace os {
namespace {

bool FillRandom(uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t got = ::getrandom(out + done, n - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

void NewGuid(uint8_t out[16]) {
    if (!FillRandom(out, 16)) {
        // Without the kernel's generator (an old kernel or a seccomp filter) the C++
        // library's device still gives distinct ids.
        std::random_device device;
        for (int i = 0; i < 16; i += 4) {
            uint32_t word = device();
            for (int b = 0; b < 4; ++b) out[i + b] = static_cast<uint8_t>(word >> (8 * b));
        }
    }
    out[7] = static_cast<uint8_t>((out[7] & 0x0F) | 0x40);  // version 4: high nibble of word 3
    out[8] = static_cast<uint8_t>((out[8] & 0x3F) | 0x80);  // variant 1
}

}  // namespace os
