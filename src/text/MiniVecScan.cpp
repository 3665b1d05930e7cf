// Interpreting a glyph's outline into edges and scan-converting them, 4 sub-scanlines per
// pixel row and 4 quarter positions per pixel.

#include <algorithm>
#include <cmath>

#include "text/TQmMiniVecDraw.h"

namespace {

constexpr float kUnitsPerValue = 1.0f / 128.0f;
// Quarter pixels per font unit beyond which a glyph is not drawn: vertically its runs would no
// longer fit the run records and the row table would grow without bound; horizontally runs are
// cut at the coverage row's ends anyway, so only the arithmetic needs a bound (an underline is
// one unit wide, scaled to the run's whole width).
constexpr float kLargestScaleY = 128.0f;
constexpr float kLargestScaleX = 1.0e5f;
constexpr int kLastFillColor = 253;
// Pixels of stroke thickness beyond which nothing is drawn: the strokes would cover every row.
constexpr float kThickestStroke = 4096.0f;

bool Finite(float v) { return std::isfinite(v); }

// An edge's crossing, rounded half away from zero. Crossings far off the coverage row are
// pinned first so the conversion stays defined.
int RoundCrossing(float x) {
    constexpr float kFar = 1.0e6f;
    if (x < -kFar) x = -kFar;
    if (x > kFar) x = kFar;
    // Half away from zero, as lround, without the library call: in double, x +- 0.5 is exact
    // for every float this far from zero, and truncation then rounds the way lround does.
    const double d = x;
    return static_cast<int>(d < 0 ? d - 0.5 : d + 0.5);
}

}  // namespace

bool TQmMiniVecDraw::ScaleUsable() const {
    const bool finite = Finite(mScaleX) && Finite(mScaleY) && Finite(mCos) && Finite(mSin) && Finite(mThickness[0]) &&
                        Finite(mThickness[1]);
    return finite && mScaleX != 0 && mScaleY != 0 && std::fabs(mScaleX) <= kLargestScaleX &&
           std::fabs(mScaleY) <= kLargestScaleY && std::fabs(mThickness[0]) <= kThickestStroke &&
           std::fabs(mThickness[1]) <= kThickestStroke;
}

void TQmMiniVecDraw::ResetGlyphState() {
    mEdgeCount = 0;
    mRestart = false;
    mPathSlot = 2;
    mColorCount = 0;
    mFillBase = 0;
    SetColor(0, TVec4(0, 0, 0, 0), 1);
    mLeftFill = 0;
    mRightFill = 0;
    mLowRow = mRowsNeeded;
    mHighRow = -1;
    mRowOffset = mRowsNeeded / 2;
    mPointX = 0;
    mPointY = 0;
}

void TQmMiniVecDraw::RasteriseGlyph(TMvecOutline outline, int glyphY) {
    mRowsNeeded = std::max(1, static_cast<int>(std::fabs(mScaleY) + 1)) * 1024;
    if (static_cast<int>(mRows.size()) < mRowsNeeded) {
        std::size_t capacity = mRows.size();
        while (capacity < static_cast<std::size_t>(mRowsNeeded)) capacity *= 2;
        mRows.assign(capacity, -1);
    }
    // A glyph's own first colour takes index 1, the text colour; it is put back afterwards so
    // the glyphs drawn after it keep the colour their text asked for.
    const auto fill4 = mRamps4[1];
    const auto fill32 = mRamps32[static_cast<std::size_t>(LayerOf(1))];
    for (;;) {
        ResetGlyphState();
        TMvecOutlineReader reader(outline);
        TMvecCommand c;
        while (!mRestart && reader.Next(&c)) {
            const float x = c.x * kUnitsPerValue;
            const float y = c.y * kUnitsPerValue;
            switch (c.code) {
                case kMvecNewPath:
                    mPathSlot = std::min(mPathSlot + 1, 255);
                    mFillBase = mColorCount;
                    mLeftFill = mRightFill = 0;
                    break;
                case kMvecLeftFill: mLeftFill = c.fill ? std::min(mFillBase + c.fill, kLastFillColor) : 0; break;
                case kMvecRightFill: mRightFill = c.fill ? std::min(mFillBase + c.fill, kLastFillColor) : 0; break;
                case kMvecMoveTo:
                    mPointX = x;
                    mPointY = y;
                    break;
                case kMvecLineTo: AddSegment(mPointX, mPointY, x, y); break;
                case kMvecQuadTo: {
                    const float p0x = mPointX, p0y = mPointY;
                    const float cx = c.cx * kUnitsPerValue, cy = c.cy * kUnitsPerValue;
                    for (int k = 1; k <= 3; ++k) {
                        const float t = static_cast<float>(k) / 3.0f, s = 1 - t;
                        AddSegment(mPointX, mPointY, s * s * p0x + 2 * t * s * cx + t * t * x,
                                   s * s * p0y + 2 * t * s * cy + t * t * y);
                    }
                    break;
                }
                case kMvecDefineColor:
                    // Colours past the glyph range would take the strokes' indices.
                    if (mColorCount < kLastFillColor) {
                        ++mColorCount;
                        SetColor(mColorCount, TVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1), 1);
                    }
                    break;
                case kMvecEnd: break;
            }
        }
        // Too many edges: the array has grown, so the glyph starts again from its first byte.
        if (mRestart) continue;
        // The end command, or a stream that stops early (cut short or an unknown byte): what
        // was read is drawn, and the glyph's cached runs always end.
        ScanConvert(glyphY);
        if (mColorCount > 0) {
            mRamps4[1] = fill4;
            mRamps32[static_cast<std::size_t>(LayerOf(1))] = fill32;
        }
        return;
    }
}

