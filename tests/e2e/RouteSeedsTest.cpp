// The games the route plays, played on the board's own rules by the route's board player:
// with the route's seeds, the first level clears with a chain on the way, and a game from
// level 5 ends soon after its first points, whatever the moments at which the player moves.
// When the rules or the draws of the pieces change, this says so before the route runs out
// of time, and the seeds must be found again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "BoardPlayer.h"
#include "core/RuntimeRandom.h"
#include "core/TRandom.h"
#include "game/BoardProbe.h"  // tests/game: the board's fields as the suites read them

namespace {

// What the player sees of the board: the landed stacks bottom first, and the pieces above.
harness::TSeenBoard Seen(TBlockManager& board) {
    harness::TSeenBoard seen;
    std::vector<const TBlock*> landed;
    for (const TBlock& b : TBoardProbe::Blocks(board)) {
        if (b.mState == kBlockLanded && b.mColumn >= 0) landed.push_back(&b);
        if (b.mState == kBlockWaiting || b.mState == kBlockFalling)
            seen.pieces.push_back({b.mColumn, static_cast<int>(b.mPosition.y), b.mKind});
    }
    std::sort(landed.begin(), landed.end(), [](const TBlock* a, const TBlock* b) { return a->mY > b->mY; });
    for (const TBlock* b : landed) seen.stacks[static_cast<size_t>(b->mColumn)].push_back(b->mKind);
    std::sort(seen.pieces.begin(), seen.pieces.end(),
              [](const harness::TSeenPiece& a, const harness::TSeenPiece& b) { return a.y > b.y; });
    return seen;
}

struct TRun {
    int startLevel = 1;
    int fallSeconds = 10;   // the game's speed: low 10, high 5
    bool toTheEnd = false;  // clear until the first points, then build a tower to the top
};

// Game milliseconds until the goal (a cleared level with a chain, or the game's end), or -1.
int Play(uint32_t seed, uint32_t jitterSeed, const TRun& run, int limitMs) {
    TRandom jitter;
    jitter.Seed(jitterSeed);
    RuntimeSrand(seed);
    TBlockManager board;
    board.SetMode(kModeLevelBased);
    board.FillRows(run.startLevel);
    board.SetLevel(run.startLevel);
    int nextLook = 0, busyUntil = 0;
    bool fastDrop = false;
    for (int t = 0; t < limitMs; t += 16) {
        // The player looks every 50 to 300 ms and a drag takes it 100 to 600 ms.
        if (t >= nextLook && t >= busyUntil) {
            const bool tower = run.toTheEnd && board.GetScore() > 0;
            const harness::TBoardMove move =
                harness::DecideMove(Seen(board), tower ? harness::TPlayStyle::kTower : harness::TPlayStyle::kClear);
            fastDrop = move.fastDrop;
            if (move.from >= 0) {
                board.SwapStacks(move.from, move.to);
                busyUntil = t + jitter.RandomRange(100, 600);
            }
            nextLook = t + jitter.RandomRange(50, 300);
        }
        board.Update(fastDrop ? 1 : run.fallSeconds, 16.0f + static_cast<float>(jitter.RandomRange(0, 20)) / 10.0f);
        const int state = TBoardProbe::State(board);
        if (!run.toTheEnd && board.GetConnections() > 0 && board.GetLevel() > 1) return t;
        if (run.toTheEnd && state >= kBoardGameOver) return t;
    }
    return -1;
}

TEST(RouteSeeds, TheRoutesGamesReachTheirGoalsWhateverThePlayersTiming) {
    struct TCase {
        uint32_t seed;
        TRun run;
        int budgetMs;
    };
    const TCase cases[] = {{1285, {1, 10, false}, 20000}, {372, {5, 5, true}, 25000}, {1370, {5, 5, true}, 25000}};
    for (const TCase& c : cases) {
        for (uint32_t jitterSeed = 1; jitterSeed <= 40; ++jitterSeed) {
            const int reached = Play(c.seed, jitterSeed, c.run, c.budgetMs);
            EXPECT_GE(reached, 0) << "seed " << c.seed << " with the player's timing " << jitterSeed;
        }
    }
}

}  // namespace
