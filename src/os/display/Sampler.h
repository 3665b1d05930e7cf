#pragma once
// Texel fetch with clamp, wrap and mirror addressing, point and bilinear filtering.
// Coordinates are texels in 16.16 fixed point; texel i covers [i, i + 1).

#include "os/display/ColorMath.h"
#include "os/display/Raster.h"

#include <algorithm>
#include <cstdint>

namespace os::display {

inline int32_t AddressTexel(int64_t i, int32_t size, uint32_t mode) {
    switch (mode) {
        case kAddressWrap: {
            int64_t m = i % size;
            return static_cast<int32_t>(m < 0 ? m + size : m);
        }
        case kAddressMirror: {
            const int64_t period = 2 * static_cast<int64_t>(size);
            int64_t m = i % period;
            if (m < 0) m += period;
            return static_cast<int32_t>(m < size ? m : period - 1 - m);
        }
        default: return static_cast<int32_t>(std::clamp<int64_t>(i, 0, size - 1));
    }
}

inline uint32_t FetchTexel(const TSampler& s, int64_t x, int64_t y) {
    const int32_t tx = AddressTexel(x, s.mWidth, s.mAddressU);
    const int32_t ty = AddressTexel(y, s.mHeight, s.mAddressV);
    return s.mWords[static_cast<ptrdiff_t>(ty) * s.mPitchWords + tx];
}

inline uint32_t SamplePoint(const TSampler& s, int64_t u, int64_t v) { return FetchTexel(s, u >> 16, v >> 16); }

// Bilinear between the four texel centres around the point; weights have 8 bits.
inline uint32_t SampleLinear(const TSampler& s, int64_t u, int64_t v) {
    const int64_t su = u - 32768, sv = v - 32768;
    const int64_t x0 = su >> 16, y0 = sv >> 16;
    const uint32_t fu = static_cast<uint32_t>(su >> 8) & 0xFF, fv = static_cast<uint32_t>(sv >> 8) & 0xFF;
    const uint32_t top = Lerp256(FetchTexel(s, x0, y0), FetchTexel(s, x0 + 1, y0), fu);
    const uint32_t bottom = Lerp256(FetchTexel(s, x0, y0 + 1), FetchTexel(s, x0 + 1, y0 + 1), fu);
    return Lerp256(top, bottom, fv);
}

inline uint32_t Sample(const TSampler& s, int64_t u, int64_t v, bool linear) {
    if (!s.mWords) return 0xFFFFFFFFu;
    return linear ? SampleLinear(s, u, v) : SamplePoint(s, u, v);
}

}  // namespace os::display
