// Triangle set-up and scan conversion. Vertices snap to 1/16 pixel; a pixel is inside when
// its centre (whole coordinates) is inside all three edges, exactly, with integer edge
// functions. Centres on a left or top edge belong to the triangle, those on a right or
// bottom edge do not, so triangles sharing an edge cover each pixel once.

#include "os/display/FixedMath.h"
#include "os/display/Raster.h"

#include <algorithm>
#include <cmath>

namespace os::display {
namespace {

constexpr int64_t kSub = 16;                 // sub-pixel steps per pixel
constexpr float kCoordinateLimit = 1 << 20;  // far beyond any target; keeps edge products exact

bool Usable(const TRasterVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) < kCoordinateLimit &&
           std::fabs(v.y) < kCoordinateLimit;
}

struct TEdge {
    int64_t mDx, mDy, mX, mY;
    int64_t mBias;  // 0 on a top or left edge, else 1: centres exactly on it stay outside
};

TEdge MakeEdge(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    TEdge e{bx - ax, by - ay, ax, ay, 1};
    // With the vertices ordered clockwise on the screen (y down) the inside lies to the right:
    // an edge going up is a left edge; a horizontal edge going right is a top edge.
    if (e.mDy < 0 || (e.mDy == 0 && e.mDx > 0)) e.mBias = 0;
    return e;
}

// The bound an edge puts on the pixels of successive rows. Inside means
// dx (16 y - ay) - dy (16 x - ax) >= bias; for dy < 0 that is x >= ceil(N / D), for dy > 0
// x <= floor(M / E), with N, M changing by a fixed amount per row.
struct TEdgeWalker {
    bool mLower = true;
    int64_t mQuotient = 0, mRemainder = 0, mDivisor = 1, mStepQuotient = 0, mStepRemainder = 0;

    TEdgeWalker() = default;
    TEdgeWalker(const TEdge& e, int64_t py) {
        const int64_t A = -e.mDy;
        const int64_t K = e.mDx * (py - e.mY) + e.mDy * e.mX;
        const int64_t rowStep = e.mDx * kSub;  // K grows by this per row
        mLower = A > 0;
        mDivisor = kSub * (mLower ? A : -A);
        // Lower: N = bias - K = q D - r with 0 <= r < D. Upper: M = K - bias = q E + r.
        const int64_t value = mLower ? e.mBias - K : K - e.mBias;
        const int64_t step = mLower ? -rowStep : rowStep;
        if (mLower) {
            mQuotient = CeilDivide(value, mDivisor);
            mRemainder = mQuotient * mDivisor - value;
        } else {
            mQuotient = FloorDivide(value, mDivisor);
            mRemainder = value - mQuotient * mDivisor;
        }
        mStepQuotient = FloorDivide(step, mDivisor);
        mStepRemainder = step - mStepQuotient * mDivisor;
    }

    // Without branches: whether the remainder wraps follows the edge's slope row by row, which
    // no predictor guesses well.
    void Step() {
        mQuotient += mStepQuotient;
        if (mLower) {
            mRemainder -= mStepRemainder;
            const int64_t borrow = mRemainder >> 63;  // -1 when it went below zero
            mRemainder += mDivisor & borrow;
            mQuotient -= borrow;
        } else {
            mRemainder += mStepRemainder - mDivisor;
            const int64_t borrow = mRemainder >> 63;  // -1 when it had not reached the divisor
            mRemainder += mDivisor & borrow;
            mQuotient += 1 + borrow;
        }
    }
};

// An attribute as a plane over the screen: value(x, y) = base + dx (x - x0) + dy (y - y0).
struct TPlane {
    double mBase = 0, mDx = 0, mDy = 0;
    double At(double x, double y, double x0, double y0) const { return mBase + mDx * (x - x0) + mDy * (y - y0); }
};

TPlane MakePlane(double a0, double a1, double a2, double x10, double y10, double x20, double y20, double area) {
    TPlane p;
    p.mBase = a0;
    p.mDx = ((a1 - a0) * y20 - (a2 - a0) * y10) / area;
    p.mDy = ((a2 - a0) * x10 - (a1 - a0) * x20) / area;
    return p;
}

inline int64_t ToFixed(double v) { return RoundToInt(v); }

// One triangle's set-up and its rows: Setup works out everything that holds for the whole
// triangle, Extent and Span the span of each row in turn.
class TTriangleScan {
public:
    // False when the triangle draws nothing: unusable, degenerate, culled or outside the clip.
    bool Setup(const TRasterState& st, const TRasterTriangle& t);

