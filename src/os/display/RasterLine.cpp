// Lines and points. A line lights, along its major axis, the pixel centres c with
// min <= c < max of its two end coordinates, so joined segments of a strip never light a
// pixel twice; on the minor axis it takes the row (or column) nearest to the exact line,
// halves going down (right). A point lights the pixel whose centre is nearest, halves
// going down and right.

#include "os/display/FixedMath.h"
#include "os/display/Raster.h"

#include <algorithm>
#include <cmath>

namespace os::display {
namespace {

constexpr float kCoordinateLimit = 1 << 22;

bool Usable(const TRasterVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) < kCoordinateLimit &&
           std::fabs(v.y) < kCoordinateLimit;
}

// `count` pixels from (x, y) rightwards, all of one colour and texture coordinate.
void Shade(const TRasterState& st, TSpanFunction spans, int64_t x, int64_t y, int64_t count, const float colour[4],
           float u, float v) {
    if (x < st.mClipLeft || x + count > st.mClipRight || y < st.mClipTop || y >= st.mClipBottom) return;
    TSpan span;
    span.mDest = st.mTarget.Row(static_cast<int32_t>(y)) + x * st.mTarget.mCodec->mBytes;
    span.mCount = static_cast<int32_t>(count);
    span.mLinear = st.mSampler.mLinearMag;
    if (st.mSampler.mWords) {
        span.mU = RoundToInt(double(u) * st.mSampler.mWidth * 65536.0);
        span.mV = RoundToInt(double(v) * st.mSampler.mHeight * 65536.0);
    }
    for (int i = 0; i < 4; ++i)
        span.mC[i] = static_cast<int32_t>(std::clamp<int64_t>(RoundToInt(colour[i] * 65536.0), 0, 255 << 16));
    spans(st, span);
}

// Whether every pixel of the line from a to b gets the same colour and texture coordinate:
// each attribute is a + t (b - a), which is a itself for every t when b equals a.
bool AttributesConstant(const TRasterState& st, const TRasterVertex& a, const TRasterVertex& b) {
    for (int i = 0; i < 4 && st.mGouraud; ++i)
        if (!(a.c[i] == b.c[i])) return false;
    return a.u == b.u && a.v == b.v;
}

}  // namespace

void RasterLine(const TRasterState& st, TSpanFunction spans, const TRasterVertex& a, const TRasterVertex& b,
                const TRasterVertex& flat) {
    if (!Usable(a) || !Usable(b)) return;
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const double major0 = xMajor ? a.x : a.y, major1 = xMajor ? b.x : b.y;
    const double length = major1 - major0;
    if (length == 0) return;
    int64_t first = static_cast<int64_t>(std::ceil(std::min(major0, major1)));
    int64_t last = static_cast<int64_t>(std::ceil(std::max(major0, major1))) - 1;
    // Only the part over the clip rectangle is walked.
    first = std::max<int64_t>(first, xMajor ? st.mClipLeft : st.mClipTop);
    last = std::min<int64_t>(last, (xMajor ? st.mClipRight : st.mClipBottom) - 1);
    // The pixel at major coordinate m, and for a run the `count` after it along the row.
    auto shadeAt = [&](int64_t m, int64_t count) {
        const double t = (m - major0) / length;
        const double minor = xMajor ? a.y + t * dy : a.x + t * dx;
        const int64_t n = static_cast<int64_t>(std::floor(minor + 0.5));
        float colour[4];
        for (int i = 0; i < 4; ++i)
            colour[i] = st.mGouraud ? static_cast<float>(a.c[i] + t * (b.c[i] - a.c[i])) : flat.c[i];
        const float u = static_cast<float>(a.u + t * (b.u - a.u));
        const float v = static_cast<float>(a.v + t * (b.v - a.v));
        if (xMajor)
            Shade(st, spans, m, n, count, colour, u, v);
        else
            Shade(st, spans, n, m, count, colour, u, v);
    };
    // A horizontal line of one colour (a run of text) is one span: its pixels are what they
    // would be one by one, and the loops take a run at once.
    if (dy == 0 && first < last && AttributesConstant(st, a, b)) return shadeAt(first, last - first + 1);
    for (int64_t m = first; m <= last; ++m) shadeAt(m, 1);
}

void RasterPoint(const TRasterState& st, TSpanFunction spans, const TRasterVertex& a) {
    if (!Usable(a)) return;
    Shade(st, spans, static_cast<int64_t>(std::floor(a.x + 0.5)), static_cast<int64_t>(std::floor(a.y + 0.5)), 1, a.c,
          a.u, a.v);
}

}  // namespace os::display
