/*
 * Turns vertices of varying layout into the raster's own form. DescribeVertexFormat works out the
 * field offsets from the format bits, and ReadVertex uses them to fetch, transform and colour one
 * vertex. Fields are copied with memcpy, so vertices need no alignment.
 */
#include "os/display/VertexInput.h"

#include <cstring>
#include <limits>

namespace os::display {

bool DescribeVertexFormat(uint32_t fvf, TVertexLayout& layout) {
    constexpr uint32_t kKnown =
        kFvfXyz | kFvfXyzRhw | kFvfNormal | kFvfReserved1 | kFvfDiffuse | kFvfSpecular | kFvfTex1;
    if (fvf & ~kKnown) return false;
    const bool xyz = fvf & kFvfXyz, rhw = fvf & kFvfXyzRhw;
    // Exactly one kind of position must be given.
    if (xyz == rhw) return false;
    layout = TVertexLayout{};
    layout.mPreTransformed = rhw;
    // Fields follow in a fixed order. A transformed position with diffuse and texture puts them at
    // 16 and 20, with a stride of 28.
    uint32_t offset = rhw ? 16 : 12;
    if (fvf & kFvfNormal) offset += 12;
    if (fvf & kFvfReserved1) offset += 4;
    if (fvf & kFvfDiffuse) {
        layout.mDiffuse = static_cast<int32_t>(offset);
        offset += 4;
    }
    if (fvf & kFvfSpecular) offset += 4;
    if (fvf & kFvfTex1) {
        layout.mTexture = static_cast<int32_t>(offset);
        offset += 8;
    }
    layout.mStride = offset;
    return true;
}

TRasterVertex ReadVertex(const uint8_t* vertex, const TVertexLayout& layout, const TVertexTransform& t) {
    TRasterVertex out;
    float p[4];
    std::memcpy(p, vertex, layout.mPreTransformed ? 16 : 12);
    if (layout.mPreTransformed) {
        out.x = p[0];
        out.y = p[1];
    } else {
        float c[4];
        for (int j = 0; j < 4; ++j)
            c[j] = p[0] * t.mMatrix.m[0][j] + p[1] * t.mMatrix.m[1][j] + p[2] * t.mMatrix.m[2][j] + t.mMatrix.m[3][j];
        // A point at or behind the eye cannot be divided; NaN marks it. The negated test catches a
        // NaN in c[3] too.
        if (!(c[3] > 1e-6f)) {
            out.x = out.y = std::numeric_limits<float>::quiet_NaN();
        } else {
            const float nx = c[0] / c[3], ny = c[1] / c[3];
            // -1 to 1 maps onto the viewport, with y turned over: ny = 1 is the top edge.
            out.x = t.mViewportX + (nx + 1.0f) * 0.5f * t.mViewportWidth;
            out.y = t.mViewportY + (1.0f - ny) * 0.5f * t.mViewportHeight;
        }
    }
    if (t.mLighting && !layout.mPreTransformed) {
        for (int i = 0; i < 4; ++i) out.c[i] = t.mLitColour[i];
    } else if (layout.mDiffuse >= 0) {
        uint32_t argb;
        std::memcpy(&argb, vertex + layout.mDiffuse, 4);
        // Lowest byte first, so c[0] is blue and c[3] alpha.
        for (int i = 0; i < 4; ++i) out.c[i] = static_cast<float>((argb >> (8 * i)) & 0xFF);
    }
    if (layout.mTexture >= 0) {
        float uv[2];
        std::memcpy(uv, vertex + layout.mTexture, 8);
        out.u = uv[0];
        out.v = uv[1];
    }
    return out;
}

}  // namespace os::display
