/*
 * Computes each frame from the time and size passed in and keeps no state between calls.
 * DrawIdleScene opens the frame and its 2D pass, then paints back to front: background, clipped
 * columns, tile on top. Motion is integer arithmetic on the time modulo a period.
 */
#include "IdleScene.h"

#include "core/TRect.h"
#include "graphics/TRenderer.h"

const float kIdleSceneBackground[4] = {0.09f, 0.13f, 0.24f, 1.0f};

namespace {

constexpr int kColumns = 4;
constexpr int kBlocksPerColumn = 5;
constexpr int kBlockSize = 48;
constexpr int kBlockGap = 6;
// A block falls one full column height in this time.
constexpr uint32_t kFallPeriodMs = 6000;
constexpr uint32_t kBouncePeriodMs = 2400;

const float kBlockColours[][4] = {
    {0.90f, 0.30f, 0.28f, 1}, {0.32f, 0.78f, 0.40f, 1}, {0.96f, 0.80f, 0.26f, 1},
    {0.62f, 0.40f, 0.86f, 1}, {0.30f, 0.62f, 0.94f, 1},
};
constexpr int kColourCount = sizeof(kBlockColours) / sizeof(kBlockColours[0]);

// 0 .. period-1 -> 0 .. span .. 0, a triangle wave.
int Bounce(uint32_t timeMs, uint32_t period, int span) {
    // With period 2400 and span 100, phase 600 gives 50 on the way up and phase 1800 gives 50
    // again on the way down. The 64-bit product cannot overflow before the division.
    const uint32_t phase = timeMs % period;
    const uint32_t half = period / 2;
    const uint32_t up = phase < half ? phase : period - phase;
    return static_cast<int>(static_cast<uint64_t>(up) * static_cast<uint64_t>(span) / half);
}

void DrawColumns(TRenderer& renderer, uint32_t timeMs, int width, int height) {
    const int pitch = kBlockSize + kBlockGap;
    const int boardWidth = kColumns * pitch - kBlockGap;
    const int left = (width - boardWidth) / 2;
    const int top = height / 8;
    const int columnHeight = height - 2 * top;
    const float well[4] = {0.05f, 0.07f, 0.14f, 1};
    // The well reaches one gap past the blocks on both sides, so it is filled before the narrower
    // clip is set.
    renderer.FillRect(TRect(left - kBlockGap, top, left + boardWidth + kBlockGap, top + columnHeight), well);
    renderer.PushClipRect(TRect(left, top, left + boardWidth, top + columnHeight));
    for (int column = 0; column < kColumns; ++column) {
        // Each column falls at its own offset so the blocks never line up.
        const uint32_t shifted = timeMs + static_cast<uint32_t>(column) * (kFallPeriodMs / kColumns) / 2;
        const int fall =
            static_cast<int>(static_cast<uint64_t>(shifted % kFallPeriodMs) * columnHeight / kFallPeriodMs);
        const int x = left + column * pitch;
        for (int block = 0; block < kBlocksPerColumn + 1; ++block) {
            int y = top + fall + block * (columnHeight / kBlocksPerColumn) - columnHeight;
            // A block that reaches the bottom edge starts again fully hidden above the top. At
            // height 600 (top 75, column height 450), y = 26 becomes 524, one pixel above the
            // bottom edge, while y = 27 stays and is clipped away.
            if (y < top - kBlockSize) y += columnHeight + kBlockSize;
            const float* colour = kBlockColours[(column * 2 + block) % kColourCount];
            renderer.FillRect(TRect(x, y, x + kBlockSize, y + kBlockSize), colour);
        }
    }
    renderer.PopClipRect();
}

void DrawBouncingTile(TRenderer& renderer, uint32_t timeMs, int width, int height) {
    constexpr int kTile = 28;
    // 3600 ms across against 2400 ms down, so the path repeats after 7200 ms.
    const int x = Bounce(timeMs, kBouncePeriodMs * 3 / 2, width - kTile);
    const int y = Bounce(timeMs, kBouncePeriodMs, height - kTile);
    const float white[4] = {0.97f, 0.97f, 0.94f, 1};
    renderer.FillRect(TRect(x, y, x + kTile, y + kTile), white);
    const float* inner = kBlockColours[(timeMs / kBouncePeriodMs) % kColourCount];
    renderer.FillRect(TRect(x + 6, y + 6, x + kTile - 6, y + kTile - 6), inner);
}

}  // namespace

bool DrawIdleScene(TRenderer& renderer, uint32_t timeMs, int width, int height) {
    if (!renderer.BeginDraw(true)) return false;
    if (renderer.Begin2d()) {
        renderer.FillRect(TRect(0, 0, width, height), kIdleSceneBackground);
        DrawColumns(renderer, timeMs, width, height);
        DrawBouncingTile(renderer, timeMs, width, height);
        renderer.End2d();
    }
    // Closes the frame even when Begin2d failed, since BeginDraw succeeded.
    renderer.EndDraw(true);
    return true;
}
