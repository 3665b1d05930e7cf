/*
 * Pins the runtime generator to a known sequence and checks that a seed replays its draws, that
 * they stay within 0 to kRuntimeRandMax, and that the product of two fits 32 bits. Seeding and
 * drawing are separate calls, so Draws reseeds before it collects values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/RuntimeRandom.h"

namespace {

std::vector<int> Draws(uint32_t seed, int n) {
    RuntimeSrand(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(RuntimeRand());
    return out;
}

TEST(RuntimeRandom, SeedOneGivesTheClassicSequence) {
    EXPECT_EQ(Draws(1, 5), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

TEST(RuntimeRandom, ASeedReplaysAndDrawsStayInRange) {
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu, (8627u * 1000u) % 104729u}) {
        std::vector<int> first = Draws(seed, 2000);
        EXPECT_EQ(first, Draws(seed, 2000)) << seed;
        for (int v : first) {
            ASSERT_GE(v, 0);
            ASSERT_LE(v, kRuntimeRandMax);
        }
    }
    // Rules out a generator that restarts one fixed sequence whatever the seed.
    EXPECT_NE(Draws(1, 8), Draws(2, 8));
}

TEST(RuntimeRandom, ProductOfTwoDrawsFitsThirtyTwoBits) {
    // The board seeds bursts with the product of two draws; the largest product must not wrap.
    const uint64_t largest = static_cast<uint64_t>(kRuntimeRandMax) * kRuntimeRandMax;
    EXPECT_LT(largest, uint64_t{1} << 32);
}

}  // namespace
