#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

#include "core/TRandom.h"

namespace {

TEST(TRandom, ReferenceOutputs) {
    TRandom r;
    r.Seed(5489);
    EXPECT_EQ(r.NextU32(), 3499211612u);
    EXPECT_EQ(r.NextU32(), 581869302u);
    // Past the first twist of the state: the 10000th output of the reference seed.
    for (int i = 2; i < 9999; ++i) r.NextU32();
    EXPECT_EQ(r.NextU32(), 4123659995u);

    const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
    r.SeedArray(key, 4);
    for (uint32_t want : {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u}) EXPECT_EQ(r.NextU32(), want);
}

// The standard library's generator is the same algorithm written by others: seeded with one
// word, both give the same sequence, through several twists of the state.
TEST(TRandom, SeededWithOneWordItAgreesWithTheStandardGenerator) {
    for (uint32_t seed : {0u, 1u, 5489u, 0x9908B0DFu, 0xFFFFFFFFu}) {
        TRandom r;
        r.Seed(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(r.NextU32(), reference()) << "seed " << seed << ", output " << i;
    }
}

TEST(TRandom, NewGeneratorsRepeatTheirSequence) {
    TRandom a;
    TRandom b;
    const uint32_t key[] = {0xD4C4CF4B, 0x3E2019A7, 0xE6489797, 0x5746FCB5};
    TRandom c;
    c.Seed(1);
    c.SeedArray(key, 4);
    for (int i = 0; i < 1000; ++i) {
        uint32_t v = a.NextU32();
        EXPECT_EQ(v, b.NextU32());
        EXPECT_EQ(v, c.NextU32());
    }
}

TEST(TRandom, SeedArrayWithoutWordsIsUsable) {
    TRandom a;
    a.SeedArray(nullptr, 3);
    TRandom b;
    b.SeedArray(nullptr, 0);
    EXPECT_EQ(a.NextU32(), b.NextU32());
}

TEST(TRandom, FloatStaysBelowOne) {
    TRandom r;
    for (int i = 0; i < 10000; ++i) {
        float f = r.RandomFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    // The reference seed's first outputs (3499211612, 581869302, ...) scaled to [0, 1).
    r.Seed(5489);
    for (float want : {0.8147236704826355f, 0.1354770064353943f, 0.9057918787002563f, 0.8350085616111755f})
        EXPECT_EQ(r.RandomFloat(), want);
}

TEST(TRandom, RangeIncludesBothEnds) {
    TRandom r;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(r.RandomRange(3, 3), 3);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.RandomRange(-5, 5);
        ASSERT_GE(v, -5);
        ASSERT_LE(v, 5);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 11u);
    for (int i = 0; i < 100; ++i) {
        int v = r.RandomRange(5, -5);  // ends swapped
        ASSERT_GE(v, -5);
        ASSERT_LE(v, 5);
    }
}

TEST(TRandom, RangeTakesOneDrawPerCall) {
    // Known answers from the reference seed's first outputs, one output per call whatever the
    // range: even a range of one value, or one wider than int, uses exactly one.
    const struct {
        int lo, hi, want;
    } calls[] = {
        {10, 19, 18},
        {10, 19, 11},
        {10, 19, 19},
        {10, 19, 18},
        {10, 19, 11},
        {-5, 5, 5},
        {-5, 5, 5},
        {-5, 5, -3},
        {5, -5, 1},
        {5, -5, -2},
        {INT32_MIN, INT32_MAX, -1728550816},
        {INT32_MIN, INT32_MAX, 202810880},
        {3, 3, 3},
        {10, 19, 11},
    };
    TRandom r;
    r.Seed(5489);
    for (const auto& call : calls) EXPECT_EQ(r.RandomRange(call.lo, call.hi), call.want) << "call " << &call - calls;
}

}  // namespace
