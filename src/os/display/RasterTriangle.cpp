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

constexpr int64_t kSub = 16;            // sub-pixel steps per pixel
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

}  // namespace

void RasterTriangle(const TRasterState& st, TSpanFunction spans, const TRasterVertex& a, const TRasterVertex& b,
                    const TRasterVertex& c, const TRasterVertex& flat) {
    if (!Usable(a) || !Usable(b) || !Usable(c)) return;
    const TRasterVertex* v[3] = {&a, &b, &c};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = RoundToInt(double(v[i]->x) * kSub);
        Y[i] = RoundToInt(double(v[i]->y) * kSub);
    }
    int64_t cross = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (cross == 0) return;
    if ((st.mCull == kCullClockwise && cross > 0) || (st.mCull == kCullCounterClockwise && cross < 0)) return;
    if (cross < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        cross = -cross;
    }

    const int64_t rowFirst = std::max<int64_t>(CeilDivide(std::min({Y[0], Y[1], Y[2]}), kSub), st.mClipTop);
    const int64_t rowLast = std::min<int64_t>(FloorDivide(std::max({Y[0], Y[1], Y[2]}), kSub), st.mClipBottom - 1);
    if (rowFirst > rowLast || st.mClipLeft >= st.mClipRight) return;
    const TEdge edges[3] = {MakeEdge(X[0], Y[0], X[1], Y[1]), MakeEdge(X[1], Y[1], X[2], Y[2]),
                            MakeEdge(X[2], Y[2], X[0], Y[0])};

    // Attribute planes over the snapped positions.
    const double x0 = X[0] / double(kSub), y0 = Y[0] / double(kSub);
    const double x10 = (X[1] - X[0]) / double(kSub), y10 = (Y[1] - Y[0]) / double(kSub);
    const double x20 = (X[2] - X[0]) / double(kSub), y20 = (Y[2] - Y[0]) / double(kSub);
    const double area = cross / double(kSub * kSub);
    const bool textured = st.mSampler.mWords != nullptr;
    const double su = textured ? 65536.0 * st.mSampler.mWidth : 0.0;
    const double sv = textured ? 65536.0 * st.mSampler.mHeight : 0.0;
    const TPlane pu = MakePlane(v[0]->u * su, v[1]->u * su, v[2]->u * su, x10, y10, x20, y20, area);
    const TPlane pv = MakePlane(v[0]->v * sv, v[1]->v * sv, v[2]->v * sv, x10, y10, x20, y20, area);
    TPlane pc[4];
    for (int i = 0; i < 4; ++i) {
        if (st.mGouraud)
            pc[i] = MakePlane(v[0]->c[i] * 65536.0, v[1]->c[i] * 65536.0, v[2]->c[i] * 65536.0, x10, y10, x20, y20,
                              area);
        else
            pc[i].mBase = flat.c[i] * 65536.0;
    }
    const double texelsPerPixel =
        std::max({std::fabs(pu.mDx), std::fabs(pu.mDy), std::fabs(pv.mDx), std::fabs(pv.mDy)}) / 65536.0;
    const bool linear = texelsPerPixel > 1.0 ? st.mSampler.mLinearMin : st.mSampler.mLinearMag;

    TSpan span;
    span.mLinear = linear;
    // Texture coordinates are bounded so that stepping along any span cannot overflow.
    constexpr int64_t kStartLimit = int64_t{1} << 46, kStepLimit = int64_t{1} << 40;
    span.mDu = std::clamp(ToFixed(pu.mDx), -kStepLimit, kStepLimit);
    span.mDv = std::clamp(ToFixed(pv.mDx), -kStepLimit, kStepLimit);
    int32_t dc[4];
    for (int i = 0; i < 4; ++i) dc[i] = static_cast<int32_t>(std::clamp<int64_t>(ToFixed(pc[i].mDx), -(1 << 28), 1 << 28));
    const uint32_t bytes = st.mTarget.mCodec->mBytes;
    // A channel with one value over the whole triangle needs no work per row.
    bool constantColour[4];
    for (int i = 0; i < 4; ++i) {
        constantColour[i] = pc[i].mDx == 0 && pc[i].mDy == 0;
        if (constantColour[i]) {
            span.mC[i] = static_cast<int32_t>(std::clamp<int64_t>(ToFixed(pc[i].mBase), 0, (255 << 16) | 0xFFFF));
            span.mDc[i] = 0;
        }
    }

    // Each sloped edge bounds the row's pixels from one side; its bound is walked from row to
    // row exactly, with a quotient and remainder, instead of dividing on every row.
    TEdgeWalker walkers[3];
    int walkerCount = 0;
    const TEdge* flatEdges[3];
    int flatCount = 0;
    for (const TEdge& e : edges) {
        if (e.mDy == 0)
            flatEdges[flatCount++] = &e;
        else
            walkers[walkerCount++] = TEdgeWalker(e, rowFirst * kSub);
    }
    // Each row's span is worked out before the previous row's is drawn, so that the set-up's
    // chains of dependent arithmetic overlap with the drawing instead of waiting for it.
    // Two spans take turns, so that no span is copied.
    TSpan rows[2] = {span, span};
    int slot = 0;
    bool hasPending = false;
    for (int64_t y = rowFirst; y <= rowLast; ++y) {
        int64_t lo = st.mClipLeft, hi = st.mClipRight - 1;
        bool empty = false;
        for (int i = 0; i < walkerCount; ++i) {
            TEdgeWalker& w = walkers[i];
            if (w.mLower)
                lo = std::max(lo, w.mQuotient);
            else
                hi = std::min(hi, w.mQuotient);
            w.Step();
        }
        for (int i = 0; i < flatCount; ++i) {
            // A horizontal edge: inside on one side of its row only.
            const TEdge& e = *flatEdges[i];
            if (e.mDx * (y * kSub - e.mY) < e.mBias) empty = true;
        }
        if (empty || lo > hi) continue;
        const int32_t count = static_cast<int32_t>(hi - lo + 1);
        const double fx = static_cast<double>(lo), fy = static_cast<double>(y);
        TSpan& next = rows[slot];
        next.mDest = st.mTarget.Row(static_cast<int32_t>(y)) + lo * bytes;
        next.mCount = count;
        next.mU = std::clamp(ToFixed(pu.At(fx, fy, x0, y0)), -kStartLimit, kStartLimit);
        next.mV = std::clamp(ToFixed(pv.At(fx, fy, x0, y0)), -kStartLimit, kStartLimit);
        for (int i = 0; i < 4; ++i) {
            if (constantColour[i]) continue;
            // Keep the colour inside 0..255 at both ends; interpolation then stays inside too.
            constexpr int64_t kTop = (255 << 16) | 0xFFFF;
            int64_t first = ToFixed(pc[i].At(fx, fy, x0, y0));
            int64_t last = first + int64_t{dc[i]} * (count - 1);
            int32_t step = dc[i];
            if (first < 0 || first > kTop || last < 0 || last > kTop) {
                first = std::clamp<int64_t>(first, 0, kTop);
                last = std::clamp<int64_t>(last, 0, kTop);
                step = count > 1 ? static_cast<int32_t>((last - first) / (count - 1)) : 0;
            }
            next.mC[i] = static_cast<int32_t>(first);
            next.mDc[i] = step;
        }
        if (hasPending) spans(st, rows[slot ^ 1]);
        slot ^= 1;
        hasPending = true;
    }
    if (hasPending) spans(st, rows[slot ^ 1]);
}

}  // namespace os::display
