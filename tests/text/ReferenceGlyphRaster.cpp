/*
 * Turns one glyph outline into runs of equal coverage, each on one of four layers. The commands
 * become straight edges, which are transformed to quarter pixels and filed by the row they start
 * in. A scan over those rows then finds which fill or stroke shows between crossings and adds up
 * its coverage. Every fourth row the sums are written out as runs for one pixel row and cleared.
 * All state lives in a TReference that serves a single outline.
 */
#include "ReferenceGlyphRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace {

constexpr float kUnitsPerValue = 1.0f / 128.0f;
// Fill indices stop here because 254 and 255 mark the two strokes in Walk.
constexpr int kLastFillColor = 253;
constexpr int kLayers = 4;
constexpr int kCells = 3200;
// The cell of pixel column 0, so columns -1600 to 1599 fit.
constexpr int kOrigin = 1600;
constexpr int kMaxLevel = 31;

// Takes the value Walk found on top: 255 is the stroke of slot 0, 254 that of slot 1, and the rest
// are fill indices.
int LayerOf(int index) {
    if (index == 1) return 3;
    if (index == 254) return 1;
    if (index == 255) return 0;
    return 2;
}

// Nearly level edges can cross a row very far out; clamping first keeps the conversion to int in
// range.
int RoundCrossing(float x) {
    constexpr float kFar = 1.0e6f;
    if (x < -kFar) x = -kFar;
    if (x > kFar) x = kFar;
    return static_cast<int>(std::lround(x));
}

class TReference {
public:
    TReference(const TReferenceGlyphSettings& s, int xPhase, int yPhase) : mS(s), mXPhase(xPhase), mYPhase(yPhase) {
        // Rows are quarter pixels, and row mRowOffset stands for y = 0. A scaleY of 3.5 gives 4 *
        // 1024 = 4096 rows, with y = 0 at row 2048.
        mRowsNeeded = std::max(1, static_cast<int>(std::fabs(s.scaleY) + 1)) * 1024;
        mRowOffset = mRowsNeeded / 2;
        mLowRow = mRowsNeeded;
        // One cell more than the columns, because AddRun writes its closing change one past the
        // last column.
        for (auto& layer : mCells) layer.assign(kCells + 1, 0);
    }

    std::vector<TMiniVecRun> Run(TMvecOutline outline) {
        // All edges must be filed before the scan, since a later command may add one to the
        // topmost row.
        Interpret(outline);
        ScanConvert();
        return std::move(mRuns);
    }

private:
    struct TEdge {
        float x0, y0, x1, y1;
        int fill, slot;
    };
    struct TActive {
        float x, dxdy, y0, y1;
        int fill, slot;
    };

    void Interpret(TMvecOutline outline) {
        TMvecOutlineReader reader(outline);
        TMvecCommand c;
        while (reader.Next(&c)) {
            const float x = c.x * kUnitsPerValue, y = c.y * kUnitsPerValue;
            switch (c.code) {
                case kMvecNewPath:
                    // Slots 0 and 1 belong to the strokes. The cap keeps the slot within the 256
                    // entries of mStates, so any paths beyond it share slot 255.
                    mPathSlot = std::min(mPathSlot + 1, 255);
                    // Fill numbers in a path count on from the colours defined before it: after
                    // two colours, fill 1 becomes index 3. Fill 0 stays no fill.
                    mFillBase = mColorCount;
                    mLeftFill = mRightFill = 0;
                    break;
                case kMvecLeftFill: mLeftFill = c.fill ? std::min(mFillBase + c.fill, kLastFillColor) : 0; break;
                case kMvecRightFill: mRightFill = c.fill ? std::min(mFillBase + c.fill, kLastFillColor) : 0; break;
                case kMvecMoveTo:
                    mPointX = x;
                    mPointY = y;
                    break;
                case kMvecLineTo: Segment(mPointX, mPointY, x, y); break;
                case kMvecQuadTo: {
                    // The start is saved because Segment moves the current point with each chord.
                    // Three chords stand for the curve: from 0 with control 9 back to 0, they end
                    // at 4, 4 and 0.
                    const float p0x = mPointX, p0y = mPointY;
                    const float cx = c.cx * kUnitsPerValue, cy = c.cy * kUnitsPerValue;
                    for (int k = 1; k <= 3; ++k) {
                        const float t = static_cast<float>(k) / 3.0f, s = 1 - t;
                        Segment(mPointX, mPointY, s * s * p0x + 2 * t * s * cx + t * t * x,
                                s * s * p0y + 2 * t * s * cy + t * t * y);
                    }
                    break;
                }
                case kMvecDefineColor:
                    if (mColorCount < kLastFillColor) ++mColorCount;
                    break;
                case kMvecEnd: break;
            }
        }
    }

