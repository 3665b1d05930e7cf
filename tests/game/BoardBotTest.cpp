#include <gtest/gtest.h>

#include "BoardProbe.h"
#include "RecordingServices.h"
#include "core/RuntimeRandom.h"
#include "core/TRandom.h"

namespace {

// A simple player: it looks for a column whose top matches the falling piece (for a chain
// head, a column with a kind-4 block below its top) and drags that stack toward the piece one
// column per step; without one it brings the lowest stack under the piece. Now and then it
// drags at random or holds fast drop.
class TBot {
public:
    explicit TBot(uint32_t seed) { mRandom.Seed(seed); }

    int Move(TBlockManager& m) {
        for (const TBlock& b : TBoardProbe::Blocks(m)) {
            if (b.mState != kBlockFalling) continue;
            const int want = BestColumn(m, b);
            if (want != b.mColumn) m.SwapStacks(want, want + (b.mColumn > want ? 1 : -1));
            break;
        }
        if (mRandom.RandomRange(0, 99) == 0) {
            const int from = mRandom.RandomRange(0, 3);
            m.SwapStacks(from, from + (mRandom.RandomRange(0, 1) ? 1 : -1));
        }
        if (mRandom.RandomRange(0, 199) == 0) mFastDrop = !mFastDrop;
        return mFastDrop ? 1 : mFallSeconds;
    }

    int mFallSeconds = 5;

private:
    static int Height(TBlockManager& m, int column) {
        int n = 0;
        for (const TBlock& b : TBoardProbe::Blocks(m)) n += b.mColumn == column && b.mState == kBlockLanded;
        return n;
    }
    static bool HasChainTarget(TBlockManager& m, int column) {
        for (const TBlock& b : TBoardProbe::Blocks(m))
            if (b.mColumn == column && b.mState == kBlockLanded && b.mKind == kChainTargetKind) return true;
        return false;
    }
    static int BestColumn(TBlockManager& m, const TBlock& piece) {
        int lowest = piece.mColumn;
        for (int c = 0; c < TBlockManager::kColumnCount; ++c) {
            if (!m.HasLandedStack(c)) {
                if (Height(m, lowest) > 0) lowest = c;
                continue;
            }
            const TBlock top = m.GetTopBlock(c);
            // The stack must stay clear of the piece on its way over.
            if (top.mPosition.y - 45 <= piece.mPosition.y) continue;
            if (piece.mKind == kChainHeadKind ? HasChainTarget(m, c) && top.mKind != kChainHeadKind
                                              : top.mKind == piece.mKind)
                return c;
            if (Height(m, c) < Height(m, lowest)) lowest = c;
        }
        return lowest;
    }

    TRandom mRandom;
    bool mFastDrop = false;
};

// Ten minutes of game time per case, a new game whenever one finishes.
TEST(BoardBot, TenMinutesOfPlayKeepTheBoardConsistent) {
    struct Case {
        int mode;
        int startLevel;
        int fallSeconds;
        uint32_t seed;
    };
    for (Case c : {Case{kModeLevelBased, 1, 10, 1}, Case{kModeLevelBased, 4, 5, 77}, Case{kModeEndless, 1, 7, 3},
                   Case{kModeEndless, 3, 5, 4242}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " seed " << c.seed);
        RuntimeSrand(c.seed);
        TBot bot(c.seed);
        bot.mFallSeconds = c.fallSeconds;
        bool sawPhase[5] = {};
        int games = 0;
        uint32_t best = 0;
        int step = 0;
        for (const int steps = 10 * 60 * 1000 / 16; step < steps;) {
            auto services = std::make_shared<TRecordingServices>();
            TBlockManager m(services);
            m.SetMode(c.mode);
            if (c.mode == kModeLevelBased) m.FillRows(c.startLevel);
            m.SetLevel(c.startLevel);
            uint32_t lastScore = 0;
            int lastLevel = m.GetLevel();
            for (; step < steps && !m.IsFinished(); ++step) {
                m.Update(bot.Move(m), 16);
                if (step % 7 == 0) m.Draw();
                ASSERT_GE(m.GetScore(), lastScore) << "step " << step;
                ASSERT_LE(m.GetShownScore(), m.GetScore());
                ASSERT_GE(m.GetLevel(), lastLevel);
                ASSERT_LE(m.CountWaiting(), 4);
                lastScore = m.GetScore();
                lastLevel = m.GetLevel();
                const int state = TBoardProbe::State(m);
                sawPhase[state] = true;
                // A piece may land in the cell of a chain head that just stopped; the head clears it.
                const std::string fault = BoardFault(m, state != kBoardChainRunning);
                ASSERT_EQ(fault, "") << "step " << step;
            }
            if (!m.IsFinished()) break;
            ++games;
            best = std::max(best, m.GetScore());
            // A finished board stays finished and whole.
            Step(m, 50);
            EXPECT_TRUE(m.IsFinished());
            EXPECT_EQ(BoardFault(m), "");
            EXPECT_GT(services->Count("sound landing"), 0);
        }
        EXPECT_GT(best, 0u);
        EXPECT_TRUE(sawPhase[kBoardChainRunning]);
        EXPECT_TRUE(sawPhase[kBoardGameOver]);
    }
}

}  // namespace
