#include "graphics/ImageTarget.h"

#include "core/Log.h"

bool CheckImageSize(const char* reader, const char* name, long width, long height) {
    if (width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide) return true;
    LogPrintf("%s: %s: picture size %ldx%ld refused (1 to %d pixels a side)", reader, name, width, height,
              kMaxImageSide);
    return false;
}

int SquareSide(int width, int height) {
    int larger = width > height ? width : height;
    int side = 1;
    while (side < larger) side *= 2;
    return side;
}

bool TSquareImage::Begin(int width, int height) {
    Clear();
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return false;
    int side = SquareSide(width, height);
    size_t bytes = static_cast<size_t>(side) * static_cast<size_t>(side) * 4;
    mPixels.reset(static_cast<uint8_t*>(std::calloc(bytes, 1)));
    if (!mPixels) {
        LogPrintf("TSquareImage: out of memory for a %dx%d buffer", side, side);
        return false;
    }
    mWidth = width;
    mHeight = height;
    mSide = side;
    return true;
}

void TSquareImage::Clear() {
    mPixels.reset();
    mWidth = mHeight = mSide = 0;
}

bool TSurfaceTarget::Begin(int width, int height) {
    if (!mPixels || width < 1 || height < 1 || width > mMaxWidth || height > mMaxHeight ||
        mPitch < static_cast<size_t>(width) * 4)
        return false;
    mWidth = width;
    mHeight = height;
    return true;
}
