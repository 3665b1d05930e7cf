/*
 * Checks what a swap of two block columns does to a hand-built board: when it is refused, how
 * landed stacks trade places and slide, and in which column a falling block ends up. The tests
 * write the block list, and in one of them the state, straight into the manager through the probe,
 * call SwapStacks, and read the same list back. Where movement matters, Step runs the board on
 * before the positions are checked.
 */
#include <gtest/gtest.h>

#include <climits>

#include "BoardProbe.h"
#include "RecordingServices.h"

namespace {

// Columns 0, 1 and 2 hold one, two and one landed blocks. The order matters to the test that reads
// by index: 1 and 2 are the taller stack, 3 is the single block it trades with.
std::vector<TBlock> TwoStacks() {
    return {Landed(0, 0, 0), Landed(1, 0, 1), Landed(1, 1, 2), Landed(2, 0, 3), Parked(3)};
}

// Compares by index, so blocks that merely changed places in the list count as a difference too.
// The size check comes first because the loop reads both lists up to the length of a.
bool SameBlocks(const std::vector<TBlock>& a, const std::vector<TBlock>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].mColumn != b[i].mColumn || a[i].mOnTop != b[i].mOnTop || a[i].mY != b[i].mY) return false;
    return true;
}

TEST(BoardSwap, RefusedSwapsChangeNothing) {
    struct Case {
        const char* what;
        int state;
        int from;
        int to;
    };
    // The last two cases use the ends of int: there a plain `to - from` overflows, so the
    // neighbour test has to refuse them without relying on that difference.
    for (Case c :
         {Case{"columns not neighbours", kBoardPlaying, 0, 2}, Case{"same column", kBoardPlaying, 1, 1},
          Case{"from an empty column", kBoardPlaying, 2, 1}, Case{"from an empty column", kBoardPlaying, 2, 3},
          Case{"while a chain runs", kBoardChainRunning, 0, 1},
          Case{"while the level banner shows", kBoardLevelCleared, 0, 1}, Case{"after game over", kBoardGameOver, 1, 0},
          Case{"when finished", kBoardFinished, 1, 0}, Case{"into a column left of the board", kBoardPlaying, 0, -1},
          Case{"into a column right of the board", kBoardPlaying, 3, 4},
          Case{"from far off the board", kBoardPlaying, INT_MIN, INT_MAX},
          Case{"to far off the board", kBoardPlaying, 1, INT_MIN}}) {
        auto services = std::make_shared<TRecordingServices>();
        TBlockManager m(services);
        // Column 2 is empty.
        TBoardProbe::Blocks(m) = {Landed(0, 0, 0), Landed(1, 0, 1), Landed(1, 1, 2), Landed(3, 0, 3), Parked(3)};
        // This has to be a copy: a reference would compare the live list with itself and pass
        // whatever the swap did.
        const std::vector<TBlock> before = TBoardProbe::Blocks(m);
        TBoardProbe::State(m) = c.state;
        m.SwapStacks(c.from, c.to);
        EXPECT_TRUE(SameBlocks(TBoardProbe::Blocks(m), before)) << c.what;
        EXPECT_EQ(services->Count("sound swap"), 0) << c.what;
    }
}

