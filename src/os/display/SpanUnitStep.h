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
// `ahead` is where the texels of the span after this one start, most often the texture's
// next row: they are fetched into the cache while these are drawn. Textures are padded to
// powers of two, so the rows of a large picture lie a page or more apart, and the
// processor's own fetching ahead stops at the end of a page: without this, drawing a large
// picture waits on memory at every row.
template <TFastBlend kBlend, bool kAlphaFactor>
void UnitStepRun(const TRasterState& state, const uint32_t* texels, const uint32_t* ahead, uint32_t* dest,
                 int32_t count, uint32_t diffuse);

}  // namespace os::display
