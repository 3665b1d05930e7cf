#pragma once
// Coverage of one pixel row while a glyph is scan-converted: four layers (colour classes) of
// difference-encoded cells. Adding a run of quarter-pixel samples costs four cell updates; the
// running sum along a layer is the number of samples covered, up to 16 per pixel (four
// sub-scanlines of four quarters each).

#include <algorithm>
#include <array>
#include <cstdint>

class TMiniVecCoverage {
public:
    static constexpr int kLayers = 4;
    static constexpr int kCells = 3200;
    // The cell of the glyph's own pixel position: runs reach 1600 pixels either way.
    static constexpr int kOrigin = 1600;
    static constexpr int kMaxLevel = 31;

    TMiniVecCoverage() {
        for (auto& layer : mCells) layer.fill(0);
    }

    // Samples X0 ... X1 (quarter pixels from the glyph's pixel position, inclusive). Runs that
    // reach past either end of the row are cut there.
    void AddRun(int layer, int x0, int x1) {
        if (layer < 0 || layer >= kLayers || x1 < x0) return;
        const int shifted = x0 + 4 * kOrigin;
        const int first = shifted < 0 ? 0 : shifted / 4;
        const int end = x1 + 4 * kOrigin + 1;
        if (end < 0 || first >= kCells) return;
        const int last = std::min(end / 4, kCells - 1);
        std::int16_t* cells = mCells[static_cast<std::size_t>(layer)].data();
        const int startQuarter = x0 & 3, endQuarter = end & 3;
        cells[first] = static_cast<std::int16_t>(cells[first] + 4 - startQuarter);
        cells[first + 1] = static_cast<std::int16_t>(cells[first + 1] + startQuarter);
        cells[last] = static_cast<std::int16_t>(cells[last] + endQuarter - 4);
        cells[last + 1] = static_cast<std::int16_t>(cells[last + 1] - endQuarter);
        mDirty[static_cast<std::size_t>(layer)] = true;
        mLow = std::min(mLow, first);
        mHigh = std::max(mHigh, last + 1);
    }

    // Hands every run of equal coverage to emit(start cell, end cell exclusive, level 0..31,
    // layer), layers 0 to 3 in order so strokes lie under the fill, and clears the row.
    template <typename Emit>
    void EmitRow(Emit&& emit) {
        for (int l = 0; l < kLayers; ++l) {
            if (!mDirty[static_cast<std::size_t>(l)]) continue;
            mDirty[static_cast<std::size_t>(l)] = false;
            auto& cells = mCells[static_cast<std::size_t>(l)];
            int level = -1;
            int start = 0;
            for (int j = mLow; j <= mHigh; ++j) {
                const int change = cells[static_cast<std::size_t>(j)];
                if (change == 0) continue;
                // Overlapping runs of one layer can sum past the ramp; they are simply opaque.
                if (level >= 0) emit(start, j, level > kMaxLevel ? kMaxLevel : level, l);
                start = j;
                level += change;
                cells[static_cast<std::size_t>(j)] = 0;
            }
        }
        mLow = kCells + 1;
        mHigh = -1;
    }

private:
    // One cell past the last a run can end in: a run cut at the right end still writes its
    // closing change there.
    std::array<std::array<std::int16_t, kCells + 1>, kLayers> mCells;
    std::array<bool, kLayers> mDirty{};
    int mLow = kCells + 1;
    int mHigh = -1;
};
