#pragma once
// Mipmap levels for the rasteriser: which level (or pair of levels) each triangle samples.
// 2D drawing maps textures affinely, so a triangle has one rate of texels per pixel over its
// whole area and one choice serves all of its pixels.

#include "os/display/DisplayShared.h"
#include "os/display/Raster.h"

#include <cstdint>
#include <array>

namespace os::display {

struct TMipChoice {
    int32_t mLevel = 0;
    uint32_t mBlend = 0;  // weight of the next smaller level, 0..255 (linear mip filter only)
    bool operator==(const TMipChoice&) const = default;
};

// The level for a triangle whose texture, at its largest level, is width x height texels and
// has `levelCount` levels: by the texels per pixel along the screen's faster axis, the nearest
// level for the point mip filter, the two around it for the linear one.
TMipChoice ChooseMipLevel(const TRasterVertex& a, const TRasterVertex& b, const TRasterVertex& c, int32_t width,
                          int32_t height, int32_t levelCount, bool linear);

class TMipLevels {
public:
    // The levels of `texture` as sampled, largest first: only the first unless the mip
    // filter (kFilterNone, kFilterPoint, kFilterLinear) asks for the others.
    void Collect(TSurface& texture, uint32_t mipFilter);
    const TSurfaceAccess::TTexels& Level(int32_t i) const { return mLevels[static_cast<size_t>(i)]; }
    bool Active() const { return mCount > 1; }
    // Points the state's samplers at the levels the triangle samples; true when they changed
    // (the span loops must then be chosen again).
    bool Choose(TRasterState& state, const TRasterVertex& a, const TRasterVertex& b, const TRasterVertex& c);

private:
    // A side of at most 2^15 texels has at most 16 levels. Held in place: the frame's every
    // draw call makes one of these, most of them for textures of a single level.
    std::array<TSurfaceAccess::TTexels, 16> mLevels;
    int32_t mCount = 0;
    bool mLinear = false;
    TMipChoice mCurrent;
};

}  // namespace os::display
