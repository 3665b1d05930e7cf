#include "text/MiniVecMemoryTarget.h"

#include <algorithm>
#include <cmath>

TMiniVecImage::TMiniVecImage(int width, int height, std::uint32_t fill)
    : mWidth(std::max(0, width)),
      mHeight(std::max(0, height)),
      mPixels(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), fill) {}

std::uint32_t TMiniVecImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return 0;
    return mPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + static_cast<std::size_t>(x)];
}

void TMiniVecImage::Clear(std::uint32_t fill) { std::fill(mPixels.begin(), mPixels.end(), fill); }

TMiniVecPixels TMiniVecImage::Lock() {
    TMiniVecPixels p;
    p.pixels = reinterpret_cast<std::uint8_t*>(mPixels.data());
    p.width = mWidth;
    p.height = mHeight;
    p.pitch = mWidth * 4;
    return p;
}

bool TMiniVecMemoryTarget::Lock(TMiniVecPixels* pixels) {
    if (mLockFails) return false;
    ++mLocks;
    *pixels = mImage.Lock();
    return true;
}

namespace {

// Line ends are drawn at the pixel that holds them; ends past a million pixels, though finite,
// are held there so the conversion stays defined.
int PixelOf(float v) {
    constexpr float kFar = 1.0e6f;
    v = std::min(std::max(v, -kFar), kFar);
    const int truncated = static_cast<int>(v);
    return static_cast<float>(truncated) > v ? truncated - 1 : truncated;
}

}  // namespace

void TMiniVecMemoryLines::DrawLineList(const TMiniVecVertex* vertices, int count) {
    ++mDrawCalls;
    for (int i = 0; i + 1 < count; i += 2) {
        const TMiniVecVertex& a = vertices[i];
        const TMiniVecVertex& b = vertices[i + 1];
        ++mLines;
        if (mKeep) {
            mVertices.push_back(a);
            mVertices.push_back(b);
        }
        if (!std::isfinite(a.x) || !std::isfinite(b.x) || !std::isfinite(a.y)) continue;
        mImage.BlendSpan(PixelOf(a.x), PixelOf(b.x), PixelOf(a.y), a.diffuse);
    }
}
