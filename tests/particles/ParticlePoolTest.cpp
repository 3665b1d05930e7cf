// The particle pool: records handed out in order, freed ones reused last, nothing lost.

#include "ParticleTestSupport.h"
#include "particles/TParticleCollection.h"

namespace particletest {
namespace {

// Follows NextLive from FirstLive until kNone, so the result shows the order of spawning rather
// than the order of the indices.
std::vector<int> Live(const TParticleCollection& pool) {
    std::vector<int> out;
    for (int i = pool.FirstLive(); i != TParticleCollection::kNone; i = pool.NextLive(i)) out.push_back(i);
    return out;
}

TEST(ParticlePool, RecordsAreHandedOutInAddressOrderAndFreedOnesComeBackLast) {
    TParticleCollection pool;
    ASSERT_TRUE(pool.Init(3, 10));
    EXPECT_EQ(pool.GetCapacity(), 3);
    const auto* first = reinterpret_cast<const char*>(pool.Record(0));
    // Ten floats of 4 bytes put neighbouring records 40 bytes apart, with no padding between them.
    EXPECT_EQ(reinterpret_cast<const char*>(pool.Record(1)) - first, 40);
    EXPECT_EQ(reinterpret_cast<const char*>(pool.Record(2)) - first, 80);

    EXPECT_EQ(pool.Spawn(), 0);
    EXPECT_EQ(pool.Spawn(), 1);
    pool.Free(0);
    EXPECT_EQ(Live(pool), std::vector<int>{1});
    // Record 2 was free before record 0 came back.
    EXPECT_EQ(pool.Spawn(), 2);
    EXPECT_EQ(pool.Spawn(), 0);
    // All three records are live here, so a full pool answers kNone instead of growing.
    EXPECT_EQ(pool.Spawn(), TParticleCollection::kNone);
    EXPECT_EQ(Live(pool), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(pool.GetLiveCount(), 3);

    // Freeing from the middle keeps the others in spawn order; a free record, or one that is
    // not in the pool, is left alone.
    pool.Free(2);
    pool.Free(2);
    pool.Free(7);
    pool.Free(-1);
    EXPECT_EQ(Live(pool), (std::vector<int>{1, 0}));
    EXPECT_EQ(pool.GetLiveCount(), 2);
}

TEST(ParticlePool, AWalkMayFreeTheRecordItStandsOn) {
    TParticleCollection pool;
    ASSERT_TRUE(pool.Init(5, 1));
    for (int i = 0; i < 5; ++i) pool.Spawn();
    for (int i = pool.FirstLive(); i != TParticleCollection::kNone;) {
        // The successor is read before the record is freed, because freeing takes the record out
        // of the live chain that NextLive follows.
        const int next = pool.NextLive(i);
        if (i % 2 == 0) pool.Free(i);
        i = next;
    }
    EXPECT_EQ(Live(pool), (std::vector<int>{1, 3}));
    // The walk freed 0, 2 and 4 in that order, so they are handed out in that order too.
    EXPECT_EQ(pool.Spawn(), 0);
    EXPECT_EQ(pool.Spawn(), 2);
    EXPECT_EQ(pool.Spawn(), 4);
}

TEST(ParticlePool, InitReplacesThePoolAndForgetsTheLiveRecords) {
    TParticleCollection pool;
    ASSERT_TRUE(pool.Init(2, 4));
    pool.Spawn();
    ASSERT_TRUE(pool.Init(4, 3));
    EXPECT_EQ(pool.GetLiveCount(), 0);
    EXPECT_EQ(pool.GetCapacity(), 4);
    EXPECT_EQ(pool.GetFloatsPerRecord(), 3);
    EXPECT_EQ(pool.Spawn(), 0);
    pool.Reset();
    EXPECT_FALSE(pool.HasRecords());
    EXPECT_EQ(pool.Spawn(), TParticleCollection::kNone);
}

TEST(ParticlePool, PoolsOf2To30FloatsOrMoreAreRefused) {
    TempLog log;
    TParticleCollection pool;
    ASSERT_TRUE(pool.Init(2, 4));
    // 2^20 records of 2^10 floats make exactly 2^30 floats, the smallest size that is refused.
    EXPECT_FALSE(pool.Init(1 << 20, 1 << 10));
    EXPECT_FALSE(pool.Init(-1, 4));
    // A refused Init also drops the pool that was there before, here the two records of 4 floats.
    EXPECT_FALSE(pool.HasRecords());
    EXPECT_TRUE(log.Has("do not fit"));
}

}  // namespace
}  // namespace particletest
