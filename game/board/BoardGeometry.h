#pragma once
// The board's measures in pixels of the game window, y growing downwards, and the sums that
// more than one rule needs.

#include <algorithm>
#include <cstdint>

constexpr float kColumnWidth = 82;
constexpr float kBlockHeight = 45;
constexpr float kFloorY = 405;      // y of a block resting on the floor
constexpr float kFallHeight = 410;  // the distance every speed is measured by
// A block's sprite and its explosions sit at its position plus this.
constexpr float kSpriteOffsetX = 41;
constexpr float kSpriteOffsetY = 22;

inline float ColumnX(int32_t column) { return static_cast<float>(column) * kColumnWidth; }

// Points for clearing a level (levels start at 1); the banner shows the same sum for the level
// just cleared.
inline uint32_t LevelClearBonus(int32_t level) { return static_cast<uint32_t>(std::min(level, 6)) * 500u; }