    int64_t FirstRow() const { return mRowFirst; }
    int64_t LastRow() const { return mRowLast; }

    // The columns lo..hi of row y; false when the row is empty. Rows are asked for in order,
    // each once, from FirstRow() to LastRow().
    bool Extent(int64_t y, int64_t& lo, int64_t& hi);
    // The span of columns lo..hi of row y into `span`, which starts as a copy of Template().
    void Span(int64_t y, int64_t lo, int64_t hi, TSpan& span) const;
    // The texture coordinates a span starting at (x, y) starts with.
    void TextureAt(int64_t x, int64_t y, int64_t& u, int64_t& v) const;
    const TSpan& Template() const { return mTemplate; }
    uint8_t* Pixel(int64_t x, int64_t y) const { return mState->mTarget.Row(static_cast<int32_t>(y)) + x * mBytes; }

    // True when its spans suit a rows loop: linear filtering, one flat colour (Template().mC).
    bool SuitsRows() const;
    // Twice the mean column of the corners, in sub-pixel steps: which of two triangles lies left.
    int64_t CentreX() const { return mCentreX; }

    void Draw(TSpanFunction spans);

private:
    static constexpr int64_t kStartLimit = int64_t{1} << 46;  // texture coordinates at a span's start
    const TRasterState* mState = nullptr;
    int64_t mRowFirst = 0, mRowLast = -1, mCentreX = 0;
    uint32_t mBytes = 4;
    double mX0 = 0, mY0 = 0;
    TPlane mPu, mPv, mPc[4];
    int32_t mDc[4] = {};
    bool mConstantColour[4] = {};
    TSpan mTemplate;
    TEdge mEdges[3];
    TEdgeWalker mWalkers[3];
    int mWalkerCount = 0;
    const TEdge* mFlatEdges[3] = {};
    int mFlatCount = 0;
};

bool TTriangleScan::Setup(const TRasterState& st, const TRasterTriangle& t) {
    const TRasterVertex& a = *t.mA;
    const TRasterVertex& b = *t.mB;
    const TRasterVertex& c = *t.mC;
    if (!Usable(a) || !Usable(b) || !Usable(c)) return false;
    mState = &st;
    const TRasterVertex* v[3] = {&a, &b, &c};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = RoundToInt(double(v[i]->x) * kSub);
        Y[i] = RoundToInt(double(v[i]->y) * kSub);
    }
    int64_t cross = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (cross == 0) return false;
    if ((st.mCull == kCullClockwise && cross > 0) || (st.mCull == kCullCounterClockwise && cross < 0)) return false;
    if (cross < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        cross = -cross;
    }
    mCentreX = X[0] + X[1] + X[2];

    mRowFirst = std::max<int64_t>(CeilDivide(std::min({Y[0], Y[1], Y[2]}), kSub), st.mClipTop);
    mRowLast = std::min<int64_t>(FloorDivide(std::max({Y[0], Y[1], Y[2]}), kSub), st.mClipBottom - 1);
    if (mRowFirst > mRowLast || st.mClipLeft >= st.mClipRight) return false;
    mEdges[0] = MakeEdge(X[0], Y[0], X[1], Y[1]);
    mEdges[1] = MakeEdge(X[1], Y[1], X[2], Y[2]);
    mEdges[2] = MakeEdge(X[2], Y[2], X[0], Y[0]);

