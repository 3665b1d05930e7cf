#pragma once
// The loop that dominates 2D frames: a clamped, bilinear-filtered texture modulated by the
// diffuse colour (alpha from the texture factor when kAlphaFactor), optionally blended over
// the target by its alpha, into a 32-bit target. Its pixels equal GeneralSpan's.

#include "os/display/Raster.h"

namespace os::display {

template <bool kBlend, bool kAlphaFactor>
void BilinearModulateSpan(const TRasterState& state, const TSpan& span);

}  // namespace os::display
