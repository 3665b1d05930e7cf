#pragma once
// Millisecond time of the host, for the application clock: monotonic, 32 bits, wrapping.

#include <cstdint>

namespace os {

// Milliseconds since an arbitrary start; wraps at 2^32 like the engine's own arithmetic.
uint32_t GetTimeMs();

// Puts the calling thread to sleep for at least `ms` milliseconds.
void SleepMs(uint32_t ms);

// Tests replace the host's clock with their own; nullptr brings the real one back.
using TimeSource = uint32_t (*)();
void SetTimeSource(TimeSource source);

}  // namespace os