TEST(BoardSwap, TwoStacksTradeColumnsAndSlideOver) {
    auto services = std::make_shared<TRecordingServices>();
    TBlockManager m(services);
    m.SetMode(kModeEndless);
    TBoardProbe::Blocks(m) = TwoStacks();
    m.SwapStacks(1, 2);
    // A reference, so the checks after each Step and after the second swap see the current blocks.
    const std::vector<TBlock>& blocks = TBoardProbe::Blocks(m);
    // The dragged stack is drawn over the other.
    EXPECT_EQ(blocks[1].mColumn, 2);
    EXPECT_TRUE(blocks[1].mOnTop);
    EXPECT_EQ(blocks[2].mColumn, 2);
    EXPECT_TRUE(blocks[2].mOnTop);
    EXPECT_EQ(blocks[3].mColumn, 1);
    EXPECT_FALSE(blocks[3].mOnTop);
    EXPECT_EQ(blocks[0].mColumn, 0);
    // One sound for the whole swap, not one for each of the three blocks that moved.
    EXPECT_EQ(services->Count("sound swap"), 1);
    // Positions follow in the next steps: a column width in 150 ms.
    EXPECT_EQ(blocks[1].mPosition.x, 82.0f);
    // Both stacks have 82 to travel, from 82 to 164 and back. After nine steps neither has
    // arrived; the tenth puts them exactly on their columns.
    Step(m, 9);
    EXPECT_LT(blocks[1].mPosition.x, 164.0f);
    EXPECT_GT(blocks[3].mPosition.x, 82.0f);
    Step(m, 1);
    EXPECT_EQ(blocks[1].mPosition.x, 164.0f);
    EXPECT_EQ(blocks[2].mPosition.x, 164.0f);
    EXPECT_EQ(blocks[3].mPosition.x, 82.0f);

    // Dragging on into column 3 takes the stack along; the empty column gets nothing.
    m.SwapStacks(2, 3);
    EXPECT_EQ(blocks[1].mColumn, 3);
    EXPECT_EQ(blocks[2].mColumn, 3);
    EXPECT_EQ(services->Count("sound swap"), 2);
    ExpectConsistentBoard(m);
}

TEST(BoardSwap, BlocksInFlightBelowTheIncomingTopChangeColumnWithTheShorterStack) {
    struct Case {
        const char* what;
        int fromRows;
        int toRows;
        int flyingColumn;  // 1 is `from`, 2 is `to`
        float flyingY;
        int wantColumn;
        bool wantOnTop;
    };
    // y grows downwards and the limit is strict: against three rows, 271 changes column and 270
    // stays. A block already in the taller stack's column stays there, and with equal stacks
    // nothing in flight moves. The flag is wanted only where the block leaves column 1 along with
    // the dragged stack.
    for (Case c :
         {Case{"taller from, low in to", 3, 1, 2, 300, 1, false},
          Case{"taller from, just below the limit", 3, 1, 2, 271, 1, false},
          Case{"taller from, at the limit", 3, 1, 2, 270, 2, false},
          Case{"taller from, high in to", 3, 1, 2, 200, 2, false}, Case{"taller from, in from", 3, 1, 1, 200, 1, false},
          Case{"taller to, low in from", 1, 3, 1, 300, 2, true},
          Case{"taller to, high in from", 1, 3, 1, 200, 1, false}, Case{"taller to, in to", 1, 3, 2, 200, 2, false},
          Case{"empty to, low in to", 3, 0, 2, 300, 1, false}, Case{"empty to, high in to", 3, 0, 2, 200, 2, false},
          Case{"equal stacks", 2, 2, 2, 300, 2, false}}) {
        TBlockManager m;
        m.SetMode(kModeEndless);
        std::vector<TBlock>& blocks = TBoardProbe::Blocks(m);
        // The falling block goes in first, so it is index 0 however many rows the case adds.
        blocks.push_back(Falling(c.flyingColumn, c.flyingY, 5));
        for (int r = 0; r < c.fromRows; ++r) blocks.push_back(Landed(1, r, r % 2));
        for (int r = 0; r < c.toRows; ++r) blocks.push_back(Landed(2, r, 2 + r % 2));
        blocks.push_back(Parked(3));
        m.SwapStacks(1, 2);
        EXPECT_EQ(blocks[0].mColumn, c.wantColumn) << c.what;
        EXPECT_EQ(blocks[0].mOnTop, c.wantOnTop) << c.what;
        // Whatever went where, everything lands in order.
        blocks[0].mKind = 1;
        Step(m, 200, 1);
        ExpectConsistentBoard(m);
    }
}

}  // namespace