    void Segment(float x0, float y0, float x1, float y1) {
        // A zero thickness ends the loop, so the second stroke is drawn only if the first one is.
        for (int i = 0; i < 2 && mS.thickness[static_cast<std::size_t>(i)] != 0; ++i) Stroke(x0, y0, x1, y1, i);
        Edge(x0, y0, x1, y1, mLeftFill ? mLeftFill : mRightFill, mPathSlot, false);
        mPointX = x1;
        mPointY = y1;
    }

    // Surrounds the segment with a six-sided outline that has a point beyond each end. With both
    // scales 2 and thickness 1, t is 4; a segment from (0, 0) to (10, 0) gets u = 2 and v = 0, so
    // the outline reaches from -2 to 12 across and -2 to 2 down. Scaled, that is 4 quarter pixels,
    // or one pixel, on each side.
    void Stroke(float x0, float y0, float x1, float y1, int slot) {
        const float d = std::hypot(x1 - x0, y1 - y0);
        // A segment without length has no direction to divide by, and gets no stroke.
        if (!(d > 0)) return;
        const float t = mS.thickness[static_cast<std::size_t>(slot)] * 4;
        const float u = t / mS.scaleX * (x1 - x0) / d;
        const float v = t / mS.scaleY * (y1 - y0) / d;
        const float px[6] = {x0 + v, x0 - u, x0 - v, x1 - v, x1 + u, x1 + v};
        const float py[6] = {y0 - u, y0 - v, y0 + u, y1 + u, y1 + v, y1 - u};
        for (int k = 0; k < 6; ++k) Edge(px[k], py[k], px[(k + 1) % 6], py[(k + 1) % 6], 1, slot, true);
    }

    void Edge(float x0, float y0, float x1, float y1, int fill, int slot, bool stroke) {
        if (mS.italic) {
            // With y down, points above the baseline lean right: y = -6 moves x by 2. This has to
            // come before scaling and rotation.
            x0 -= y0 / 3;
            x1 -= y1 / 3;
        }
        x0 *= mS.scaleX;
        x1 *= mS.scaleX;
        y0 *= mS.scaleY;
        y1 *= mS.scaleY;
        if (mS.sin != 0) {
            const float rx0 = x0 * mS.cos - y0 * mS.sin, ry0 = x0 * mS.sin + y0 * mS.cos;
            const float rx1 = x1 * mS.cos - y1 * mS.sin, ry1 = x1 * mS.sin + y1 * mS.cos;
            x0 = rx0, y0 = ry0, x1 = rx1, y1 = ry1;
        }
        // Edges are stored top to bottom, so the original direction is kept here for the winding
        // of strokes.
        const bool swapped = y0 > y1;
        if (swapped) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const float startRow = std::floor(y0), endRow = std::floor(y1);
        // An edge covers the rows with y0 < row <= y1. From 2.1 to 2.9 there is none, and dropping
        // such edges also keeps the slope in ScanConvert from dividing by zero.
        if (startRow == endRow) return;
        const float first = startRow + static_cast<float>(mRowOffset);
        const float last = endRow + static_cast<float>(mRowOffset);
        if (last < 0 || first >= static_cast<float>(mRowsNeeded)) return;
        // An edge that starts above the range is filed in row 0 with its true end points, so its
        // crossing there is still right.
        const int firstRow = first < 0 ? 0 : static_cast<int>(first);
        const int lastRow = last >= static_cast<float>(mRowsNeeded) ? mRowsNeeded - 1 : static_cast<int>(last);
        // For a stroke, the fill field holds the direction instead: 1 for upward, 0 for downward.
        mRows[firstRow].push_back(TEdge{x0, y0, x1, y1, stroke ? (swapped ? 1 : 0) : fill, slot});
        mLowRow = std::min(mLowRow, firstRow);
        mHighRow = std::max(mHighRow, lastRow);
    }