void TQmMiniVecDraw::AddSegment(float x0, float y0, float x1, float y1) {
    for (int i = 0; i < 2 && mThickness[static_cast<std::size_t>(i)] != 0; ++i) AddStroke(x0, y0, x1, y1, i);
    AddEdge(x0, y0, x1, y1, mLeftFill ? mLeftFill : mRightFill, mPathSlot, false);
    mPointX = x1;
    mPointY = y1;
}

// The segment widened by the thickness on each side, with pointed ends reaching as far beyond
// its end points. A segment of no length has no direction and adds nothing.
void TQmMiniVecDraw::AddStroke(float x0, float y0, float x1, float y1, int slot) {
    const float d = std::hypot(x1 - x0, y1 - y0);
    if (!(d > 0)) return;
    const float t = mThickness[static_cast<std::size_t>(slot)] * 4;
    const float u = t / mScaleX * (x1 - x0) / d;
    const float v = t / mScaleY * (y1 - y0) / d;
    const float px[6] = {x0 + v, x0 - u, x0 - v, x1 - v, x1 + u, x1 + v};
    const float py[6] = {y0 - u, y0 - v, y0 + u, y1 + u, y1 + v, y1 - u};
    for (int k = 0; k < 6; ++k) {
        const int n = (k + 1) % 6;
        AddEdge(px[k], py[k], px[n], py[n], 1, slot, true);
    }
}

void TQmMiniVecDraw::AddEdge(float x0, float y0, float x1, float y1, int fill, int slot, bool stroke) {
    if (mRestart) return;
    if (mEdgeCount == static_cast<int>(mEdges.size())) {
        std::size_t capacity = mEdges.size();
        while (capacity <= static_cast<std::size_t>(mEdgeCount)) capacity *= 2;
        mEdges.assign(capacity, TEdge{});
        std::fill(mRows.begin(), mRows.end(), -1);
        mRestart = true;
        return;
    }
    if (mItalic) {
        x0 -= y0 / 3;
        x1 -= y1 / 3;
    }
    x0 *= mScaleX;
    x1 *= mScaleX;
    y0 *= mScaleY;
    y1 *= mScaleY;
    if (mSin != 0) {
        const float rx0 = x0 * mCos - y0 * mSin, ry0 = x0 * mSin + y0 * mCos;
        const float rx1 = x1 * mCos - y1 * mSin, ry1 = x1 * mSin + y1 * mCos;
        x0 = rx0, y0 = ry0, x1 = rx1, y1 = ry1;
    }
    const bool swapped = y0 > y1;
    if (swapped) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const float startRow = std::floor(y0), endRow = std::floor(y1);
    if (!(startRow != endRow)) return;
    // Rows beyond the table (a rotated or damaged glyph) are cut off rather than written past it.
    const float first = startRow + static_cast<float>(mRowOffset);
    const float last = endRow + static_cast<float>(mRowOffset);
    if (last < 0 || first >= static_cast<float>(mRowsNeeded)) return;
    const int firstRow = first < 0 ? 0 : static_cast<int>(first);
    const int lastRow = last >= static_cast<float>(mRowsNeeded) ? mRowsNeeded - 1 : static_cast<int>(last);

    TEdge& e = mEdges[static_cast<std::size_t>(mEdgeCount)];
    e.x0 = x0;
    e.y0 = y0;
    e.x1 = x1;
    e.y1 = y1;
    e.fill = static_cast<std::uint8_t>(stroke ? (swapped ? 1 : 0) : fill);
    e.slot = static_cast<std::uint8_t>(slot);
    e.nextInRow = mRows[static_cast<std::size_t>(firstRow)];
    mRows[static_cast<std::size_t>(firstRow)] = mEdgeCount++;
    mLowRow = std::min(mLowRow, firstRow);
    mHighRow = std::max(mHighRow, lastRow);
}