    // Attribute planes over the snapped positions.
    mX0 = X[0] / double(kSub), mY0 = Y[0] / double(kSub);
    const double x10 = (X[1] - X[0]) / double(kSub), y10 = (Y[1] - Y[0]) / double(kSub);
    const double x20 = (X[2] - X[0]) / double(kSub), y20 = (Y[2] - Y[0]) / double(kSub);
    const double area = cross / double(kSub * kSub);
    const bool textured = st.mSampler.mWords != nullptr;
    const double su = textured ? 65536.0 * st.mSampler.mWidth : 0.0;
    const double sv = textured ? 65536.0 * st.mSampler.mHeight : 0.0;
    mPu = MakePlane(v[0]->u * su, v[1]->u * su, v[2]->u * su, x10, y10, x20, y20, area);
    mPv = MakePlane(v[0]->v * sv, v[1]->v * sv, v[2]->v * sv, x10, y10, x20, y20, area);
    for (int i = 0; i < 4; ++i) {
        if (st.mGouraud)
            mPc[i] =
                MakePlane(v[0]->c[i] * 65536.0, v[1]->c[i] * 65536.0, v[2]->c[i] * 65536.0, x10, y10, x20, y20, area);
        else
            mPc[i].mBase = t.mFlat->c[i] * 65536.0;
    }
    const double texelsPerPixel =
        std::max({std::fabs(mPu.mDx), std::fabs(mPu.mDy), std::fabs(mPv.mDx), std::fabs(mPv.mDy)}) / 65536.0;
    mTemplate.mLinear = texelsPerPixel > 1.0 ? st.mSampler.mLinearMin : st.mSampler.mLinearMag;

    // Texture coordinates are bounded so that stepping along any span cannot overflow.
    constexpr int64_t kStepLimit = int64_t{1} << 40;
    mTemplate.mDu = std::clamp(ToFixed(mPu.mDx), -kStepLimit, kStepLimit);
    mTemplate.mDv = std::clamp(ToFixed(mPv.mDx), -kStepLimit, kStepLimit);
    for (int i = 0; i < 4; ++i)
        mDc[i] = static_cast<int32_t>(std::clamp<int64_t>(ToFixed(mPc[i].mDx), -(1 << 28), 1 << 28));
    mBytes = st.mTarget.mCodec->mBytes;
    // A channel with one value over the whole triangle needs no work per row.
    for (int i = 0; i < 4; ++i) {
        mConstantColour[i] = mPc[i].mDx == 0 && mPc[i].mDy == 0;
        if (mConstantColour[i]) {
            mTemplate.mC[i] = static_cast<int32_t>(std::clamp<int64_t>(ToFixed(mPc[i].mBase), 0, (255 << 16) | 0xFFFF));
            mTemplate.mDc[i] = 0;
        }
    }

    // Each sloped edge bounds the row's pixels from one side; its bound is walked from row to
    // row exactly, with a quotient and remainder, instead of dividing on every row.
    mWalkerCount = mFlatCount = 0;
    for (const TEdge& e : mEdges) {
        if (e.mDy == 0)
            mFlatEdges[mFlatCount++] = &e;
        else
            mWalkers[mWalkerCount++] = TEdgeWalker(e, mRowFirst * kSub);
    }
    return true;
}

bool TTriangleScan::SuitsRows() const {
    return mTemplate.mLinear && mConstantColour[0] && mConstantColour[1] && mConstantColour[2] && mConstantColour[3];
}

bool TTriangleScan::Extent(int64_t y, int64_t& lo, int64_t& hi) {
    const TRasterState& st = *mState;
    lo = st.mClipLeft, hi = st.mClipRight - 1;
    bool empty = false;
    for (int i = 0; i < mWalkerCount; ++i) {
        TEdgeWalker& w = mWalkers[i];
        if (w.mLower)
            lo = std::max(lo, w.mQuotient);
        else
            hi = std::min(hi, w.mQuotient);
        w.Step();
    }
    for (int i = 0; i < mFlatCount; ++i) {
        // A horizontal edge: inside on one side of its row only.
        const TEdge& e = *mFlatEdges[i];
        if (e.mDx * (y * kSub - e.mY) < e.mBias) empty = true;
    }
    return !empty && lo <= hi;
}

void TTriangleScan::TextureAt(int64_t x, int64_t y, int64_t& u, int64_t& v) const {
    const double fx = static_cast<double>(x), fy = static_cast<double>(y);
    u = std::clamp(ToFixed(mPu.At(fx, fy, mX0, mY0)), -kStartLimit, kStartLimit);
    v = std::clamp(ToFixed(mPv.At(fx, fy, mX0, mY0)), -kStartLimit, kStartLimit);
}

