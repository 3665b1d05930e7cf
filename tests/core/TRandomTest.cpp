#include <gtest/gtest.h>

#include <cstdint>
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
    // The largest possible draw: 0xFFFFFFFF times the scale rounds to 0.99999994.
    EXPECT_EQ(static_cast<float>(4294967295.0 * 2.3283063671497593e-10), 0.99999994f);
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
        int w = r.RandomRange(INT32_MIN, INT32_MAX);  // a span wider than int
        (void)w;
    }
}

TEST(TRandom, RangeTakesOneDrawPerCall) {
    TRandom a;
    TRandom b;
    for (int i = 0; i < 50; ++i) {
        float f = b.RandomFloat();
        EXPECT_EQ(a.RandomRange(10, 19), 10 + static_cast<int>(static_cast<long double>(f) * 10));
    }
}

}  // namespace
