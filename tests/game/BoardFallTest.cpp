/*
 * Checks how blocks wait, fall and land as time passes. Each test writes blocks straight into a
 * board through TBoardProbe, drives it with Update(fallSeconds, dt) and reads back states,
 * heights, timers and score. Fall times and waits are measured by adding up dt until the state
 * changes, so they are exact only to within a step or two. The later tests pass huge or non-finite
 * steps, where a block could otherwise skip the stack or leave the board.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BoardProbe.h"
#include "RecordingServices.h"

namespace {

// Milliseconds until a block dropped at the top of an empty column lands on the floor.
float TimeToLand(int fallSeconds, float speed, float dt) {
    TBlockManager m;
    m.SetMode(kModeEndless);
    TBoardProbe::Speed(m) = speed;
    TBoardProbe::Blocks(m) = {Falling(0, 0, 1), Parked(3)};
    float t = 0;
    // The 60000 ms cap ends the loop for a block that does not land; the height check after it
    // then fails instead of the test hanging. The slowest case here needs about 9.9 s.
    while (TBoardProbe::Blocks(m)[0].mState == kBlockFalling && t < 60000) {
        m.Update(fallSeconds, dt);
        t += dt;
    }
    EXPECT_EQ(TBoardProbe::Blocks(m)[0].mY, 405.0f);
    return t;
}

TEST(BoardFall, ABlockCrossesTheBoardInTheGivenSecondsAtEachSpeed) {
    struct Case {
        int fallSeconds;
        float speed;
        float dt;
    };
    for (Case c : {Case{10, 1.0f, 16}, Case{7, 1.0f, 16}, Case{5, 1.0f, 16}, Case{1, 1.0f, 16}, Case{7, 1.5f, 16},
                   Case{5, 2.0f, 10}, Case{1, 1.3f, 16}, Case{10, 1.0f, 33}}) {
        // 410 pixels in the given time at speed 1; the floor is 405 down.
        const float want = 405.0f / (410.0f / (c.fallSeconds * 1000.0f) * c.speed);
        // At 7 seconds and speed 1.5 the rate is about 0.0879 pixels per ms, so 405 pixels take
        // about 4610 ms. Landing is only seen at the end of a step, hence one dt of slack on
        // either side.
        const float got = TimeToLand(c.fallSeconds, c.speed, c.dt);
        EXPECT_GE(got, want - c.dt) << c.fallSeconds << " s at speed " << c.speed;
        EXPECT_LE(got, want + c.dt) << c.fallSeconds << " s at speed " << c.speed;
    }
}

TEST(BoardFall, AFallTimeBelowOneSecondCountsAsOne) {
    const float fastest = TimeToLand(1, 1.0f, 16);
    EXPECT_EQ(TimeToLand(0, 1.0f, 16), fastest);
    EXPECT_EQ(TimeToLand(-5, 1.0f, 16), fastest);
}

TEST(BoardFall, APieceWaitsTwoSecondsThenFalls) {
    // All three steps divide 2000 evenly (125, 200 and 80 steps), so the timer hits exactly zero.
    // The block must still be waiting then, which is why the time has to exceed 2000.
    for (float dt : {16.0f, 10.0f, 25.0f}) {
        TBlockManager m;
        m.SetMode(kModeEndless);
        TBoardProbe::Blocks(m) = {MakeBlock(2, 0, 1, kBlockWaiting, 2000)};
        float t = 0;
        while (TBoardProbe::Blocks(m)[0].mState == kBlockWaiting) {
            m.Update(5, dt);
            t += dt;
        }
        EXPECT_GT(t, 2000.0f) << dt;
        EXPECT_LE(t, 2000.0f + 2 * dt) << dt;
        // It turns to falling without moving in that step.
        EXPECT_EQ(TBoardProbe::Blocks(m)[0].mY, 0.0f);
    }
}

TEST(BoardFall, WhileBlocksFallAFreshPieceHoldsItsFirstSecond) {
    struct Case {
        float timer;
        bool otherFalling;
        bool countsDown;
    };
    // With another block falling, the timer runs only below 1000: 1000 stays put, while 999 drops
    // by 5 * 16 to 919. With nothing falling it runs from any of the tested values. The slow
    // 10-second fall keeps the other block in the air for all five steps.
    for (Case c : {Case{2000, true, false}, Case{1000, true, false}, Case{999, true, true}, Case{2000, false, true},
                   Case{500, false, true}}) {
        TBlockManager m;
        m.SetMode(kModeEndless);
        std::vector<TBlock>& blocks = TBoardProbe::Blocks(m);
        blocks.push_back(MakeBlock(1, 0, 2, kBlockWaiting, c.timer));
        if (c.otherFalling) blocks.push_back(Falling(0, 0, 1));
        Step(m, 5, 10);
        const float timer = TBoardProbe::Blocks(m)[0].mTimer;
        EXPECT_EQ(timer, c.countsDown ? c.timer - 5 * 16 : c.timer) << c.timer;
    }
}

TEST(BoardFall, LandingOnTheFloorOrAStackSnapsToTheCellAndSoundsOnce) {
    struct Case {
        int stackRows;
        float startY;
        float wantY;
    };
    // Three stacked rows reach up to 315, so the piece rests one cell higher, at 270. The stack
    // uses kinds 2 and 3 and the piece is kind 1, so no match can remove it.
    for (Case c : {Case{0, 380, 405}, Case{1, 340, 360}, Case{3, 250, 270}}) {
        auto services = std::make_shared<TRecordingServices>();
        TBlockManager m(services);
        m.SetMode(kModeEndless);
        std::vector<TBlock>& blocks = TBoardProbe::Blocks(m);
        for (int r = 0; r < c.stackRows; ++r) blocks.push_back(Landed(1, r, r % 2 ? 2 : 3));
        blocks.push_back(Falling(1, c.startY, 1));
        blocks.push_back(Parked(3));
        // Landing takes only a small part of the 200 steps; the rest would expose a landing sound
        // that repeats.
        Step(m, 200, 5);
        const TBlock& piece = TBoardProbe::Blocks(m)[c.stackRows];
        EXPECT_EQ(piece.mState, kBlockLanded);
        EXPECT_EQ(piece.mY, c.wantY);
        EXPECT_EQ(piece.mPosition.y, c.wantY);
        EXPECT_EQ(services->Count("sound landing"), 1);
        EXPECT_EQ(m.GetScore(), 0u);
        ExpectConsistentBoard(m);
    }
}

// A frame of seconds must not carry a block through the stack below it.
TEST(BoardFall, ALongFrameStillMeetsTheStack) {
    struct Case {
        const char* what;
        int pieceKind;
        int wantState;
        float wantY;
        uint32_t wantScore;
        int wantBoardState;
    };
    // At speed 1 this frame is worth 2050 pixels, five times the board height. The target kind 4
    // lies at the bottom, under two other blocks. A wantY of -1 means the height is not checked.
    for (Case c : {Case{"lands on top", 1, kBlockLanded, 270, 0, kBoardPlaying},
                   Case{"matches the top", 3, kBlockExploding, -1, 50, kBoardPlaying},
                   Case{"chains to its target", 5, kBlockChained, -1, 0, kBoardChainRunning}}) {
        TBlockManager m;
        m.SetMode(kModeEndless);
        TBoardProbe::Blocks(m) = {Landed(0, 0, 4), Landed(0, 1, 2), Landed(0, 2, 3), Falling(0, 0, c.pieceKind),
                                  Parked(3)};
        m.Update(1, 5000);
        const std::vector<TBlock>& blocks = TBoardProbe::Blocks(m);
        EXPECT_EQ(blocks[3].mState, c.wantState) << c.what;
        if (c.wantY >= 0) {
            EXPECT_EQ(blocks[3].mY, c.wantY) << c.what;
        }
        EXPECT_EQ(m.GetScore(), c.wantScore) << c.what;
        EXPECT_EQ(TBoardProbe::State(m), c.wantBoardState) << c.what;
        // The blocks below the top are untouched.
        EXPECT_EQ(blocks[0].mState, c.pieceKind == 5 ? kBlockChained : kBlockLanded) << c.what;
        EXPECT_EQ(blocks[1].mState, kBlockLanded) << c.what;
    }
}

TEST(BoardFall, ALongFrameDoesNotCarryAChainHeadPastItsTarget) {
    TBlockManager m;
    m.SetMode(kModeEndless);
    TBoardProbe::Blocks(m) = {Landed(0, 0, 4), Landed(0, 1, 2), Landed(0, 2, 3), Falling(0, 269.5f, 5), Parked(3)};
    m.Update(5, 16);
    ASSERT_EQ(TBoardProbe::State(m), kBoardChainRunning);
    // Two blocks lie between head and target, which gives 1000 points. All four column blocks are
    // still listed as exploding, because removal waits for the next step.
    m.Update(5, 20000);
    // The head went through both blocks and met its target in that one step.
    EXPECT_EQ(m.GetConnections(), 1);
    EXPECT_EQ(m.GetScore(), 1000u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(TBoardProbe::Blocks(m)[i].mState, kBlockExploding) << i;
}

TEST(BoardFall, BrokenTimeStepsLeaveTheBoardWhole) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float dt : {nan, inf, -inf, -16.0f, 0.0f, 1.0e30f}) {
        TBlockManager m;
        m.SetMode(kModeEndless);
        TBoardProbe::Blocks(m) = {Landed(0, 0, 4), Landed(0, 1, 2), Falling(0, 100, 5), Falling(1, 50, 1),
                                  MakeBlock(2, 0, 3, kBlockWaiting, 2000)};
        TBoardProbe::SpawnExplosions(m, TVec2(10, 10), 4);
        for (int i = 0; i < 20; ++i) {
            m.Update(5, dt);
            m.Draw();
            // While a chain runs, its target is no longer counted as landed, so the blocks above
            // it would look like a gap. The cell check is therefore left out in that state.
            ExpectConsistentBoard(m, TBoardProbe::State(m) != kBoardChainRunning);
        }
        for (const TExplosionSlot& slot : TBoardProbe::Slots(m)) {
            EXPECT_TRUE(std::isfinite(slot.mLocus.mLocus.x)) << dt;
            EXPECT_TRUE(std::isfinite(slot.mLocus.mLocus.y)) << dt;
        }
    }
}

}  // namespace
