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

// The floor of a value within a million of zero, without the library call.
int FloorNear(float v) {
    const int truncated = static_cast<int>(v);
    return static_cast<float>(truncated) > v ? truncated - 1 : truncated;
}

// Line ends are drawn at the pixel that holds them; ends past a million pixels, though finite,
// are held there so the conversion stays defined.
int PixelOf(float v) {
    constexpr float kFar = 1.0e6f;
    return FloorNear(std::min(std::max(v, -kFar), kFar));
}

}  // namespace

void TMiniVecMemoryLines::DrawLineList(const TMiniVecVertex* vertices, int count) {
    ++mDrawCalls;
    const int pairs = count > 1 ? count / 2 : 0;
    mLines += pairs;
    if (mKeep) mVertices.insert(mVertices.end(), vertices, vertices + 2 * pairs);
    for (const TMiniVecVertex *a = vertices, *end = vertices + 2 * pairs; a != end; a += 2) {
        const TMiniVecVertex& b = a[1];
        // Text sends tens of thousands of lines of a pixel or so: ends near the picture, as
        // nearly all are, take one test, and only the others are checked for being numbers.
        constexpr float kNear = 1.0e6f;
        if (std::fabs(a->x) < kNear && std::fabs(b.x) < kNear && std::fabs(a->y) < kNear) {
            mImage.BlendSpan(FloorNear(a->x), FloorNear(b.x), FloorNear(a->y), a->diffuse);
        } else if (std::isfinite(a->x) && std::isfinite(b.x) && std::isfinite(a->y)) {
            mImage.BlendSpan(PixelOf(a->x), PixelOf(b.x), PixelOf(a->y), a->diffuse);
        }
    }
}
