#pragma once
// Where the texture loader decodes a picture that needs no mask: straight into the texture's
// locked surface, so that a load touches one picture-sized block of memory instead of three.
// The surface is made in Begin, once the header has told the size and whether the picture has
// alpha. Surfaces that store pixels in another form get the picture through a TSquareImage and
// Upload instead.

#include "graphics/ImageTarget.h"
#include "graphics/TTextureData.h"

#include <cstdint>
#include <vector>

// Sets the alpha flag from the picture (`alphaFromImage`: a PNG, when the flags leave alpha to
// the image), then makes the surface for a width x height picture: power-of-two sides, square
// where the renderer wants it, and fills in the picture's sizes and margins. False for a surface
// over kMaxFastTextureSide without the slow option, or when the device refuses it.
// `surfaceHeight` receives the height asked for; the width asked for is SquareSide.
// `toFill`: the caller writes or clears every byte of the surface (CreateSurfaceToFill).
bool MakeTextureSurface(TTextureData& data, int width, int height, bool alphaFromImage, bool hasAlpha, bool toFill,
                        int* surfaceHeight);

class TTextureFill : public TImageTarget {
public:
    TTextureFill(TTextureData& data, bool alphaFromImage);

    bool Begin(int width, int height, bool hasAlpha) override;
    uint8_t* Row(int y) override;
    uint8_t* RowToFill(int y) override;
    void RowDone(int y) override;

    // After a successful decode: the surface holds the picture. False when the surface could not
    // be made or filled; the caller then calls Abandon.
    bool Finish();
    // After a failure: drops the surface made for this picture and gives the data back the sizes
    // and flags it had, so no half-filled texture remains.
    void Abandon();

private:
    bool LockSurface();
    // A surface without alpha keeps the fourth byte of its pixels 0; the readers write 255.
    void ClearAlphaOfRow(int y);

    TTextureData& mData;
    const bool mAlphaFromImage;
    // What the data held before Begin changed it.
    const uint8_t mOldFlags;
    const int mOldWidth, mOldHeight, mOldSurfaceWidth, mOldSurfaceHeight, mOldMarginX, mOldMarginY;

    bool mMade = false;    // the surface for this picture exists
    bool mLocked = false;  // and the decoder writes into it
    int mWidth = 0, mHeight = 0, mSurfaceHeight = 0;
    uint8_t* mPixels = nullptr;
    size_t mPitch = 0;
    bool mClearAlpha = false;
    int mRowsCleared = 0;  // rows 0 .. this - 1 have had their alpha cleared
    // A row decoded here first, then stored with its alpha cleared: the decoder's own stores
    // bypass the cache, so clearing the row in place would read it back from memory.
    std::vector<uint32_t> mScratch;
    TSquareImage mImage;  // when the surface cannot take the pixels as they come
};
