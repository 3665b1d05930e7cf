/*
 * Reads milliseconds from an installed source, or from the steady clock when there is none; the
 * source pointer is atomic.
 */
#include "os/system/Time.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace os {
namespace {

uint32_t SteadyMs() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits: a count of 4294967297 becomes 1.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::atomic<TimeSource> gTimeSource{nullptr};

}  // namespace

uint32_t GetTimeMs() {
    TimeSource source = gTimeSource.load(std::memory_order_relaxed);
    return source ? source() : SteadyMs();
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void SetTimeSource(TimeSource source) { gTimeSource.store(source, std::memory_order_relaxed); }

}  // namespace os
