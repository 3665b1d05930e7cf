/*
 * Picks the mipmap level for each triangle from its texel-to-pixel rate and points the raster
 * state's samplers at it. Collect gathers the texture's chain once, then Choose runs per triangle
 * and touches the state only when the choice differs from the previous one. ChooseMipLevel does
 * the arithmetic and depends on nothing but its arguments.
 */
#include "os/display/MipLevels.h"

#include <algorithm>
#include <cmath>

namespace os::display {
namespace {

void Point(TSampler& sampler, const TSurfaceAccess::TTexels& texels) {
    sampler.mWords = texels.mWords;
    sampler.mWidth = texels.mWidth;
    sampler.mHeight = texels.mHeight;
    sampler.mPitchWords = texels.mPitchWords;
}

}  // namespace

TMipChoice ChooseMipLevel(const TRasterVertex& a, const TRasterVertex& b, const TRasterVertex& c, int32_t width,
                          int32_t height, int32_t levelCount, bool linear) {
    const double x10 = b.x - a.x, y10 = b.y - a.y, x20 = c.x - a.x, y20 = c.y - a.y;
    const double area = x10 * y20 - x20 * y10;
    TMipChoice choice;
    // A triangle without area would divide by zero below; it gets level 0 unblended.
    if (area == 0 || levelCount < 2) return choice;
    const double u10 = (b.u - a.u) * width, u20 = (c.u - a.u) * width;
    const double v10 = (b.v - a.v) * height, v20 = (c.v - a.v) * height;
    // Cramer's rule solves the two edge equations, such as u10 = dudx * x10 + dudy * y10, for the
    // texel steps per pixel.
    const double dudx = (u10 * y20 - u20 * y10) / area, dudy = (u20 * x10 - u10 * x20) / area;
    const double dvdx = (v10 * y20 - v20 * y10) / area, dvdy = (v20 * x10 - v10 * x20) / area;
    const double rho = std::max(std::hypot(dudx, dvdx), std::hypot(dudy, dvdy));
    if (!(rho > 1.0)) return choice;  // magnified, or nothing to measure: the largest level
    const double lod = std::min(std::log2(rho), static_cast<double>(levelCount - 1));
    if (!linear) {
        // A rate of 3 texels per pixel gives lod 1.585, which rounds to level 2.
        choice.mLevel = static_cast<int32_t>(std::floor(lod + 0.5));
        return choice;
    }
    choice.mLevel = static_cast<int32_t>(std::floor(lod));
    // The same lod of 1.585 gives level 1 here, with weight 0.585 * 256 rounded to 150.
    const int32_t weight = static_cast<int32_t>(std::lround((lod - choice.mLevel) * 256.0));
    // A fraction such as 0.999 rounds to 256, outside the range of mBlend, so it becomes the next
    // level unblended.
    if (weight >= 256) {
        ++choice.mLevel;
    } else {
        choice.mBlend = static_cast<uint32_t>(weight);
    }
    // The last level has no successor, so its blend must be 0: Choose reads level + 1 whenever the
    // blend is not.
    if (choice.mLevel >= levelCount - 1) choice = {levelCount - 1, 0};
    return choice;
}

void TMipLevels::Collect(TSurface& texture, uint32_t mipFilter) {
    // Choose compares with this level 0 choice and reports no change when it matches, so the
    // state's sampler must already point at level 0 before the first triangle.
    mCurrent = {};
    mLinear = mipFilter == kFilterLinear;
    mLevels[0] = TSurfaceAccess::SampleTexels(texture);
    mCount = 1;
    if (mipFilter != kFilterPoint && mipFilter != kFilterLinear) return;
    for (TSurface* level = TSurfaceAccess::MipNext(texture); level && mCount < static_cast<int32_t>(mLevels.size());
         level = TSurfaceAccess::MipNext(*level)) {
        // Stopping here, not skipping, keeps the array index equal to the mip level.
        if (TSurfaceAccess::Lost(*level)) break;
        mLevels[static_cast<size_t>(mCount++)] = TSurfaceAccess::SampleTexels(*level);
    }
}

bool TMipLevels::Choose(TRasterState& state, const TRasterVertex& a, const TRasterVertex& b, const TRasterVertex& c) {
    const TMipChoice choice = ChooseMipLevel(a, b, c, mLevels[0].mWidth, mLevels[0].mHeight, mCount, mLinear);
    if (choice == mCurrent) return false;
    mCurrent = choice;
    const TSurfaceAccess::TTexels& level = mLevels[static_cast<size_t>(choice.mLevel)];
    Point(state.mSampler, level);
    state.mMipBlend = choice.mBlend;
    if (choice.mBlend) {
        const TSurfaceAccess::TTexels& next = mLevels[static_cast<size_t>(choice.mLevel) + 1];
        // Copied whole to inherit the addressing and filter settings; Point then replaces only the
        // texels and dimensions.
        state.mSampler2 = state.mSampler;
        Point(state.mSampler2, next);
        // Going from 8x1 to 4x1 halves u but not v, giving shifts of 1 and 0.
        state.mMipShiftU = next.mWidth < level.mWidth ? 1 : 0;
        state.mMipShiftV = next.mHeight < level.mHeight ? 1 : 0;
    }
    return true;
}

}  // namespace os::display
