#pragma once
// The device side of a texture: one surface, its sizes and flags, and the names of the image
// files it came from, so that it can be rebuilt after the device was lost. The display layer
// makes the concrete object (TDxTextureData); the texture only talks to this interface.

#include <cstdint>
#include <memory>

#include "core/TRect.h"
#include "core/TString.h"

class TTexture;

// Texture data flags.
constexpr uint8_t kTextureRenderTarget = 0x01;  // can be drawn into; gets its own z-buffer
constexpr uint8_t kTextureAlpha = 0x02;
constexpr uint8_t kTextureAlphaFromImage = 0x04;  // a PNG decides the alpha bit
constexpr uint8_t kTextureMipmap = 0x08;
constexpr uint8_t kTextureSimple = 0x10;  // plain off-screen surface, no square-texture rule
constexpr uint8_t kTextureSlow = 0x20;    // surfaces above kMaxFastTextureSide allowed

// Surfaces wider or taller than this need the "slow" option: most devices refuse them.
constexpr int kMaxFastTextureSide = 1024;

class TTextureData {
public:
    virtual ~TTextureData() = default;
    virtual void Release() = 0;
    virtual bool Restore() = 0;
    // `width` is the row length of the 32-bit blue, green, red, alpha source pixels; only the
    // picture's mWidth x mHeight corner is converted.
    virtual bool Upload(const uint8_t* pixels, int width, int height) = 0;
    virtual bool CreateSurface(int width, int height) = 0;
    // CreateSurface for a caller that writes or clears every byte itself (through LockForFill,
    // or Clear then Upload): the memory may come uncleared.
    virtual bool CreateSurfaceToFill(int width, int height) = 0;
    virtual void Blit(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& target) = 0;
    virtual void Clear() = 0;
    virtual bool Lock(uint8_t** pixels, unsigned* rowLength) = 0;
    virtual void Unlock() = 0;
    // Locks the surface for a decoder to write its pixels (blue, green, red, alpha bytes, as
    // Upload takes them) straight in, when the surface stores them in that layout: the locked
    // memory, its row pitch in bytes and its sides come back. `*clearAlpha` says the surface
    // keeps no alpha: the fourth byte of every picture pixel is to be 0, as Upload stores it,
    // which the caller sees to before UnlockFill. False, with nothing locked, means the pixels
    // have to go through Upload.
    virtual bool LockForFill(uint8_t** pixels, size_t* pitch, int* width, int* height, bool* clearAlpha) = 0;
    // Ends LockForFill.
    virtual bool UnlockFill() = 0;

    // Fills the surface from an image file (and a mask image whose red channel becomes the
    // alpha), by the flags the caller set; a "?" suffix of the name adds options. Stores the
    // names for Restore. False when anything fails; nothing is logged here.
    bool LoadFromFile(const char* name, const char* mask);

    TString mFileName;  // with its option suffix; empty for a blank texture
    TString mMaskName;
    int mWidth = 0, mHeight = 0;  // the picture
    int mSurfaceWidth = 0, mSurfaceHeight = 0;
    int mMarginX = 0, mMarginY = 0;
    uint8_t mTextureFlags = 0;

private:
    bool LoadOnce(const TString& name, const TString& suffix, const char* mask, const char* fullName);
    bool LoadMasked(const TString& name, const TString& suffix, const char* mask, const char* fullName);
};
