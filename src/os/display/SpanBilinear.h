#pragma once
// The loop that dominates 2D frames: a clamped, bilinear-filtered texture modulated by the
// diffuse colour (alpha from the texture factor when kAlphaFactor), optionally blended over
// the target by its alpha, into a 32-bit target. Its pixels equal GeneralSpan's.

#include "os/display/Raster.h"

namespace os::display {

template <bool kBlend, bool kAlphaFactor>
void BilinearModulateSpan(const TRasterState& state, const TSpan& span);

// One colour blended over `count` 32-bit pixels by its alpha, as BlendOver does it; `mask`
// is the target's store mask.
void BlendSolidSpan(uint32_t colour, uint32_t* dest, int32_t count, uint32_t mask);

}  // namespace os::display
