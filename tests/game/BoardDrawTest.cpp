/*
 * Checks what the board draws in each phase and how its explosion slots are claimed, moved and
 * retired. The tests write the board's blocks, state and slots directly through TBoardProbe, run
 * Draw or Update, then compare the calls and positions that the recording services kept. Because
 * the random directions come from the runtime generator, the flight test seeds it before making a
 * board.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "BoardProbe.h"
#include "RecordingServices.h"
#include "core/RuntimeRandom.h"

namespace {

TEST(BoardDraw, BlocksWithoutTheOnTopFlagComeFirstEachInListOrder) {
    auto services = std::make_shared<TRecordingServices>();
    TBlockManager m(services);
    std::vector<TBlock>& blocks = TBoardProbe::Blocks(m);
    // Sprites are drawn 41 right of and 22 below a block's position. Columns are 82 apart and rows
    // 45, so column 3, row 2 appears at 287,337 while row 0 is at 427.
    blocks = {Landed(0, 0, 0), Landed(1, 0, 1), Falling(2, 100.7f, 2), Landed(3, 2, 3), Parked(1)};
    blocks[1].mOnTop = true;
    blocks[3].mOnTop = true;
    blocks[2].mPosition.x = 150.5f;  // sliding between columns
    m.Draw();
    // List indices come out as 0, 2, 4 and then the flagged 1 and 3, so both passes keep list
    // order.
    EXPECT_EQ(services->mCalls,
              (std::vector<std::string>{"block 0 at 41,427", "block 2 at 191,122", "block 0 at 123,22",
                                        "block 1 at 123,427", "block 3 at 287,337"}));
    // The logged text shows 191, but x really keeps its half: 150.5 + 41. The falling y loses its
    // fraction, so 100.7 ends at 122 and not 122.7.
    EXPECT_EQ(services->mBlockPositions[1].x, 191.5f);
    EXPECT_EQ(services->mBlockPositions[1].y, 122.0f);
}

TEST(BoardDraw, EachPhaseShowsItsOwnPicture) {
    struct Case {
        int state;
        int level;
        std::vector<std::string> calls;
    };
    // The cleared banner replaces the blocks and names the level before the current one, so level
    // 2 reports Level 1. Game over keeps the blocks under its banner.
    const Case cases[] = {
        {kBoardPlaying, 1, {"block 2 at 41,427"}},
        {kBoardChainRunning, 1, {"block 2 at 41,427"}},
        {kBoardLevelCleared, 2, {"banner Level 1 Cleared\n500 Points!"}},
        {kBoardLevelCleared, 8, {"banner Level 7 Cleared\n3000 Points!"}},
        {kBoardGameOver, 1, {"block 2 at 41,427", "banner Game Over"}},
        {kBoardFinished, 1, {"block 2 at 41,427"}},
    };
    for (const Case& c : cases) {
        auto services = std::make_shared<TRecordingServices>();
        TBlockManager m(services);
        m.SetLevel(c.level);
        TBoardProbe::Blocks(m) = {Landed(0, 0, 2)};
        TBoardProbe::State(m) = c.state;
        m.Draw();
        EXPECT_EQ(services->mCalls, c.calls) << c.state;
    }
}

TEST(BoardExplosions, SlotsAreMadeOnceWithTheBoardAndOnlyActiveOnesRunOrShow) {
    auto services = std::make_shared<TRecordingServices>();
    {
        // The inner scope destroys the board before the last check, while the outer pointer keeps
        // the services alive to be read.
        TBlockManager m(services);
        ASSERT_EQ(services->mLoci.size(), 150u);
        auto& slots = TBoardProbe::Slots(m);
        for (int s = 0; s < 150; ++s) {
            // The services receive the address of the slot's own locus, so slots must stay where
            // they are in memory while the board lives.
            EXPECT_EQ(services->mLoci[s], &slots[s].mLocus);
            EXPECT_EQ(slots[s].mLocus.mLocus.x, 50.0f);
            EXPECT_EQ(slots[s].mLocus.mLocus.y, 50.0f);
            EXPECT_FALSE(slots[s].mActive);
        }
        TBoardProbe::State(m) = kBoardFinished;
        TBoardProbe::SpawnExplosions(m, TVec2(0, 0), 2);
        m.Update(5, 16.7f);
        m.Draw();
        ASSERT_EQ(services->mUpdates.size(), 2u);
        EXPECT_EQ(services->mUpdates[0].mSlot, 0);
        EXPECT_EQ(services->mUpdates[1].mSlot, 1);
        EXPECT_EQ(services->mUpdates[0].mElapsedMs, 16);
        EXPECT_EQ(services->Count("system 0"), 1);
        EXPECT_EQ(services->Count("system 1"), 1);
        EXPECT_EQ(services->Count("system 2"), 0);
        // Past four seconds the slot goes quiet and its system is left alone.
        Step(m, 250, 5, 16);
        // 250 steps of 16 ms plus the first 16.7 ms make 4016.7 ms, just past the limit.
        const size_t updates = services->mUpdates.size();
        EXPECT_FALSE(slots[0].mActive);
        services->mCalls.clear();
        Step(m, 10);
        m.Draw();
        EXPECT_EQ(services->mUpdates.size(), updates);
        EXPECT_EQ(services->Count("system 0"), 0);
        EXPECT_EQ(services->mPauses, 0);
    }
    // Going away, the board silences its sounds.
    EXPECT_EQ(services->mPauses, 1);
}

TEST(BoardExplosions, AnExplosionFliesFromTheSpriteCentreAndFalls) {
    RuntimeSrand(2024);
    TBlockManager m;
    TBoardProbe::State(m) = kBoardFinished;
    TBoardProbe::SpawnExplosions(m, TVec2(100, 200), 3);
    auto& slots = TBoardProbe::Slots(m);
    std::set<int> angles;
    for (int s = 0; s < 3; ++s) {
        EXPECT_TRUE(slots[s].mActive);
        EXPECT_EQ(slots[s].mAge, 0.0f);
        EXPECT_EQ(slots[s].mLocus.mLocus.x, 141.0f);
        EXPECT_EQ(slots[s].mLocus.mLocus.y, 222.0f);
        // A whole number of degrees, as a unit vector.
        const TVec2 v = slots[s].mVelocity;
        EXPECT_NEAR(std::hypot(v.x, v.y), 1.0, 1e-6);
        // The angle is taken from the y axis, hence x comes first; the tolerance absorbs float
        // rounding.
        const double degrees = std::atan2(v.x, v.y) * 180.0 / 3.141592653589793;
        EXPECT_NEAR(degrees, std::round(degrees), 1e-4);
    }
    EXPECT_FALSE(slots[3].mActive);

    const TVec2 v = slots[0].mVelocity;
    m.Update(5, 30);
    // The step moves by the velocity of before the pull: 30 ms is ten velocity units.
    EXPECT_FLOAT_EQ(slots[0].mLocus.mLocus.x, 141.0f + v.x * 10);
    EXPECT_FLOAT_EQ(slots[0].mLocus.mLocus.y, 222.0f + v.y * 10);
    // The pull adds 0.001 per millisecond. Had it been applied before the move, y would end 0.3
    // further down.
    EXPECT_FLOAT_EQ(slots[0].mVelocity.y, v.y + 0.03f);
    EXPECT_EQ(slots[0].mVelocity.x, v.x);
    EXPECT_EQ(slots[0].mAge, 30.0f);

    // The same runtime seed aims a burst the same way.
    RuntimeSrand(2024);
    TBlockManager again;
    TBoardProbe::SpawnExplosions(again, TVec2(100, 200), 3);
    // Only x is compared, since the update above has already changed y in the first board's slots.
    for (int s = 0; s < 3; ++s) EXPECT_EQ(TBoardProbe::Slots(again)[s].mVelocity.x, slots[s].mVelocity.x);
}

TEST(BoardExplosions, BurstsTakeTheNextSlotsOfTheRingAndStartOverWhenTheyWouldPassItsEnd) {
    struct Case {
        int used;  // slots taken before the burst
        int count;
        int first;  // first slot of the burst
        int next;
    };
    // A burst is never split: 148 + 2 just fits and leaves the next slot at 150, while 149 + 2
    // restarts at 0 and skips slot 149. A count of 400 is cut to 150.
    for (Case c : {Case{0, 2, 0, 2}, Case{148, 2, 148, 150}, Case{149, 2, 0, 2}, Case{150, 2, 0, 2},
                   Case{10, 0, 10, 10}, Case{100, 60, 0, 60}, Case{5, 400, 0, 150}}) {
        TBlockManager m;
        for (int i = 0; i < c.used; ++i) TBoardProbe::SpawnExplosions(m, TVec2(0, 0), 1);
        // Clearing the flags leaves the ring position alone, so afterwards only the tested burst's
        // slots are active.
        for (TExplosionSlot& slot : TBoardProbe::Slots(m)) slot.mActive = false;
        TBoardProbe::SpawnExplosions(m, TVec2(7, 8), c.count);
        EXPECT_EQ(TBoardProbe::NextSlot(m), c.next) << c.used << "+" << c.count;
        for (int s = 0; s < 150; ++s) {
            const bool inBurst = s >= c.first && s < c.first + std::min(c.count, 150);
            EXPECT_EQ(TBoardProbe::Slots(m)[s].mActive, inBurst) << c.used << "+" << c.count << " slot " << s;
        }
    }
}

}  // namespace
