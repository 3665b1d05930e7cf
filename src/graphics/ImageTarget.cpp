/*
 * Checks picture sizes and prepares the memory that image readers write rows into. A square target
 * allocates its own zero-padded buffer, while a surface target only checks that the picture fits
 * the caller's memory. In both, Begin must succeed before rows are requested.
 */
#include "graphics/ImageTarget.h"

#include "core/Log.h"

#include <cstring>

bool CheckImageSize(const char* reader, const char* name, long width, long height) {
    if (width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide) return true;
    LogPrintf("%s: %s: picture size %ldx%ld refused (1 to %d pixels a side)", reader, name, width, height,
              kMaxImageSide);
    return false;
}

int SquareSide(int width, int height) {
    int larger = width > height ? width : height;
    // Doubling from 1 gives 512 for a 300x200 picture; an exact power such as 256 stays 256.
    int side = 1;
    while (side < larger) side *= 2;
    return side;
}

bool TSquareImage::Begin(int width, int height, bool) {
    Clear();
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return false;
    int side = SquareSide(width, height);
    size_t pitch = static_cast<size_t>(side) * 4;
    size_t bytes = pitch * static_cast<size_t>(side);
    size_t pictureBytes = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
    // The reader writes every pixel of the picture, so only the filler needs clearing. When the
    // filler is most of the buffer, calloc's fresh zero pages are cheaper than clearing it.
    bool mostlyFiller = pictureBytes < bytes / 2;
    // A 300x200 picture fills 240,000 of 1,048,576 bytes, under half, so calloc is used; 500x500
    // fills 1,000,000 and takes malloc.
    mPixels.reset(static_cast<uint8_t*>(mostlyFiller ? std::calloc(bytes, 1) : std::malloc(bytes)));
    if (!mPixels) {
        LogPrintf("TSquareImage: out of memory for a %dx%d buffer", side, side);
        return false;
    }
    mWidth = width;
    mHeight = height;
    // Set before the clearing below, because Row finds its offset through mSide.
    mSide = side;
    if (!mostlyFiller) {
        size_t rowBytes = static_cast<size_t>(width) * 4;
        for (int y = 0; y < height; ++y) std::memset(Row(y) + rowBytes, 0, pitch - rowBytes);
        // With height equal to side the length is zero and nothing is written.
        std::memset(Row(height), 0, pitch * static_cast<size_t>(side - height));
    }
    return true;
}

void TSquareImage::Clear() {
    mPixels.reset();
    mWidth = mHeight = mSide = 0;
}

bool TSurfaceTarget::Begin(int width, int height, bool) {
    if (!mPixels || width < 1 || height < 1 || width > mMaxWidth || height > mMaxHeight ||
        mPitch < static_cast<size_t>(width) * 4)
        return false;
    mWidth = width;
    mHeight = height;
    return true;
}