void TTriangleScan::Span(int64_t y, int64_t lo, int64_t hi, TSpan& span) const {
    AssertSpanInClip(*mState, y, lo, hi);
    const int32_t count = static_cast<int32_t>(hi - lo + 1);
    span.mDest = Pixel(lo, y);
    span.mCount = count;
    TextureAt(lo, y, span.mU, span.mV);
    const double fx = static_cast<double>(lo), fy = static_cast<double>(y);
    for (int i = 0; i < 4; ++i) {
        if (mConstantColour[i]) continue;
        // Keep the colour inside 0..255 at both ends; interpolation then stays inside too.
        constexpr int64_t kTop = (255 << 16) | 0xFFFF;
        int64_t first = ToFixed(mPc[i].At(fx, fy, mX0, mY0));
        int64_t last = first + int64_t{mDc[i]} * (count - 1);
        int32_t step = mDc[i];
        if (first < 0 || first > kTop || last < 0 || last > kTop) {
            first = std::clamp<int64_t>(first, 0, kTop);
            last = std::clamp<int64_t>(last, 0, kTop);
            step = count > 1 ? static_cast<int32_t>((last - first) / (count - 1)) : 0;
        }
        span.mC[i] = static_cast<int32_t>(first);
        span.mDc[i] = step;
    }
}

void TTriangleScan::Draw(TSpanFunction spans) {
    // Each row's span is worked out before the previous row's is drawn, so that the set-up's
    // chains of dependent arithmetic overlap with the drawing instead of waiting for it.
    // Two spans take turns, so that no span is copied.
    TSpan rows[2] = {mTemplate, mTemplate};
    int slot = 0;
    bool hasPending = false;
    for (int64_t y = mRowFirst; y <= mRowLast; ++y) {
        int64_t lo, hi;
        if (!Extent(y, lo, hi)) continue;
        Span(y, lo, hi, rows[slot]);
        if (hasPending) spans(*mState, rows[slot ^ 1]);
        slot ^= 1;
        hasPending = true;
    }
    if (hasPending) spans(*mState, rows[slot ^ 1]);
}

// Rows collected for a rows loop, handed over a batch at a time.
class TRowBatch {
public:
    TRowBatch(const TRasterState& st, TRowSpansFunction rows, const TSpan& first, const TSpan& second)
        : mState(st), mFunction(rows) {
        mHeader = {first.mDu, first.mDv, second.mDu, second.mDv, {first.mC[0], first.mC[1], first.mC[2], first.mC[3]},
                   mRows,     0};
    }
    TRowBatch(const TRowBatch&) = delete;
    TRowBatch& operator=(const TRowBatch&) = delete;
    ~TRowBatch() { Flush(); }

    const TRasterState& State() const { return mState; }

    TRowSpan& Add() {
        if (mHeader.mCount == kRows) Flush();
        return mRows[mHeader.mCount++];
    }

private:
    void Flush() {
        if (mHeader.mCount) mFunction(mState, mHeader);
        mHeader.mCount = 0;
    }

    static constexpr int kRows = 64;
    const TRasterState& mState;
    TRowSpansFunction mFunction;
    TRowSpans mHeader;
    TRowSpan mRows[kRows];
};

// A row of `scan` alone: a first span, or (second) a second span from pixel 0.
void AddAlone(TRowBatch& batch, const TTriangleScan& scan, bool second, int64_t y, int64_t lo, int64_t hi) {
    AssertSpanInClip(batch.State(), y, lo, hi);
    TRowSpan& row = batch.Add();
    row.mDest = scan.Pixel(lo, y);
    row.mCount = static_cast<int32_t>(hi - lo + 1);
    if (second) {
        row.mSplit = 0;
        row.mU = row.mV = 0;
        scan.TextureAt(lo, y, row.mU2, row.mV2);
    } else {
        row.mSplit = INT32_MAX;
        row.mU2 = row.mV2 = 0;
        scan.TextureAt(lo, y, row.mU, row.mV);
    }
}

void DrawTriangle(const TRasterState& st, TSpanFunction spans, TRowSpansFunction rows, TTriangleScan& scan) {
    if (!rows || !scan.SuitsRows()) return scan.Draw(spans);
    TRowBatch batch(st, rows, scan.Template(), scan.Template());
    for (int64_t y = scan.FirstRow(); y <= scan.LastRow(); ++y) {
        int64_t lo, hi;
        if (scan.Extent(y, lo, hi)) AddAlone(batch, scan, false, y, lo, hi);
    }
}

}  // namespace

