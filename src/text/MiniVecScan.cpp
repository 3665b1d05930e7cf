// Interpreting a glyph's outline into edges and scan-converting them, 4 sub-scanlines per
// pixel row and 4 quarter positions per pixel.

#include <algorithm>
#include <cmath>
#include <cstring>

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
// pinned first so the conversion stays defined; one that is no number (an edge between
// endless points) is pinned to the left.
int RoundCrossing(float x) {
    constexpr float kFar = 1.0e6f;
    if (!(x >= -kFar)) x = -kFar;
    if (x > kFar) x = kFar;
    // Half away from zero, as lround, without the library call: in double, x +- 0.5 is exact
    // for every float this far from zero, and truncation then rounds the way lround does.
    const double d = x;
    return static_cast<int>(d < 0 ? d - 0.5 : d + 0.5);
}

// Quarter pixels from the glyph's pixel position within which an edge's crossings stay well
// inside the coverage row (its ends are 6400 quarter pixels away either way).
constexpr float kInsideRow = 6000.0f;

// The floor of a row position that lies inside the row table, without the library call.
int FloorRow(float y) {
    const int truncated = static_cast<int>(y);
    return static_cast<float>(truncated) > y ? truncated - 1 : truncated;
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
    mTableTop = static_cast<float>(-mRowOffset);
    mTableBottom = static_cast<float>(mRowsNeeded - mRowOffset);
    mPointX = 0;
    mPointY = 0;
}

void TQmMiniVecDraw::RasteriseGlyph(const TMiniVecGlyphKey& key, TMvecOutline outline, int glyphY) {
    // A glyph's own first colour takes index 1, the text colour; it is put back afterwards so
    // the glyphs drawn after it keep the colour their text asked for.
    const auto fill4 = mRamps4[1];
    const auto fill32 = mRamps32[static_cast<std::size_t>(LayerOf(1))];
    if (const TMiniVecSpanCache::TGlyph* spans = mSpans.Find(key)) {
        // Drawn before at another vertical phase: of the outline only its colours are needed.
        mColorCount = 0;
        SetColor(0, TVec4(0, 0, 0, 0), 1);
        TMvecOutlineReader reader(outline);
        TMvecCommand c;
        while (spans->coloured && reader.Next(&c)) {
            if (c.code == kMvecDefineColor) DefineGlyphColour(c);
        }
        ReplaySpans(*spans, glyphY);
    } else {
        Sweep(key, outline, glyphY);
    }
    if (mColorCount > 0) {
        mRamps4[1] = fill4;
        mRamps32[static_cast<std::size_t>(LayerOf(1))] = fill32;
    }
}

void TQmMiniVecDraw::DefineGlyphColour(const TMvecCommand& c) {
    // Colours past the glyph range would take the strokes' indices.
    if (mColorCount < kLastFillColor) {
        ++mColorCount;
        SetColor(mColorCount, TVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1), 1);
    }
}

void TQmMiniVecDraw::Sweep(const TMiniVecGlyphKey& key, TMvecOutline outline, int glyphY) {
    mRowsNeeded = std::max(1, static_cast<int>(std::fabs(mScaleY) + 1)) * 1024;
    if (static_cast<int>(mRows.size()) < mRowsNeeded) {
        std::size_t capacity = mRows.size();
        while (capacity < static_cast<std::size_t>(mRowsNeeded)) capacity *= 2;
        mRows.assign(capacity, -1);
    }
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
                case kMvecDefineColor: DefineGlyphColour(c); break;
                case kMvecEnd: break;
            }
        }
        // Too many edges: the array has grown, so the glyph starts again from its first byte.
        if (mRestart) continue;
        // The end command, or a stream that stops early (cut short or an unknown byte): what
        // was read is drawn, and the glyph's cached runs always end.
        mSpans.Begin(mLowRow - mRowOffset);
        ScanConvert(glyphY);
        mSpans.End(key, mColorCount > 0);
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
        mActive.resize(capacity);
        mStarting.resize(capacity);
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
    // An end that is no number (strokes thick beyond any use at a vanishing scale) has no row.
    if (!(y0 <= y1)) return;
    // Rows beyond the table (a rotated or damaged glyph) are cut off rather than written past it.
    if (y1 < mTableTop || y0 >= mTableBottom) return;
    const bool cutAbove = y0 < mTableTop, cutBelow = y1 >= mTableBottom;
    const int firstRow = cutAbove ? 0 : FloorRow(y0) + mRowOffset;
    const int lastRow = cutBelow ? mRowsNeeded - 1 : FloorRow(y1) + mRowOffset;
    // An edge within one sub-scanline crosses none of the rows' sample lines.
    if (!cutAbove && !cutBelow && firstRow == lastRow) return;

    // The crossing at the row the edge starts in: extrapolated to that row's sample line, which
    // lies above the edge unless the edge was cut off above the table.
    const float dxdy = (x1 - x0) / (y1 - y0);
    float x = x0 + dxdy * (static_cast<float>(firstRow - mRowOffset) - y0) + static_cast<float>(mGlyphPhaseX);
    int row = firstRow;
    bool unwalked = !(static_cast<float>(firstRow - mRowOffset) > y0);
    // Edges at one x may be walked in any order where the runs they end are whole on the
    // coverage row; such an edge joins the rows where it is first walked. Further out, the
    // order in which runs are cut at the row's ends depends on where the edges stood in the
    // rows before, so the edge is filed where it starts, at its extrapolated crossing.
    if (unwalked && std::fabs(x0) <= kInsideRow && std::fabs(x1) <= kInsideRow) {
        if (row == lastRow) return;  // cut off below before it is walked
        x += dxdy;
        ++row;
        unwalked = false;
    }
    TEdge& e = mEdges[static_cast<std::size_t>(mEdgeCount)];
    e.active.x = x;
    e.active.dxdy = dxdy;
    e.active.lastRow = lastRow;
    e.active.fill = static_cast<std::uint8_t>(stroke ? (swapped ? 1 : 0) : fill);
    e.active.slot = static_cast<std::uint8_t>(slot);
    e.active.unwalked = unwalked;
    // Each row's list is kept by x, and among edges at one x the one added last comes first:
    // the order the rows take new edges in.
    int* link = &mRows[static_cast<std::size_t>(row)];
    while (*link >= 0 && mEdges[static_cast<std::size_t>(*link)].active.x < x) {
        link = &mEdges[static_cast<std::size_t>(*link)].nextInRow;
    }
    e.nextInRow = *link;
    *link = mEdgeCount++;
    mLowRow = std::min(mLowRow, row);
    mHighRow = std::max(mHighRow, lastRow);
}

