/*
 * Records a run as two opening and two closing changes that cancel out, so the row's running sum
 * is unchanged beyond it.
 */
#include "text/MiniVecCoverage.h"

#include <algorithm>

void TMiniVecCoverage::AddRun(int layer, int x0, int x1) {
    if (layer < 0 || layer >= kLayers || x1 < x0) return;
    const int shifted = x0 + 4 * kOrigin;
    const int first = shifted < 0 ? 0 : shifted / 4;
    const int end = x1 + 4 * kOrigin + 1;
    if (end < 0 || first >= kCells) return;
    const int last = std::min(end / 4, kCells - 1);
    auto& cells = mCells[static_cast<std::size_t>(layer)];
    // The origin shift is a multiple of four, so x0 keeps its quarter. Samples 1 to 6 add 3, 1 - 1
    // and -3 to three cells: sums 3, 3, 0.
    const int startQuarter = x0 & 3;
    cells[static_cast<std::size_t>(first)] =
        static_cast<std::int16_t>(cells[static_cast<std::size_t>(first)] + 4 - startQuarter);
    cells[static_cast<std::size_t>(first) + 1] =
        static_cast<std::int16_t>(cells[static_cast<std::size_t>(first) + 1] + startQuarter);
    const int endQuarter = end & 3;
    cells[static_cast<std::size_t>(last)] =
        static_cast<std::int16_t>(cells[static_cast<std::size_t>(last)] + endQuarter - 4);
    cells[static_cast<std::size_t>(last) + 1] =
        static_cast<std::int16_t>(cells[static_cast<std::size_t>(last) + 1] - endQuarter);
    mDirty[static_cast<std::size_t>(layer)] = true;
    // EmitRow reads and clears only this range, so it must include the closing cell.
    mLow = std::min(mLow, first);
    mHigh = std::max(mHigh, last + 1);
}
