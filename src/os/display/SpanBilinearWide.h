#pragma once
// BilinearModulateSpan eight pixels at a time with AVX2, for spans whose texture coordinates
// stay within 32 bits from end to end (all but absurd ones), over many rows in one call. Only
// processors that have AVX2 run it; its pixels equal the narrow (SSE2) loop's.

#include "os/display/Raster.h"

#include <cstdint>

namespace os::display {

// What the rows drawn by one call share: the texture, each span's steps, the colour, the
// target's mask and the tests. Filled in whole by its makers; the fields have no defaults, so
// that filling one costs no clearing first.
struct TWideRun {
    const uint32_t* mWords;          // texels
    int64_t mDu, mDv, mDu2, mDv2;    // texture steps of a row's first span and of its second, 16.16
    int32_t mPitch, mLastX, mLastY;  // texel row pitch in words, last column and row
    int32_t mC[4], mDc[4];           // colour channels at a row's first pixel and their steps, 8.16;
                                     // a run with steps has one row only
    uint32_t mMask;                  // the target's store mask
    int32_t mAlphaRef;               // alpha test reference, 0 when not testing
    uint32_t mFactorAlpha;           // the texture factor's alpha, used when kAlphaFactor
};

// True when this processor runs the wide loop and it is enabled (the default).
bool WideSpansAvailable();

// Tests turn the wide loop off to check the narrow one, which processors without AVX2 run.
void SetWideSpansEnabled(bool enabled);

// Whether the wide loop takes a texture: at least two texels wide and high, every texel offset
// within its 32-bit lanes, rows and pitch within 16 bits (the loop multiplies them as such).
inline bool WideTextureFits(int32_t width, int32_t height, int32_t pitch) {
    return width >= 2 && height >= 2 && pitch >= width && pitch <= 32767 && height <= 32767 &&
           int64_t{height} * pitch <= INT32_MAX;
}

// Whether it takes a span of texel grid coordinates (less the half texel): every coordinate
// along it fits the loop's 32-bit lanes.
inline bool WideCoordinatesFit(int64_t u, int64_t v, int64_t du, int64_t dv, int32_t count) {
    constexpr int64_t kLow = INT32_MIN, kHigh = INT32_MAX;
    const int64_t uLast = u + du * (count - 1), vLast = v + dv * (count - 1);
    return u >= kLow && u <= kHigh && uLast >= kLow && uLast <= kHigh && v >= kLow && v <= kHigh && vLast >= kLow &&
           vLast <= kHigh;
}

// The texture must fit (WideTextureFits) and so must each span of the rows (WideCoordinatesFit).
template <TFastBlend kBlend, bool kAlphaFactor>
void BilinearModulateWide(const TWideRun& run, const TRowSpan* rows, int32_t count);

}  // namespace os::display
