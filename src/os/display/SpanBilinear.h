#pragma once
// The loop that dominates 2D frames: a clamped, bilinear-filtered texture modulated by the
// diffuse colour (alpha from the texture factor when kAlphaFactor), optionally blended over
// the target by its alpha, into a 32-bit target. Its pixels equal GeneralSpan's.

#include "os/display/Raster.h"
#include "os/display/SpanBilinearWide.h"

namespace os::display {

template <bool kBlend, bool kAlphaFactor>
void BilinearModulateSpan(const TRasterState& state, const TSpan& span);

// Two meeting spans of one flat colour in one pass of the wide loop, with the pixels of
// BilinearModulateSpan on each. False, drawing nothing, when the wide loop cannot take them.
template <bool kBlend, bool kAlphaFactor>
bool BilinearModulatePair(const TRasterState& state, const TSpan& left, const TSpan& right);

// The wide loop's view of a span, or of two meeting spans (`second` follows `first`); false
// when the wide loop does not run here or cannot take them.
bool WideRunFor(const TRasterState& state, const TSpan& first, const TSpan* second, TWideRun& run);

// One colour blended over `count` 32-bit pixels by its alpha, as BlendOver does it; `mask`
// is the target's store mask.
void BlendSolidSpan(uint32_t colour, uint32_t* dest, int32_t count, uint32_t mask);

}  // namespace os::display