    void ScanConvert() {
        std::vector<TActive> active;
        int pixelRow = 0;
        for (int r = mLowRow; r <= mHighRow; ++r) {
            const int y = r - mRowOffset;
            const float fy = static_cast<float>(y);
            // The shift rounds down for negative rows too, so y = -1 with phase 0 belongs to pixel
            // row -1.
            pixelRow = ((y + mYPhase) >> 2);
            std::erase_if(active, [fy](const TActive& a) { return fy > a.y1; });
            // Runs before this row's new edges join, as their x is already worked out for this
            // row.
            for (TActive& a : active) a.x += a.dxdy;
            // A stable sort: edges at the same x keep their order.
            for (std::size_t i = 1; i < active.size(); ++i) {
                for (std::size_t j = i; j > 0 && active[j - 1].x > active[j].x; --j)
                    std::swap(active[j - 1], active[j]);
            }
            // A row's edges join it in the opposite order to the one they were added in.
            const auto row = mRows.find(r);
            const std::vector<TEdge> none;
            const std::vector<TEdge>& starting = row != mRows.end() ? row->second : none;
            for (auto it = starting.rbegin(); it != starting.rend(); ++it) {
                const TEdge& e = *it;
                TActive a{0, (e.x1 - e.x0) / (e.y1 - e.y0), e.y0, e.y1, e.fill, e.slot};
                // Extends the edge back to the row line at or above its start. With x0 = 10, y0 =
                // 2.25 and slope 2, x is 9.5 at row 2 and steps to the correct 11.5 at row 3; Walk
                // skips it at row 2.
                a.x = e.x0 + a.dxdy * (fy - e.y0) + static_cast<float>(mXPhase);
                const auto at = std::upper_bound(active.begin(), active.end(), a.x,
                                                 [](float x, const TActive& other) { return x < other.x; });
                active.insert(at, a);
            }
            Walk(active, fy);
            if (((y + mYPhase) & 3) == 3) Emit(pixelRow);
        }
        // Writes out a last pixel row of fewer than four rows; if nothing is pending, it adds no
        // run.
        Emit(pixelRow);
    }

    // Goes through the crossings from left to right, keeping what each slot shows at that point.
    // The highest slot that is not 0 wins, so later paths cover earlier ones and strokes show only
    // where no path is filled. Edges from one path at 3 and 9 give the run 3 to 8.
    void Walk(const std::vector<TActive>& active, float fy) {
        std::vector<int>& state = mStates;
        std::fill(state.begin(), state.begin() + mPathSlot + 1, 0);
        std::array<int, 2> winding{};
        int runStart = 0, runEnd = 0;
        for (const TActive& e : active) {
            if (fy <= e.y0) continue;
            int u = 0;
            // This is the state left of the crossing; the edge changes its slot only after the
            // span up to it is settled.
            for (int k = mPathSlot; k >= 0 && u == 0; --k) u = state[static_cast<std::size_t>(k)];
            const int crossing = RoundCrossing(e.x);
            if (u != 0) {
                if (u != mCurrent) {
                    // The finished run goes to the old layer, so it must be added before mLayer
                    // changes.
                    if (runStart != runEnd) AddRun(mLayer, runStart, runEnd - 1);
                    runStart = runEnd;
                    mCurrent = u;
                    mLayer = LayerOf(u);
                }
                runEnd = crossing;
            } else {
                if (runStart != runEnd) AddRun(mLayer, runStart, runEnd - 1);
                runStart = runEnd = crossing;
            }
            int& s = state[static_cast<std::size_t>(e.slot)];
            // Strokes use the winding count, so overlapping pieces of one stroke merge. Fills
            // switch on and off at each crossing, so an inner contour cuts a hole whichever way it
            // runs.
            if (e.slot < 2) {
                int& w = winding[static_cast<std::size_t>(e.slot)];
                w += e.fill ? 1 : -1;
                s = w != 0 ? 255 - e.slot : 0;
            } else {
                s = s != 0 ? 0 : e.fill;
            }
        }
        if (runStart != runEnd) AddRun(mLayer, runStart, runEnd - 1);
    }

