#include "core/RuntimeRandom.h"

#include <atomic>

namespace {

std::atomic<uint32_t> gRuntimeRandomState{1};

uint32_t NextState(uint32_t state) { return state * 214013u + 2531011u; }

}  // namespace

void RuntimeSrand(uint32_t seed) { gRuntimeRandomState.store(seed, std::memory_order_relaxed); }

int RuntimeRand() {
    uint32_t state = gRuntimeRandomState.load(std::memory_order_relaxed);
    uint32_t next = NextState(state);
    // A draw from another thread at the same moment takes its own step instead of repeating ours.
    while (!gRuntimeRandomState.compare_exchange_weak(state, next, std::memory_order_relaxed)) next = NextState(state);
    return static_cast<int>((next >> 16) & kRuntimeRandMax);
}