void TQmMiniVecDraw::ScanConvert(int glyphY) {
    TActiveEdge* const active = mActive.data();
    TActiveEdge* const starting = mStarting.data();
    int count = 0;
    int pixelRow = (glyphY >> 2) + mPenY;
    for (int r = mLowRow; r <= mHighRow; ++r) {
        const int y = r - mRowOffset;
        pixelRow = ((y + glyphY) >> 2) + mPenY;

        // Edges past their last row leave; the others move on a row and are sorted again by
        // insertion, which keeps edges at one x in their order. They move little from row to
        // row, so hardly any has to move in the list.
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            TActiveEdge edge = active[i];
            if (r > edge.lastRow) continue;
            edge.x += edge.dxdy;
            edge.unwalked = 0;
            int at = kept++;
            for (; at > 0 && active[at - 1].x > edge.x; --at) active[at] = active[at - 1];
            active[at] = edge;
        }
        count = kept;
        // The edges starting in this row join it after those at their own x, in the order of
        // the row's list, merged in from the end.
        int joining = 0;
        for (int index = mRows[static_cast<std::size_t>(r)]; index >= 0;) {
            const TEdge& e = mEdges[static_cast<std::size_t>(index)];
            starting[joining++] = e.active;
            index = e.nextInRow;
        }
        mRows[static_cast<std::size_t>(r)] = -1;
        for (int from = count - 1, to = count + joining - 1; joining > 0; --to) {
            if (from >= 0 && active[from].x > starting[joining - 1].x) {
                active[to] = active[from--];
            } else {
                active[to] = starting[--joining];
                ++count;
            }
        }

        if (count > 0) WalkRow(count);
        mSpans.EndRow();
        if (((y + glyphY) & 3) == 3) EmitPixelRow(pixelRow, glyphY);
    }
    EmitPixelRow(pixelRow, glyphY);
}

void TQmMiniVecDraw::ReplaySpans(const TMiniVecSpanCache::TGlyph& glyph, int glyphY) {
    int pixelRow = (glyphY >> 2) + mPenY;
    for (int k = 0; k < glyph.rowCount; ++k) {
        const int y = glyph.firstRow + k;
        pixelRow = ((y + glyphY) >> 2) + mPenY;
        for (const TMiniVecSpanCache::TSpan *span = mSpans.RowBegin(glyph, k), *end = mSpans.RowEnd(glyph, k);
             span != end; ++span) {
            mCoverage.AddRun(span->Layer(), span->Start(), span->Last());
        }
        if (((y + glyphY) & 3) == 3) EmitPixelRow(pixelRow, glyphY);
    }
    EmitPixelRow(pixelRow, glyphY);
}

void TQmMiniVecDraw::WalkRow(int count) {
    // Slot k's state is held at k + 1, behind a state that is always 0: the colour in force is
    // the state at `top`, the highest slot whose state is not 0, or that 0 when there is none.
    std::uint8_t* const states = mSlotStates.data();
    if (mPathSlot < 4) {
        std::memset(states, 0, 5);
    } else {
        std::memset(states, 0, static_cast<std::size_t>(mPathSlot) + 2);
    }
    int top = 0;
    int winding[2] = {0, 0};
    // Kept out of the members while walking: every state written could alias them.
    int current = mCurrentIndex, layer = mLayer;
    int runStart = 0, runEnd = 0;
    // Every span goes to the coverage row and into the glyph's spans.
    const auto addRun = [this](int into, int x0, int x1) {
        mCoverage.AddRun(into, x0, x1);
        mSpans.Add(into, x0, x1);
    };
    for (const TActiveEdge *e = mActive.data(), *end = e + count; e != end; ++e) {
        if (e->unwalked) continue;
        const int u = states[top];
        const int crossing = RoundCrossing(e->x);
        if (u != 0) {
            if (u != current) {
                if (runStart != runEnd) addRun(layer, runStart, runEnd - 1);
                runStart = runEnd;
                current = u;
                layer = LayerOf(u);
            }
            runEnd = crossing;
        } else {
            if (runStart != runEnd) addRun(layer, runStart, runEnd - 1);
            runStart = runEnd = crossing;
        }
        const int slot = e->slot;
        const int at = slot + 1;
        std::uint8_t state;
        if (slot < 2) {
            winding[slot] += e->fill ? 1 : -1;
            state = static_cast<std::uint8_t>(winding[slot] != 0 ? 255 - slot : 0);
        } else {
            state = states[at] != 0 ? 0 : e->fill;
        }
        states[at] = state;
        if (state != 0) {
            top = std::max(top, at);
        } else if (at == top) {
            do --top;
            while (top > 0 && states[top] == 0);
        }
    }
    if (runStart != runEnd) addRun(layer, runStart, runEnd - 1);
    mCurrentIndex = current;
    mLayer = layer;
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
