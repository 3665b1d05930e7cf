#pragma once
// Reaches into a board so that tests can lay out blocks, phases and scores directly and read
// what the rules did with them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "board/TBlockManager.h"

struct TBoardProbe {
    static std::vector<TBlock>& Blocks(TBlockManager& m) { return m.mBlocks; }
    static std::array<TExplosionSlot, TBlockManager::kExplosionSlotCount>& Slots(TBlockManager& m) { return m.mSlots; }
    static int32_t& State(TBlockManager& m) { return m.mBoardState; }
    static uint32_t& Score(TBlockManager& m) { return m.mScore; }
    static uint32_t& ShownScore(TBlockManager& m) { return m.mShownScore; }
    static uint32_t Threshold(TBlockManager& m) { return m.mThreshold; }
    static float& Speed(TBlockManager& m) { return m.mSpeed; }
    static int32_t Chain(TBlockManager& m) { return m.mChain; }
    static int32_t NextSlot(TBlockManager& m) { return m.mNextSlot; }
    static float& BoardTimer(TBlockManager& m) { return m.mBoardTimer; }
    static void SpawnExplosions(TBlockManager& m, TVec2 p, int count) { m.SpawnExplosions(p, count); }
};

inline TBlock MakeBlock(int column, float y, int kind, int state, float timer = 0) {
    TBlock b;
    b.mColumn = column;
    b.mY = y;
    b.mPosition = TVec2(static_cast<float>(column) * 82.0f, std::floor(y));
    b.mKind = kind;
    b.mState = state;
    b.mTimer = timer;
    return b;
}

inline TBlock Landed(int column, int row, int kind) {
    return MakeBlock(column, 405.0f - 45.0f * row, kind, kBlockLanded);
}
inline TBlock Falling(int column, float y, int kind) { return MakeBlock(column, y, kind, kBlockFalling); }
// A piece that keeps waiting through any short scenario, so that no new pieces are drawn.
inline TBlock Parked(int column) { return MakeBlock(column, 0, 0, kBlockWaiting, 1.0e9f); }

inline void Step(TBlockManager& m, int steps, int fallSeconds = 5, float dt = 16) {
    for (int i = 0; i < steps; ++i) m.Update(fallSeconds, dt);
}

inline int CountIf(const std::vector<TBlock>& blocks, int column, int state) {
    int n = 0;
    for (const TBlock& b : blocks) n += b.mColumn == column && b.mState == state;
    return n;
}

inline int ActiveSlots(TBlockManager& m) {
    int n = 0;
    for (const TExplosionSlot& s : TBoardProbe::Slots(m)) n += s.mActive;
    return n;
}

// What is wrong with the board, or empty: landed blocks sit on the 45-pixel grid, one per cell,
// each column a gapless stack from the floor up; every block stays on the board.
inline std::string BoardFault(TBlockManager& m, bool checkCells = true) {
    bool cells[TBlockManager::kColumnCount][10] = {};
    int landedPerColumn[TBlockManager::kColumnCount] = {};
    for (const TBlock& b : TBoardProbe::Blocks(m)) {
        if (b.mColumn < 0 || b.mColumn >= TBlockManager::kColumnCount) return "column " + std::to_string(b.mColumn);
        if (b.mKind < 0 || b.mKind >= kBlockKindCount) return "kind " + std::to_string(b.mKind);
        // An exploding block may have gone a step past the floor; it is gone in the next step.
        if (b.mY < -45.0f || (b.mY > 405.0f && b.mState != kBlockExploding)) return "y " + std::to_string(b.mY);
        if (b.mPosition.x < 0.0f || b.mPosition.x > 3 * 82.0f) return "x " + std::to_string(b.mPosition.x);
        if (b.mState != kBlockLanded || !checkCells) continue;
        const int y = static_cast<int>(b.mPosition.y);
        if (b.mY != b.mPosition.y || (405 - y) % 45 != 0 || y < 0)
            return "landed off the grid at y " + std::to_string(b.mY);
        bool& cell = cells[b.mColumn][(405 - y) / 45];
        if (cell) return "two blocks in column " + std::to_string(b.mColumn) + " at y " + std::to_string(y);
        cell = true;
        ++landedPerColumn[b.mColumn];
    }
    if (!checkCells) return {};
    for (int c = 0; c < TBlockManager::kColumnCount; ++c)
        for (int row = 0; row < landedPerColumn[c]; ++row)
            if (!cells[c][row]) return "gap in column " + std::to_string(c) + " at row " + std::to_string(row);
    return {};
}

inline void ExpectConsistentBoard(TBlockManager& m, bool checkCells = true) {
    EXPECT_EQ(BoardFault(m, checkCells), "");
}
