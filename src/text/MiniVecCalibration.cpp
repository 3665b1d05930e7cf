// Calibrating the line-list output: devices differ in where a line from x0 to x1 starts and
// ends on the pixel grid, so test spans are drawn with 128 combinations of start, end and row
// offsets, each meant to cover exactly one pixel in each of two rows, and the combination that
// does so brightest is kept.

#include "text/TQmMiniVecDraw.h"

namespace {

constexpr int kCells = 128;

TQmMiniVecDraw::TSpanOffsets CellOffsets(int cell) {
    TQmMiniVecDraw::TSpanOffsets o;
    o.a = static_cast<float>((cell >> 3) & 3) * 0.25f - 1;
    o.b = static_cast<float>(cell & 7) * 0.25f - 1;
    o.c = static_cast<float>(cell >> 5) * 0.25f;
    return o;
}

// The colour bits of a probe pixel; pixels outside the texture read as black.
std::uint32_t ProbeColour(const TMiniVecPixels& p, int x, int y) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0;
    const auto* row = reinterpret_cast<const std::uint32_t*>(p.pixels + static_cast<std::ptrdiff_t>(y) * p.pitch);
    return row[x] & 0xFFFFFFu;
}

}  // namespace

void TQmMiniVecDraw::DrawTestSpan(int x0, int x1, int quarterRow) {
    if (mBatchSize - mVerticesFilled < 7) FlushBatch();
    const int row = (quarterRow >> 2) + mPenY;
    const auto& ramp = mRamps4[static_cast<std::size_t>(mCurrentIndex)];
    const int first = x0 >> 2, last = x1 >> 2;
    if (first == last) {
        const int entry = (x1 & 3) - (x0 & 3);
        OutputLine(first, first + 1, row, ramp[static_cast<std::size_t>(entry < 0 ? 0 : entry)]);
        return;
    }
    OutputLine(first, first + 1, row, ramp[static_cast<std::size_t>(3 - (x0 & 3))]);
    if (last > first + 1) OutputLine(first + 1, last, row, ramp[3]);
    OutputLine(last, last + 1, row, ramp[static_cast<std::size_t>(x1 & 3)]);
}

int TQmMiniVecDraw::ProbeOnce(TMiniVecProbe& probe, bool* found) {
    *found = false;
    if (!probe.BeginProbe()) return 0;
    SetColor(0, TVec4(1, 1, 1, 1), 1);
    mCurrentIndex = 0;
    Begin(0, 0, nullptr);
    for (int f = 0; f < kCells; ++f) {
        mOffsets = CellOffsets(f);
        DrawTestSpan(16 * f + 4, 16 * f + 7, 4);
        DrawTestSpan(16 * f + 8, 16 * f + 11, 8);
    }
    Flush();
    probe.EndProbe();

    TMiniVecPixels pixels;
    if (!probe.LockProbe(&pixels)) return 0;
    int empty = 0, best = -1;
    std::uint64_t bestSum = 0;
    for (int o = 0; o < kCells; ++o) {
        const int p = 4 * o + 1;
        const std::uint32_t around[6] = {ProbeColour(pixels, p - 1, 1), ProbeColour(pixels, p + 1, 1),
                                         ProbeColour(pixels, p, 0),     ProbeColour(pixels, p, 2),
                                         ProbeColour(pixels, p + 2, 2), ProbeColour(pixels, p + 1, 3)};
        const std::uint32_t lit1 = ProbeColour(pixels, p, 1), lit2 = ProbeColour(pixels, p + 1, 2);
        bool aroundBlack = true;
        for (std::uint32_t c : around) aroundBlack = aroundBlack && c == 0;
        if (aroundBlack && lit1 == 0 && lit2 == 0) {
            ++empty;
        } else if (aroundBlack && lit1 != 0 && lit2 != 0) {
            const std::uint64_t sum = static_cast<std::uint64_t>(lit1) + lit2;
            if (best < 0 || sum > bestSum) {
                best = o;
                bestSum = sum;
            }
        }
    }
    probe.UnlockProbe();
    if (best >= 0) {
        mOffsets = CellOffsets(best);
        *found = true;
    }
    return empty;
}

void TQmMiniVecDraw::TestRenderPath(TMiniVecProbe& probe) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool found = false;
        const int empty = ProbeOnce(probe, &found);
        if (found) return;
        mOffsets.a = -0.75f;
        mOffsets.b = -0.75f;
        mOffsets.c = 0.25f;
        if (empty <= 75 || mBatchSize == 64) return;
        mBatchSize = 64;
    }
}
