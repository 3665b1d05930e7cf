#pragma once
// BilinearModulateSpan eight pixels at a time with AVX2, for spans whose texture coordinates
// stay within 32 bits from end to end (all but absurd ones). Only processors that have AVX2
// run it; its pixels equal the two-at-a-time loop's.

#include <cstdint>

namespace os::display {

struct TWideRun {
    const uint32_t* mWords = nullptr;
    int32_t mPitch = 0, mLastX = 0, mLastY = 0;  // texel row pitch in words, last column and row
    uint32_t* mDest = nullptr;
    int32_t mCount = 0;
    int64_t mU = 0, mV = 0, mDu = 0, mDv = 0;  // texel grid coordinates, 16.16, less the half texel
    int32_t mC[4] = {}, mDc[4] = {};           // colour channels, 8.16
    uint32_t mMask = 0xFFFFFFFFu;               // the target's store mask
    int32_t mAlphaRef = 0;                      // alpha test reference, 0 when not testing
    uint32_t mFactorAlpha = 0;                  // the texture factor's alpha, used when kAlphaFactor
};

// True when this processor runs the wide loop and it is enabled (the default).
bool WideSpansAvailable();

// Tests turn the wide loop off to check the narrow one, which processors without AVX2 run.
void SetWideSpansEnabled(bool enabled);

// Also true for the span and texture: every coordinate along the span, and every texel offset,
// fits the loop's 32-bit lanes, and the texture is at least two texels wide and high.
inline bool WideSpanFits(int64_t u, int64_t v, int64_t du, int64_t dv, int32_t count, int32_t width, int32_t height,
                         int32_t pitch) {
    constexpr int64_t kLow = INT32_MIN, kHigh = INT32_MAX;
    const int64_t uLast = u + du * (count - 1), vLast = v + dv * (count - 1);
    return u >= kLow && u <= kHigh && uLast >= kLow && uLast <= kHigh && v >= kLow && v <= kHigh &&
           vLast >= kLow && vLast <= kHigh && width >= 2 && height >= 2 && pitch >= width &&
           int64_t{height} * pitch <= kHigh;
}

template <bool kBlend, bool kAlphaFactor>
void BilinearModulateWide(const TWideRun& run);

}  // namespace os::display
