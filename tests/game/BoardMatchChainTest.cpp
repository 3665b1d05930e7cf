/*
 * Checks what happens when a piece meets its own kind and when a kind 5 head meets a column
 * holding a kind 4. A match marks both blocks as exploding and scores at once; the following
 * Update removes them and starts their explosions. A chain instead puts the whole board into its
 * own state: the head moves down over many steps, destroys what lies between, and scores when it
 * reaches the target. The tests therefore step up to each change and inspect the board before the
 * next Update alters the list.
 */
#include <gtest/gtest.h>

#include "BoardProbe.h"
#include "RecordingServices.h"

namespace {

// Endless mode throughout: a cleared board must not add a level bonus to the sums here.
TBlockManager& Endless(TBlockManager& m) {
    m.SetMode(kModeEndless);
    return m;
}

TEST(BoardMatch, APieceOnItsOwnKindDestroysBothForFiftyPoints) {
    for (int kind = 0; kind < kBlockKindCount; ++kind) {
        TBlockManager m;
        Endless(m);
        // The piece starts half a pixel above its resting height of 360, so a single step is
        // enough to bring it into contact.
        TBoardProbe::Blocks(m) = {Landed(1, 0, kind), Falling(1, 359.5f, kind), Parked(3)};
        m.Update(5, 16);
        std::vector<TBlock>& blocks = TBoardProbe::Blocks(m);
        EXPECT_EQ(blocks[0].mState, kBlockExploding) << kind;
        EXPECT_EQ(blocks[1].mState, kBlockExploding) << kind;
        EXPECT_EQ(m.GetScore(), 50u) << kind;
        EXPECT_EQ(ActiveSlots(m), 0) << kind;
        // The positions are copied because the next Update removes both blocks from the list they
        // live in.
        const TVec2 landedAt = blocks[0].mPosition;
        const TVec2 pieceAt = blocks[1].mPosition;

        // The next step removes them, each starting two explosions from its sprite's centre.
        m.Update(5, 16);
        ASSERT_EQ(TBoardProbe::Blocks(m).size(), 1u) << kind;
        EXPECT_EQ(ActiveSlots(m), 4) << kind;
        auto& slots = TBoardProbe::Slots(m);
        // Blocks are removed in list order, so slots 0 and 1 belong to the landed block and slots
        // 2 and 3 to the piece. An age of 0 shows that a new explosion is not aged in the step
        // that starts it.
        for (int s = 0; s < 4; ++s) {
            const TVec2 from = s < 2 ? landedAt : pieceAt;
            EXPECT_EQ(slots[s].mLocus.mLocus.x, from.x + 41) << kind;
            EXPECT_EQ(slots[s].mLocus.mLocus.y, from.y + 22) << kind;
            EXPECT_EQ(slots[s].mAge, 0.0f) << kind;
        }
        EXPECT_EQ(TBoardProbe::State(m), kBoardPlaying);
    }
}

TEST(BoardMatch, AChainHeadWithNothingToChainExplodesAlone) {
    struct Case {
        const char* what;
        std::vector<TBlock> blocks;
        int survivors;  // landed blocks left afterwards
    };
    const Case cases[] = {
        {"reaches the floor", {Falling(2, 380, 5), Parked(3)}, 0},
        {"lands on another kind, no kind 4 in the column", {Landed(2, 0, 1), Falling(2, 359.5f, 5), Parked(3)}, 1},
        {"the only kind 4 is in another column",
         {Landed(1, 0, 4), Landed(2, 0, 1), Falling(2, 359.5f, 5), Parked(3)},
         2},
    };
    for (const Case& c : cases) {
        TBlockManager m;
        Endless(m);
        TBoardProbe::Blocks(m) = c.blocks;
        // The longest fall is the 25 pixels to the floor, about 20 steps at speed 1. Forty steps
        // leave time for the head to explode and be removed, yet its two explosions must still be
        // active.
        Step(m, 40);
        EXPECT_EQ(TBoardProbe::State(m), kBoardPlaying) << c.what;
        EXPECT_EQ(m.GetScore(), 0u) << c.what;
        EXPECT_EQ(m.GetConnections(), 0) << c.what;
        int landed = 0;
        for (const TBlock& b : TBoardProbe::Blocks(m)) {
            EXPECT_NE(b.mKind, 5) << c.what;
            landed += b.mState == kBlockLanded;
        }
        EXPECT_EQ(landed, c.survivors) << c.what;
        EXPECT_EQ(ActiveSlots(m), 2) << c.what;
    }
}

TEST(BoardChain, AHeadTravelsToItsTargetAndScoresByTheBlocksOnTheWay) {
    struct Case {
        int between;  // blocks between the target and where the head lands
        int below;    // blocks under the target, which survive
        uint32_t points;
    };
    // The points depend on the blocks destroyed on the way: 0 or 1 give 500, 2 to 4 give 1000, 5
    // or 6 give 2000, and 7 give 5000. Blocks under the target do not count.
    for (Case c : {Case{0, 0, 500}, Case{1, 2, 500}, Case{2, 0, 1000}, Case{3, 1, 1000}, Case{4, 0, 1000},
                   Case{5, 1, 2000}, Case{6, 0, 2000}, Case{7, 0, 5000}}) {
        TBlockManager m;
        Endless(m);
        std::vector<TBlock>& blocks = TBoardProbe::Blocks(m);
        int row = 0;
        for (int i = 0; i < c.below; ++i) blocks.push_back(Landed(0, row++, 2));
        blocks.push_back(Landed(0, row++, 4));
        // Alternating kinds 0 and 1 keep the blocks in between different from each other, from the
        // target and from the head.
        for (int i = 0; i < c.between; ++i) blocks.push_back(Landed(0, row++, i % 2));
        // This is the height of the topmost landed block. With two blocks below and one between
        // there are four rows, so top is 270 and the head starts at 224.5, half a pixel above its
        // landing cell.
        const float top = 405.0f - 45.0f * (row - 1);
        blocks.push_back(Falling(0, top - 45 - 0.5f, 5));
        blocks.push_back(Landed(2, 0, 3));  // another column, untouched
        blocks.push_back(Parked(3));
        // Starting from 10 rather than 0 shows that the chain adds its points to the score and
        // does not replace it.
        TBoardProbe::Score(m) = 10;

        m.Update(5, 16);
        ASSERT_EQ(TBoardProbe::State(m), kBoardChainRunning) << c.between;
        EXPECT_EQ(TBoardProbe::Chain(m), 0);
        EXPECT_EQ(TBoardProbe::BoardTimer(m), 0.0f);
        EXPECT_EQ(CountIf(TBoardProbe::Blocks(m), 0, kBlockChained), 2);

        // Step until the pair meets, then look at the burst it started.
        int steps = 0;
        auto pairMet = [&] {
            for (const TBlock& b : TBoardProbe::Blocks(m))
                if (b.mKind == 4 && b.mColumn == 0 && b.mState == kBlockExploding) return true;
            return false;
        };
        // The loop stops in the very step where the pair meets, since the next one would already
        // remove both blocks. The step limit turns a chain that does not finish into a failed
        // assertion.
        while (!pairMet() && steps < 5000) {
            m.Update(5, 16);
            ++steps;
        }
        ASSERT_TRUE(pairMet()) << c.between;
        EXPECT_EQ(TBoardProbe::Chain(m), c.between);
        EXPECT_EQ(m.GetScore(), 10 + c.points) << c.between;
        EXPECT_EQ(m.GetConnections(), 1);
        // These pointers reach into the board's block list and hold only until the Update below,
        // which erases the pair.
        const TBlock* target = nullptr;
        const TBlock* head = nullptr;
        for (const TBlock& b : TBoardProbe::Blocks(m)) {
            if (b.mColumn == 0 && b.mKind == 4) target = &b;
            if (b.mColumn == 0 && b.mKind == 5) head = &b;
        }
        ASSERT_TRUE(target && head);
        EXPECT_EQ(head->mState, kBlockExploding);
        // The head has met the target once they are less than one cell height apart; it need not
        // reach the target's exact position.
        EXPECT_LT(target->mY - head->mY, 45.0f);
        const int burst = 2 * c.between;
        const int next = TBoardProbe::NextSlot(m);
        // The burst is read backwards from the next free slot, so this check also keeps the slot
        // index from going negative.
        ASSERT_GE(next, burst);
        for (int s = next - burst; s < next; ++s) {
            const TExplosionSlot& slot = TBoardProbe::Slots(m)[s];
            EXPECT_EQ(slot.mLocus.mLocus.x, 41.0f);
            EXPECT_EQ(slot.mLocus.mLocus.y, (target->mPosition.y + head->mPosition.y) * 0.5f + 22) << c.between;
            EXPECT_EQ(slot.mAge, 0.0f);
        }

        // The step after removes the pair and play goes on with what was below.
        m.Update(5, 16);
        EXPECT_EQ(TBoardProbe::State(m), kBoardPlaying) << c.between;
        EXPECT_EQ(CountIf(TBoardProbe::Blocks(m), 0, kBlockLanded), c.below);
        EXPECT_EQ(CountIf(TBoardProbe::Blocks(m), 2, kBlockLanded), 1);
        // Every destroyed block burst twice, plus the pair's own burst.
        EXPECT_EQ(TBoardProbe::NextSlot(m), 2 * c.between + burst + 4);
        EXPECT_EQ(m.GetScore(), 10 + c.points);
        ExpectConsistentBoard(m);
    }
}

TEST(BoardChain, PlayHoldsWhileTheChainRuns) {
    TBlockManager m;
    Endless(m);
    TBoardProbe::Blocks(m) = {Landed(0, 0, 4),
                              Landed(0, 1, 1),
                              Falling(0, 314.5f, 5),
                              Landed(1, 0, 0),
                              Landed(2, 0, 3),
                              Falling(3, 100, 2),
                              MakeBlock(2, 0, 0, kBlockWaiting, 500)};
    // Blocks leave the list as the chain destroys them; find the others by kind and state.
    auto find = [&](int kind, int state) -> const TBlock& {
        for (const TBlock& b : TBoardProbe::Blocks(m))
            if (b.mKind == kind && b.mState == state) return b;
        ADD_FAILURE() << "no block of kind " << kind << " in state " << state;
        return TBoardProbe::Blocks(m).front();
    };
    m.Update(5, 16);
    ASSERT_EQ(TBoardProbe::State(m), kBoardChainRunning);
    // Both values are read after the chain has begun, because the step that starts it can still
    // move other blocks.
    const float fallingY = find(2, kBlockFalling).mY;
    const float waitingTimer = find(0, kBlockWaiting).mTimer;
    for (int i = 0; i < 10; ++i) {
        m.SwapStacks(1, 2);
        m.Update(5, 16);
    }
    ASSERT_EQ(TBoardProbe::State(m), kBoardChainRunning);
    EXPECT_EQ(find(0, kBlockLanded).mColumn, 1);
    EXPECT_EQ(find(2, kBlockFalling).mY, fallingY);
    EXPECT_EQ(find(0, kBlockWaiting).mTimer, waitingTimer);
}

// A block that lands in the head's cell in the step the chain starts lies in its way: the head
// destroys it and goes on to its own target, even when that block is a kind 4 too.
TEST(BoardChain, AKindFourLyingInTheWayDoesNotEndTheChain) {
    TBlockManager m;
    Endless(m);
    // The head and the second kind 4 both cross 315 in the first step. The head then destroys that
    // kind 4 and the kind 1 beneath it, two blocks in all, which is why the score is 1000 and not
    // 500.
    TBoardProbe::Blocks(m) = {Landed(0, 0, 4), Landed(0, 1, 1), Falling(0, 314.5f, 5), Falling(0, 314.0f, 4),
                              Parked(3)};
    m.Update(5, 16);
    ASSERT_EQ(TBoardProbe::State(m), kBoardChainRunning);
    ASSERT_EQ(TBoardProbe::Blocks(m)[3].mState, kBlockLanded);
    Step(m, 400);
    EXPECT_EQ(TBoardProbe::State(m), kBoardPlaying);
    EXPECT_EQ(m.GetConnections(), 1);
    EXPECT_EQ(m.GetScore(), 1000u);
    EXPECT_EQ(m.CountChained(), 0);
}

}  // namespace
