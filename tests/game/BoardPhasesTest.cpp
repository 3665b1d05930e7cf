/*
 * Checks the board's phases beyond ordinary play, and the level, speed and score changes tied to
 * them. Most tests place a few blocks, force a change with one Update, and then use TimeIn to
 * measure how long the new phase lasts. A cleared level leads back to play with fresh rows, while
 * a game over leads to the finished state and stays there. Both phases share one board timer,
 * which has to restart when a phase begins. The last test covers the shown score, which follows
 * the real one step by step.
 */
#include <gtest/gtest.h>

#include "BoardProbe.h"
#include "RecordingServices.h"

namespace {

// Steps until the board leaves `state`; returns the milliseconds spent in it.
float TimeIn(TBlockManager& m, int state, float dt = 16) {
    float t = 0;
    // The limit of 100000 ms ends the loop for a phase that does not end by itself; the callers'
    // upper bounds or state checks then fail.
    while (TBoardProbe::State(m) == state && t < 100000) {
        m.Update(5, dt);
        t += dt;
    }
    return t;
}

TEST(BoardLevels, ABoardWithOnlyWaitingPiecesClearsTheLevel) {
    struct Case {
        int level;
        uint32_t bonus;
        float speed;
        const char* banner;
    };
    // The bonus is 500 per level up to 3000, so levels 7 and 12 pay no more than level 6. Clearing
    // level 6 leaves the speed at 1.0, while clearing 7 or 12 raises it to 1.1.
    for (Case c : {Case{1, 500, 1.0f, "banner Level 1 Cleared\n500 Points!"},
                   Case{2, 1000, 1.0f, "banner Level 2 Cleared\n1000 Points!"},
                   Case{6, 3000, 1.0f, "banner Level 6 Cleared\n3000 Points!"},
                   Case{7, 3000, 1.1f, "banner Level 7 Cleared\n3000 Points!"},
                   Case{12, 3000, 1.1f, "banner Level 12 Cleared\n3000 Points!"}}) {
        auto services = std::make_shared<TRecordingServices>();
        TBlockManager m(services);
        m.SetMode(kModeLevelBased);
        m.SetLevel(c.level);
        TBoardProbe::Blocks(m) = {Parked(1)};
        TBoardProbe::Score(m) = 70;
        m.Update(5, 16);
        ASSERT_EQ(TBoardProbe::State(m), kBoardLevelCleared) << c.level;
        EXPECT_EQ(m.GetScore(), 70 + c.bonus) << c.level;
        EXPECT_EQ(m.GetLevel(), c.level + 1);
        EXPECT_FLOAT_EQ(TBoardProbe::Speed(m), c.speed) << c.level;

        // The banner stands in for the blocks.
        m.Draw();
        EXPECT_EQ(services->mCalls, std::vector<std::string>{c.banner});

        const float shown = TimeIn(m, kBoardLevelCleared);
        // Steps of 16 ms do not divide 5000, so the earliest end that passes is step 313, at 5008
        // ms.
        EXPECT_GT(shown, 5000.0f) << c.level;
        EXPECT_LE(shown, 5000.0f + 32) << c.level;
        EXPECT_EQ(TBoardProbe::State(m), kBoardPlaying);
        // The new board has one row more than the number of the level just cleared, up to six:
        // clearing level 1 gives 2 rows or 8 blocks, clearing level 6 or higher gives 24.
        const int rows = std::min(c.level + 1, 6);
        int landed = 0;
        for (int col = 0; col < 4; ++col) landed += CountIf(TBoardProbe::Blocks(m), col, kBlockLanded);
        EXPECT_EQ(landed, 4 * rows) << c.level;
        ExpectConsistentBoard(m);
    }
}

TEST(BoardLevels, ALevelIsNotClearedWhileAnyOtherBlockIsLeft) {
    for (TBlock other : {Landed(0, 0, 1), Falling(2, 100, 2), MakeBlock(1, 200, 0, kBlockExploding)}) {
        TBlockManager m;
        m.SetMode(kModeLevelBased);
        // The waiting piece is there in every case, so the result depends on the second block
        // alone.
        TBoardProbe::Blocks(m) = {Parked(3), other};
        m.Update(5, 16);
        // An exploding block goes at the start of the step, so that board clears at once.
        const int want = other.mState == kBlockExploding ? kBoardLevelCleared : kBoardPlaying;
        EXPECT_EQ(TBoardProbe::State(m), want) << other.mState;
    }
}

TEST(BoardLevels, EndlessPlayRisesEachTimeTheScorePassesTheThreshold) {
    struct Case {
        uint32_t score;
        int steps;
        uint32_t threshold;
        int level;
        float speed;
    };
    // The score must be above the threshold, not equal to it, and one step makes at most one rise.
    // A score of 12001 thus takes three steps through 4000, 8000 and 12000, ending at threshold
    // 16000, level 4 and speed 1.3. The score close to the 32-bit limit also rises just once in
    // its single step.
    for (Case c :
         {Case{4000, 3, 4000, 1, 1.0f}, Case{4001, 1, 8000, 2, 1.1f}, Case{4001, 5, 8000, 2, 1.1f},
          Case{12001, 1, 8000, 2, 1.1f}, Case{12001, 3, 16000, 4, 1.3f}, Case{0xFFFFFFF0u, 1, 8000, 2, 1.1f}}) {
        TBlockManager m;
        m.SetMode(kModeEndless);
        m.SetLevel(1);
        // Setting the level in endless mode has already raised the speed to 1.1, so it is put back
        // to give the cases a plain base.
        TBoardProbe::Speed(m) = 1.0f;
        TBoardProbe::Blocks(m) = {Parked(0)};
        TBoardProbe::Score(m) = c.score;
        Step(m, c.steps);
        EXPECT_EQ(TBoardProbe::Threshold(m), c.threshold) << c.score;
        EXPECT_EQ(m.GetLevel(), c.level) << c.score;
        EXPECT_FLOAT_EQ(TBoardProbe::Speed(m), c.speed) << c.score;
        EXPECT_EQ(m.GetScore(), c.score);
        // Endless play never stops for a cleared board.
        EXPECT_EQ(TBoardProbe::State(m), kBoardPlaying);
    }
}

TEST(BoardLevels, AStartLevelSpeedsUpOnlyEndlessPlay) {
    struct Case {
        int mode;
        int level;
        int wantLevel;
        float speed;
    };
    for (Case c :
         {Case{kModeEndless, 1, 1, 1.1f}, Case{kModeEndless, 5, 5, 1.5f}, Case{kModeLevelBased, 5, 5, 1.0f},
          Case{kModeLevelBased, 9, 9, 1.0f}, Case{kModeEndless, 0, 1, 1.1f}, Case{kModeEndless, -7, 1, 1.1f}}) {
        TBlockManager m;
        // The mode is set first because the same level gives a different speed in each: level 5
        // means 1.5 in endless play but 1.0 in level-based play. Levels below 1 count as 1.
        m.SetMode(c.mode);
        m.SetLevel(c.level);
        EXPECT_EQ(m.GetLevel(), c.wantLevel);
        EXPECT_FLOAT_EQ(TBoardProbe::Speed(m), c.speed) << c.mode << " " << c.level;
    }
    TBlockManager huge;
    huge.SetMode(kModeEndless);
    // The largest 32-bit level asks for an enormous speed, yet the block must still stop on the
    // floor at 405.
    huge.SetLevel(0x7FFFFFFF);
    TBoardProbe::Blocks(huge) = {Falling(0, 0, 1), Parked(1)};
    Step(huge, 3, 1);
    ExpectConsistentBoard(huge);
    EXPECT_EQ(TBoardProbe::Blocks(huge)[0].mY, 405.0f);
}

TEST(BoardGameOver, AStackAtTheTopEndsTheGameAndFinishesFourSecondsLater) {
    auto services = std::make_shared<TRecordingServices>();
    TBlockManager m(services);
    m.SetMode(kModeEndless);
    // Row 9 is height 0, the top of the board. The falling block stays at 100, so the game ends
    // before blocks move in that step.
    TBoardProbe::Blocks(m) = {Landed(0, 9, 1), Falling(1, 100, 2), Parked(3)};
    // A leftover time on the timer must not shorten the game-over phase, so entering it has to
    // reset the timer to 0.
    TBoardProbe::BoardTimer(m) = 777;
    m.Update(5, 16);
    ASSERT_EQ(TBoardProbe::State(m), kBoardGameOver);
    EXPECT_EQ(TBoardProbe::BoardTimer(m), 0.0f);
    // Nothing moves any more.
    EXPECT_EQ(TBoardProbe::Blocks(m)[1].mY, 100.0f);

    m.Draw();
    // The three blocks are still drawn and the banner comes last, over them, unlike the level
    // banner, which replaces the blocks.
    ASSERT_EQ(services->mCalls.size(), 4u);
    EXPECT_EQ(services->mCalls.back(), "banner Game Over");

    EXPECT_FALSE(m.IsFinished());
    const float shown = TimeIn(m, kBoardGameOver);
    // 4000 is exactly 250 steps of 16 ms, and the phase must outlast them, so it ends at 4016 ms
    // at the earliest.
    EXPECT_GT(shown, 4000.0f);
    EXPECT_LE(shown, 4000.0f + 32);
    EXPECT_TRUE(m.IsFinished());
    Step(m, 100);
    EXPECT_TRUE(m.IsFinished());
    services->mCalls.clear();
    m.Draw();
    EXPECT_EQ(services->Count("banner Game Over"), 0);
}

TEST(BoardGameOver, TheStackMayFillNineRowsButNotTen) {
    // Nine rows reach up to height 45; the tenth would sit at 0 and end the game.
    for (int rows : {9, 10}) {
        TBlockManager m;
        m.SetMode(kModeEndless);
        for (int r = 0; r < rows; ++r) TBoardProbe::Blocks(m).push_back(Landed(2, r, r % 2));
        TBoardProbe::Blocks(m).push_back(Parked(3));
        m.Update(5, 16);
        EXPECT_EQ(TBoardProbe::State(m), rows == 10 ? kBoardGameOver : kBoardPlaying) << rows;
    }
}

TEST(BoardGameOver, AGameOverAfterAClearedLevelStillShowsItsFourSeconds) {
    TBlockManager m;
    m.SetMode(kModeLevelBased);
    m.SetLevel(3);
    TBoardProbe::Blocks(m) = {Parked(0)};
    m.Update(5, 16);
    ASSERT_EQ(TBoardProbe::State(m), kBoardLevelCleared);
    TimeIn(m, kBoardLevelCleared);
    ASSERT_EQ(TBoardProbe::State(m), kBoardPlaying);
    // One landed block in row 9 is enough, even with empty cells beneath it. The level banner has
    // just used up the board timer, so the game over must start it afresh.
    TBoardProbe::Blocks(m).push_back(Landed(3, 9, 2));
    m.Update(5, 16);
    ASSERT_EQ(TBoardProbe::State(m), kBoardGameOver);
    const float shown = TimeIn(m, kBoardGameOver);
    EXPECT_GT(shown, 4000.0f);
    EXPECT_TRUE(m.IsFinished());
}

TEST(BoardScore, TheShownScoreCatchesUpInSteps) {
    struct Case {
        uint32_t behind;
        int hundreds;
        int tens;
        int ones;
    };
    // The step is 100 while more than 100 points are missing, 10 while more than 50 are, and 1
    // after that. From 175 behind, one hundred leaves 75, three tens leave 45, and 45 single
    // points finish.
    for (Case c : {Case{175, 1, 3, 45}, Case{1, 0, 0, 1}, Case{50, 0, 0, 50}, Case{51, 0, 1, 41}, Case{100, 0, 5, 50},
                   Case{101, 1, 0, 1}, Case{250, 2, 0, 50}}) {
        TBlockManager m;
        // A finished board earns no more points, so the gap closes only through the shown score.
        TBoardProbe::State(m) = kBoardFinished;
        TBoardProbe::Score(m) = 1000 + c.behind;
        TBoardProbe::ShownScore(m) = 1000;
        int counts[3] = {};
        for (int i = 0; i < 1000 && m.GetShownScore() < m.GetScore(); ++i) {
            const uint32_t before = m.GetShownScore();
            m.Update(5, 16);
            // The subtraction is unsigned, so a shown score that fell would give a huge value and
            // fail the check below, as would a step of 0.
            const uint32_t step = m.GetShownScore() - before;
            ASSERT_TRUE(step == 100 || step == 10 || step == 1) << step;
            ++counts[step == 100 ? 0 : step == 10 ? 1 : 2];
        }
        EXPECT_EQ(m.GetShownScore(), m.GetScore());
        EXPECT_EQ(counts[0], c.hundreds) << c.behind;
        EXPECT_EQ(counts[1], c.tens) << c.behind;
        EXPECT_EQ(counts[2], c.ones) << c.behind;
        // Once level, it stays level.
        m.Update(5, 16);
        EXPECT_EQ(m.GetShownScore(), m.GetScore());
    }
}

}  // namespace
