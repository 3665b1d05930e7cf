#pragma once
// The loop that dominates 2D frames: a clamped, bilinear-filtered texture modulated by the
// diffuse colour (alpha from the texture factor when kAlphaFactor), stored, blended over the
// target or added to it by its alpha (kBlend), into a 32-bit target. Its pixels equal
// GeneralSpan's.

#include "os/display/Raster.h"
#include "os/display/SpanBilinearWide.h"

namespace os::display {

template <TFastBlend kBlend, bool kAlphaFactor>
void BilinearModulateSpan(const TRasterState& state, const TSpan& span);

// Rows through the wide loop, with the pixels of BilinearModulateSpan on each of their spans.
// False, drawing nothing, when the wide loop does not run here or cannot take the texture.
template <TFastBlend kBlend, bool kAlphaFactor>
bool BilinearModulateRows(const TRasterState& state, const TRowSpans& rows);

// The wide loop's view of a span, as a run of one row; false when the wide loop does not run
// here or cannot take it.
bool WideRunFor(const TRasterState& state, const TSpan& span, TWideRun& run, TRowSpan& row);

// One colour blended over `count` 32-bit pixels by its alpha, as BlendOver does it; `mask`
// is the target's store mask.
void BlendSolidSpan(uint32_t colour, uint32_t* dest, int32_t count, uint32_t mask);
// The same colour added by its alpha, as BlendAdd does it.
void AddSolidSpan(uint32_t colour, uint32_t* dest, int32_t count, uint32_t mask);

}  // namespace os::display
