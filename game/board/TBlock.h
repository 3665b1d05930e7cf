#pragma once
// One block of the puzzle board: a plain value, kept in the board's list in insertion order.

#include <cstdint>

#include "core/Vector.h"

enum TBlockState : int32_t {
    kBlockWaiting = 0,  // a new piece at the top, counting its timer down
    kBlockFalling = 1,
    kBlockLanded = 2,     // part of its column's stack
    kBlockExploding = 3,  // removed at the start of the next step
    kBlockChained = 4,    // the head of a running chain, or the target it travels to
};

// Kinds 0..3 are the plain colours; a falling kind 5 that lands on another kind sends a chain
// down its column to the nearest kind 4 below.
constexpr int32_t kBlockKindCount = 6;
constexpr int32_t kPlainKindCount = 4;
constexpr int32_t kChainTargetKind = 4;
constexpr int32_t kChainHeadKind = 5;

struct TBlock {
    int32_t mColumn = 0;  // -1 only for a moment while two stacks swap
    float mY = 0;         // exact vertical position
    TVec2 mPosition;      // drawn position: x slides toward the column, y is floor(mY)
    int32_t mState = kBlockWaiting;
    int32_t mKind = 0;
    bool mOnTop = false;  // drawn after the blocks without the flag
    float mTimer = 0;     // milliseconds a waiting piece still waits
};
