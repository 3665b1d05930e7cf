#pragma once
// A texture drawn at one texel per pixel, each pixel on a texel centre (a background or a
// picture at its own size): no filtering, four pixels at a time. Runs of opaque texels drawn
// over the target are copies and runs of transparent ones are skipped, so the large pictures
// of a screen cost little more than copying them. Its pixels equal GeneralSpan's.

#include "os/display/Raster.h"

#include <cstdint>

namespace os::display {

// `count` texels from `texels` modulated by the flat `diffuse` colour (alpha from the texture
// factor when kAlphaFactor), alpha-tested and combined with the 32-bit pixels at `dest`.
template <TFastBlend kBlend, bool kAlphaFactor>
void UnitStepRun(const TRasterState& state, const uint32_t* texels, uint32_t* dest, int32_t count, uint32_t diffuse);

}  // namespace os::display