    // Both ends are inclusive quarter pixels. Only changes of coverage are stored, to be summed in
    // Emit: 5 to 10 adds 3 at column 1, 1 and -1 at column 2, and -3 at column 3, which sums to 3,
    // 3 and 0.
    void AddRun(int layer, int x0, int x1) {
        const int shifted = x0 + 4 * kOrigin;
        const int first = shifted < 0 ? 0 : shifted / 4;
        const int end = x1 + 4 * kOrigin + 1;
        if (end < 0 || first >= kCells) return;
        const int last = std::min(end / 4, kCells - 1);
        // Cells are 16 bits wide and wrap, as the rasteriser's do.
        const auto add = [&](int cell, int change) {
            std::int16_t& c = mCells[static_cast<std::size_t>(layer)][static_cast<std::size_t>(cell)];
            c = static_cast<std::int16_t>(c + change);
        };
        add(first, 4 - (x0 & 3));
        add(first + 1, x0 & 3);
        add(last, (end & 3) - 4);
        add(last + 1, -(end & 3));
        mDirty[static_cast<std::size_t>(layer)] = true;
        mLow = std::min(mLow, first);
        mHigh = std::max(mHigh, last + 1);
    }

    void Emit(int pixelRow) {
        for (int l = 0; l < kLayers; ++l) {
            if (!mDirty[static_cast<std::size_t>(l)]) continue;
            mDirty[static_cast<std::size_t>(l)] = false;
            auto& cells = mCells[static_cast<std::size_t>(l)];
            // Starting at -1 makes level one less than the coverage, so bare stretches give no
            // run. A pixel covered in all four rows sums to 16 and gets level 15.
            int level = -1, start = 0;
            for (int j = mLow; j <= mHigh; ++j) {
                const int change = cells[static_cast<std::size_t>(j)];
                if (change == 0) continue;
                if (level >= 0) {
                    TMiniVecRun run;
                    run.startX = static_cast<std::int16_t>(start - kOrigin);
                    // The end column is exclusive: it is where the level changes.
                    run.endX = static_cast<std::int16_t>(j - kOrigin);
                    run.y = static_cast<std::int16_t>(pixelRow);
                    run.level = static_cast<std::uint8_t>(std::min(level, kMaxLevel));
                    run.layer = static_cast<std::uint8_t>(l);
                    mRuns.push_back(run);
                }
                start = j;
                level += change;
                // Cleared while reading, so the next pixel row starts from zero.
                cells[static_cast<std::size_t>(j)] = 0;
            }
        }
        // The layers share this range, so it is reset only after all of them are written.
        mLow = kCells + 1;
        mHigh = -1;
    }

    TReferenceGlyphSettings mS;
    int mXPhase, mYPhase;
    int mRowsNeeded, mRowOffset, mLowRow, mHighRow = -1;
    std::map<int, std::vector<TEdge>> mRows;  // by the row an edge starts in
    int mPathSlot = 2, mColorCount = 0, mFillBase = 0, mLeftFill = 0, mRightFill = 0;
    float mPointX = 0, mPointY = 0;
    int mCurrent = 0, mLayer = 0;
    std::array<std::vector<std::int16_t>, kLayers> mCells;
    std::array<bool, kLayers> mDirty{};
    int mLow = kCells + 1, mHigh = -1;
    std::vector<TMiniVecRun> mRuns;
    std::vector<int> mStates = std::vector<int>(256);  // by slot, for one row
};

}  // namespace

// Phases are in quarter pixels: xPhase moves crossings right, and yPhase 1 puts row 3 into pixel
// row 1. Each call needs a new TReference, since edges and colour counts are not reset.
std::vector<TMiniVecRun> ReferenceGlyphRuns(TMvecOutline outline, const TReferenceGlyphSettings& settings, int xPhase,
                                            int yPhase) {
    return TReference(settings, xPhase, yPhase).Run(outline);
}
