#include "graphics/TextureFill.h"

#include "graphics/TRenderer.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace {

// Stores that bypass the cache, like the decoder's own: a picture being loaded is not read
// again soon, and a store that went through the cache would first read each line from memory.
void StoreWithoutAlpha(uint32_t* to, const uint32_t* from, int width) {
    int x = 0;
    for (; x < width && (reinterpret_cast<uintptr_t>(to + x) & 15) != 0; ++x) to[x] = from[x] & 0x00FFFFFFu;
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + x), _mm_and_si128(pixels, mask));
    }
    for (; x < width; ++x) to[x] = from[x] & 0x00FFFFFFu;
}

int PowerOfTwoAtLeast(int n) {
    int side = 1;
    while (side < n) side <<= 1;
    return side;
}

}  // namespace

bool MakeTextureSurface(TTextureData& data, int width, int height, bool alphaFromImage, bool hasAlpha, bool toFill,
                        int* surfaceHeight) {
    if (alphaFromImage && (data.mTextureFlags & kTextureAlphaFromImage)) {
        if (hasAlpha)
            data.mTextureFlags |= kTextureAlpha;
        else
            data.mTextureFlags &= ~kTextureAlpha;
    }
    const TRenderer* renderer = TRenderer::Peek();
    const bool square = !(data.mTextureFlags & kTextureSimple) && renderer && renderer->NeedsSquareTextures();
    const int surfaceWidth = SquareSide(width, height);
    *surfaceHeight = square ? surfaceWidth : PowerOfTwoAtLeast(height);
    if ((surfaceWidth > kMaxFastTextureSide || *surfaceHeight > kMaxFastTextureSide) &&
        !(data.mTextureFlags & kTextureSlow))
        return false;
    const bool made = toFill ? data.CreateSurfaceToFill(surfaceWidth, *surfaceHeight)
                             : data.CreateSurface(surfaceWidth, *surfaceHeight);
    if (!made) return false;
    data.mWidth = width;
    data.mHeight = height;
    data.mMarginX = (surfaceWidth - width) / 2;
    data.mMarginY = (*surfaceHeight - height) / 2;
    return true;
}

TTextureFill::TTextureFill(TTextureData& data, bool alphaFromImage)
    : mData(data),
      mAlphaFromImage(alphaFromImage),
      mOldFlags(data.mTextureFlags),
      mOldWidth(data.mWidth),
      mOldHeight(data.mHeight),
      mOldSurfaceWidth(data.mSurfaceWidth),
      mOldSurfaceHeight(data.mSurfaceHeight),
      mOldMarginX(data.mMarginX),
      mOldMarginY(data.mMarginY) {}

bool TTextureFill::Begin(int width, int height, bool hasAlpha) {
    mWidth = width;
    mHeight = height;
    // A surface that cannot be made still gets the picture decoded, into the image: the load
    // fails in Finish, after the reader has checked the whole file, as it always did.
    mMade = MakeTextureSurface(mData, width, height, mAlphaFromImage, hasAlpha, true, &mSurfaceHeight);
    mLocked = mMade && LockSurface();
    // The upload writes only the part it covers; the surface came uncleared.
    if (mMade && !mLocked) mData.Clear();
    return mLocked || mImage.Begin(width, height, hasAlpha);
}

uint8_t* TTextureFill::Row(int y) {
    if (!mLocked) return mImage.Row(y);
    return mPixels + static_cast<size_t>(y) * mPitch;
}

uint8_t* TTextureFill::RowToFill(int y) {
    if (!mLocked || !mClearAlpha || y != mRowsCleared) return Row(y);
    mScratch.resize(static_cast<size_t>(mWidth));
    return reinterpret_cast<uint8_t*>(mScratch.data());
}

void TTextureFill::RowDone(int y) {
    if (!mLocked || !mClearAlpha || y != mRowsCleared || mScratch.empty()) return;
    StoreWithoutAlpha(reinterpret_cast<uint32_t*>(mPixels + static_cast<size_t>(y) * mPitch), mScratch.data(), mWidth);
    ++mRowsCleared;
}

void TTextureFill::ClearAlphaOfRow(int y) {
    // The width in a local: stores through the row could otherwise be taken to change it, and
    // the loop would read it again at every pixel instead of going wide.
    const int width = mWidth;
    auto* row = reinterpret_cast<uint32_t*>(mPixels + static_cast<size_t>(y) * mPitch);
    for (int x = 0; x < width; ++x) row[x] &= 0x00FFFFFFu;
}

bool TTextureFill::LockSurface() {
    int surfaceWidth = 0, surfaceHeight = 0;
    if (!mData.LockForFill(&mPixels, &mPitch, &surfaceWidth, &surfaceHeight, &mClearAlpha)) return false;
    mRowsCleared = 0;
    // A surface the device made smaller than the picture keeps the part that fits, which only
    // the upload can cut out.
    if (surfaceWidth < mWidth || surfaceHeight < mHeight) {
        mData.UnlockFill();
        return false;
    }
    // The decoder writes the picture; everything around it, to the end of each row's pitch, is
    // cleared here: the surface came uncleared.
    const size_t pictureRow = static_cast<size_t>(mWidth) * 4;
    if (mPitch > pictureRow)
        for (int y = 0; y < mHeight; ++y) std::memset(mPixels + y * mPitch + pictureRow, 0, mPitch - pictureRow);
    std::memset(mPixels + mHeight * mPitch, 0, static_cast<size_t>(surfaceHeight - mHeight) * mPitch);
    return true;
}

bool TTextureFill::Finish() {
    if (!mMade) return false;
    if (mLocked) {
        // Readers that give the rows all at once leave them to be finished here.
        if (mClearAlpha)
            for (; mRowsCleared < mHeight; ++mRowsCleared) ClearAlphaOfRow(mRowsCleared);
        // The streaming stores reach memory before anyone who takes the surface after us reads it.
        _mm_sfence();
        mLocked = false;
        return mData.UnlockFill();
    }
    const bool uploaded = mData.Upload(mImage.Pixels(), mImage.Side(), mSurfaceHeight);
    mImage.Clear();
    return uploaded;
}

void TTextureFill::Abandon() {
    if (mLocked) mData.UnlockFill();
    mLocked = false;
    if (mMade) mData.Release();
    mMade = false;
    mImage.Clear();
    mData.mTextureFlags = mOldFlags;
    mData.mWidth = mOldWidth;
    mData.mHeight = mOldHeight;
    mData.mSurfaceWidth = mOldSurfaceWidth;
    mData.mSurfaceHeight = mOldSurfaceHeight;
    mData.mMarginX = mOldMarginX;
    mData.mMarginY = mOldMarginY;
}
