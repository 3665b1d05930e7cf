/*
 * Checks how a board gets its blocks: FillRows lays the landed starting rows and AddPieces puts
 * waiting pieces at the top. Both draw from the runtime random generator, so the tests seed it
 * before building a board and repeat over several seeds. The last two tests run Update instead,
 * which must bring in two pieces by itself when none is waiting.
 */
#include <gtest/gtest.h>

#include <set>

#include "BoardProbe.h"
#include "core/RuntimeRandom.h"

namespace {

TEST(BoardFillRows, RowsAreClampedAndNoKindSitsOnItsOwnKind) {
    struct Case {
        int asked;
        int rows;
    };
    // Requests are clamped to between 1 and 6 rows, so -3 still gives one row and 100 gives six.
    for (Case c : {Case{-3, 1}, Case{0, 1}, Case{1, 1}, Case{4, 4}, Case{6, 6}, Case{7, 6}, Case{100, 6}}) {
        for (uint32_t seed : {1u, 99u, 31337u}) {
            RuntimeSrand(seed);
            TBlockManager m;
            // Pieces already in the list must not upset the check against the row below.
            m.AddPieces(2);
            m.FillRows(c.asked);
            const std::vector<TBlock>& blocks = TBoardProbe::Blocks(m);
            ASSERT_EQ(blocks.size(), 2u + 4u * c.rows) << c.asked;
            // Rows are filled from the floor up, left to right, after the two pieces at the front
            // of the list. Block 5 is therefore column 1 of the second row, at x 82 and y 360; i /
            // 4 relies on integer division.
            for (int i = 0; i < 4 * c.rows; ++i) {
                const TBlock& b = blocks[2 + i];
                EXPECT_EQ(b.mColumn, i % 4);
                EXPECT_EQ(b.mY, 405.0f - 45.0f * (i / 4));
                EXPECT_EQ(b.mPosition.x, 82.0f * (i % 4));
                EXPECT_EQ(b.mPosition.y, b.mY);
                EXPECT_EQ(b.mState, kBlockLanded);
                EXPECT_FALSE(b.mOnTop);
                EXPECT_GE(b.mKind, 0);
                EXPECT_LE(b.mKind, 3);
                if (i >= 4) {
                    // Four entries back is the block directly below in the same column. Equal
                    // kinds may still sit side by side.
                    EXPECT_NE(b.mKind, blocks[2 + i - 4].mKind) << "seed " << seed << " block " << i;
                }
            }
            ExpectConsistentBoard(m);
        }
    }
}

TEST(BoardFillRows, ASeedReplaysTheSameRows) {
    auto kinds = [](uint32_t seed) {
        // Seeding comes before each fill, since the first call would otherwise leave the generator
        // further along for the second.
        RuntimeSrand(seed);
        TBlockManager m;
        m.FillRows(6);
        std::vector<int> out;
        for (const TBlock& b : TBoardProbe::Blocks(m)) out.push_back(b.mKind);
        return out;
    };
    EXPECT_EQ(kinds(5), kinds(5));
    EXPECT_NE(kinds(5), kinds(6));
}

TEST(BoardAddPieces, PiecesWaitAtTheTopEachInAColumnOfItsOwn) {
    struct Case {
        int asked;
        int pieces;
    };
    // The set is kept across all boards because one board has at most four pieces and cannot show
    // six kinds. The loops draw 520 pieces in total.
    std::set<int> kindsSeen;
    for (Case c : {Case{-1, 1}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{4, 4}, Case{5, 4}}) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            RuntimeSrand(seed);
            TBlockManager m;
            m.AddPieces(c.asked);
            const std::vector<TBlock>& blocks = TBoardProbe::Blocks(m);
            ASSERT_EQ(static_cast<int>(blocks.size()), c.pieces);
            std::set<int> columns;
            for (const TBlock& b : blocks) {
                columns.insert(b.mColumn);
                kindsSeen.insert(b.mKind);
                EXPECT_EQ(b.mState, kBlockWaiting);
                EXPECT_EQ(b.mY, 0.0f);
                EXPECT_EQ(b.mPosition.x, 82.0f * b.mColumn);
                EXPECT_EQ(b.mPosition.y, 0.0f);
                EXPECT_EQ(b.mTimer, 2000.0f);
                EXPECT_FALSE(b.mOnTop);
            }
            // The set drops repeated columns, so its size equals the piece count only if no two
            // pieces share one.
            EXPECT_EQ(static_cast<int>(columns.size()), c.pieces);
            ExpectConsistentBoard(m);
        }
    }
    // Pieces come in all six kinds, the chain kinds included.
    EXPECT_EQ(kindsSeen, (std::set<int>{0, 1, 2, 3, 4, 5}));
}

TEST(BoardAddPieces, TwoPiecesArriveWheneverNoneIsWaitingInEveryBoardState) {
    for (int state : {kBoardPlaying, kBoardLevelCleared, kBoardChainRunning, kBoardGameOver, kBoardFinished}) {
        TBlockManager m;
        m.SetMode(kModeEndless);
        TBoardProbe::State(m) = state;
        // A block falling in column 0 does not count as waiting.
        TBoardProbe::Blocks(m).push_back(Falling(0, 100, 1));
        m.Update(5, 16);
        EXPECT_EQ(m.CountWaiting(), 2) << "state " << state;
        // While one is still waiting no more are added.
        m.Update(5, 16);
        EXPECT_EQ(m.CountWaiting(), 2) << "state " << state;
    }
}

TEST(BoardAddPieces, ANewGameStartsWithTwoPieces) {
    TBlockManager endless;
    endless.SetMode(kModeEndless);
    endless.SetLevel(1);
    endless.Update(5, 16);
    EXPECT_EQ(endless.CountWaiting(), 2);
    EXPECT_EQ(TBoardProbe::State(endless), kBoardPlaying);

    TBlockManager levels;
    levels.SetMode(kModeLevelBased);
    // A level-based board with nothing but waiting pieces counts as cleared, so it needs these
    // rows to stay in play after the first step.
    levels.FillRows(3);
    levels.SetLevel(3);
    levels.Update(5, 16);
    EXPECT_EQ(levels.CountWaiting(), 2);
    EXPECT_EQ(TBoardProbe::State(levels), kBoardPlaying);
}

}  // namespace
