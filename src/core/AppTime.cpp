#include "core/AppTime.h"

#include <atomic>

#include "os/system/Time.h"

namespace {

// Host time of application time 0, plus every pause: one offset, so a reading is one load.
std::atomic<uint32_t> gAppTimeOffset{0};

}  // namespace

uint32_t GetAppTime() { return os::GetTimeMs() - gAppTimeOffset.load(std::memory_order_relaxed); }

void ResetAppTime() { gAppTimeOffset.store(os::GetTimeMs(), std::memory_order_relaxed); }

void AddAppPause(uint32_t ms) { gAppTimeOffset.fetch_add(ms, std::memory_order_relaxed); }