void TQmMiniVecDraw::ScanConvert(int glyphY) {
    mActive.clear();
    int pixelRow = (glyphY >> 2) + mPenY;
    for (int r = mLowRow; r <= mHighRow; ++r) {
        const int y = r - mRowOffset;
        const float fy = static_cast<float>(y);
        pixelRow = ((y + glyphY) >> 2) + mPenY;

        std::size_t kept = 0;
        for (const TActiveEdge& a : mActive) {
            if (fy > a.y1) continue;
            TActiveEdge& moved = mActive[kept++];
            moved = a;
            moved.x += moved.dxdy;
        }
        mActive.resize(kept);
        // Edges move little between sub-scanlines, so the list is nearly sorted.
        for (std::size_t i = 1; i < mActive.size(); ++i) {
            const TActiveEdge edge = mActive[i];
            std::size_t j = i;
            while (j > 0 && mActive[j - 1].x > edge.x) {
                mActive[j] = mActive[j - 1];
                --j;
            }
            mActive[j] = edge;
        }
        for (int index = mRows[static_cast<std::size_t>(r)]; index >= 0;) {
            const TEdge& e = mEdges[static_cast<std::size_t>(index)];
            TActiveEdge edge;
            edge.dxdy = (e.x1 - e.x0) / (e.y1 - e.y0);
            edge.x = e.x0 + edge.dxdy * (fy - e.y0) + static_cast<float>(mGlyphPhaseX);
            edge.y0 = e.y0;
            edge.y1 = e.y1;
            edge.fill = e.fill;
            edge.slot = e.slot;
            auto at = std::upper_bound(mActive.begin(), mActive.end(), edge.x,
                                       [](float x, const TActiveEdge& other) { return x < other.x; });
            mActive.insert(at, edge);
            index = e.nextInRow;
        }
        mRows[static_cast<std::size_t>(r)] = -1;

        WalkRow(y);
        if (((y + glyphY) & 3) == 3) EmitPixelRow(pixelRow, glyphY);
    }
    EmitPixelRow(pixelRow, glyphY);
}

void TQmMiniVecDraw::WalkRow(int y) {
    const float fy = static_cast<float>(y);
    std::fill(mSlotState.begin(), mSlotState.begin() + mPathSlot + 1, 0);
    mWinding = {0, 0};
    int runStart = 0, runEnd = 0;
    for (const TActiveEdge& e : mActive) {
        if (fy <= e.y0) continue;
        int u = 0;
        for (int k = mPathSlot; k >= 0; --k) {
            if (mSlotState[static_cast<std::size_t>(k)] != 0) {
                u = mSlotState[static_cast<std::size_t>(k)];
                break;
            }
        }
        const int crossing = RoundCrossing(e.x);
        if (u != 0) {
            if (u != mCurrentIndex) {
                if (runStart != runEnd) mCoverage.AddRun(mLayer, runStart, runEnd - 1);
                runStart = runEnd;
                mCurrentIndex = u;
                mLayer = LayerOf(u);
            }
            runEnd = crossing;
        } else {
            if (runStart != runEnd) mCoverage.AddRun(mLayer, runStart, runEnd - 1);
            runStart = runEnd = crossing;
        }
        std::uint8_t& state = mSlotState[e.slot];
        if (e.slot < 2) {
            int& winding = mWinding[e.slot];
            winding += e.fill ? 1 : -1;
            state = static_cast<std::uint8_t>(winding != 0 ? 255 - e.slot : 0);
        } else {
            state = state != 0 ? 0 : e.fill;
        }
    }
    if (runStart != runEnd) mCoverage.AddRun(mLayer, runStart, runEnd - 1);
}

void TQmMiniVecDraw::EmitPixelRow(int pixelRow, int glyphY) {
    const int relativeRow = pixelRow - mPenY - (glyphY >> 2);
    mCoverage.EmitRow([&](int start, int end, int level, int layer) {
        OutputRun(start, end, pixelRow, mRamps32[static_cast<std::size_t>(layer)][static_cast<std::size_t>(level)]);
        TMiniVecRun run;
        run.startX = static_cast<std::int16_t>(start - TMiniVecCoverage::kOrigin);
        run.endX = static_cast<std::int16_t>(end - TMiniVecCoverage::kOrigin);
        run.y = static_cast<std::int16_t>(relativeRow);
        run.level = static_cast<std::uint8_t>(level);
        run.layer = static_cast<std::uint8_t>(layer);
        mCache.Record(run);
    });
}
