#pragma once
// Reading the caller's vertices: the layout a flexible vertex format describes, transformed
// and lit vertices turned into screen positions and colours for the rasteriser.

#include "os/display/DisplayTypes.h"
#include "os/display/Raster.h"

#include <cstdint>

namespace os::display {

struct TVertexLayout {
    uint32_t mStride = 0;
    bool mPreTransformed = false;  // x, y in screen pixels
    int32_t mDiffuse = -1;         // byte offsets, -1 when absent
    int32_t mTexture = -1;
};

// False for formats without exactly one position kind, or with parts this device does not know.
bool DescribeVertexFormat(uint32_t fvf, TVertexLayout& layout);

struct TVertexTransform {
    TMatrix4 mMatrix;  // world x view x projection
    float mViewportX = 0, mViewportY = 0, mViewportWidth = 0, mViewportHeight = 0;
    bool mLighting = false;
    float mLitColour[4] = {255, 255, 255, 255};  // blue, green, red, alpha from the material
};

// Vertices behind the eye get non-finite positions, which the rasteriser skips.
TRasterVertex ReadVertex(const uint8_t* vertex, const TVertexLayout& layout, const TVertexTransform& transform);

}  // namespace os::display