void RasterTriangle(const TRasterState& st, TSpanFunction spans, TRowSpansFunction rows, const TRasterTriangle& t) {
    TTriangleScan scan;
    if (scan.Setup(st, t)) DrawTriangle(st, spans, rows, scan);
}

void RasterTriangle(const TRasterState& st, TSpanFunction spans, const TRasterVertex& a, const TRasterVertex& b,
                    const TRasterVertex& c, const TRasterVertex& flat) {
    RasterTriangle(st, spans, nullptr, {&a, &b, &c, &flat});
}

void RasterTrianglePair(const TRasterState& st, TSpanFunction spans, TRowSpansFunction rows,
                        const TRasterTriangle& first, const TRasterTriangle& second) {
    TTriangleScan scans[2];
    const bool drawn[2] = {scans[0].Setup(st, first), scans[1].Setup(st, second)};
    const auto sameColour = [&] {
        for (int i = 0; i < 4; ++i)
            if (scans[0].Template().mC[i] != scans[1].Template().mC[i]) return false;
        return true;
    };
    if (!drawn[0] || !drawn[1] || !rows || !scans[0].SuitsRows() || !scans[1].SuitsRows() || !sameColour()) {
        for (int i = 0; i < 2; ++i)
            if (drawn[i]) DrawTriangle(st, spans, rows, scans[i]);
        return;
    }
    // Row by row, each triangle's span before the other's: a pixel both cover is still drawn by
    // the first and then by the second. The triangle on the left gives a row's first span, so
    // that where the two meet their spans make one row.
    const int leftOne = scans[1].CentreX() < scans[0].CentreX() ? 1 : 0;
    const TTriangleScan& left = scans[leftOne];
    const TTriangleScan& right = scans[leftOne ^ 1];
    TRowBatch batch(st, rows, left.Template(), right.Template());
    const int64_t rowFirst = std::min(scans[0].FirstRow(), scans[1].FirstRow());
    const int64_t rowLast = std::max(scans[0].LastRow(), scans[1].LastRow());
    for (int64_t y = rowFirst; y <= rowLast; ++y) {
        bool has[2];
        int64_t lo[2] = {}, hi[2] = {};
        for (int i = 0; i < 2; ++i)
            has[i] = y >= scans[i].FirstRow() && y <= scans[i].LastRow() && scans[i].Extent(y, lo[i], hi[i]);
        const int l = leftOne, r = leftOne ^ 1;
        if (has[l] && has[r] && hi[l] + 1 == lo[r]) {
            AssertSpanInClip(st, y, lo[l], hi[r]);
            TRowSpan& row = batch.Add();
            row.mDest = left.Pixel(lo[l], y);
            row.mCount = static_cast<int32_t>(hi[r] - lo[l] + 1);
            row.mSplit = static_cast<int32_t>(hi[l] - lo[l] + 1);
            left.TextureAt(lo[l], y, row.mU, row.mV);
            right.TextureAt(lo[r], y, row.mU2, row.mV2);
            continue;
        }
        for (int i = 0; i < 2; ++i)
            if (has[i]) AddAlone(batch, scans[i], i != leftOne, y, lo[i], hi[i]);
    }
}

void TTriangleBatch::Add(const TRasterVertex& a, const TRasterVertex& b, const TRasterVertex& c, int flat) {
    TRasterVertex* held = mHeld[mCount];
    held[0] = a, held[1] = b, held[2] = c;
    mFlat[mCount] = flat;
    if (++mCount < 2) return;
    RasterTrianglePair(mState, mSpans, mRows, {&mHeld[0][0], &mHeld[0][1], &mHeld[0][2], &mHeld[0][mFlat[0]]},
                       {&mHeld[1][0], &mHeld[1][1], &mHeld[1][2], &mHeld[1][mFlat[1]]});
    mCount = 0;
}

void TTriangleBatch::Flush() {
    if (mCount == 1)
        RasterTriangle(mState, mSpans, mRows, {&mHeld[0][0], &mHeld[0][1], &mHeld[0][2], &mHeld[0][mFlat[0]]});
    mCount = 0;
}

}  // namespace os::display
