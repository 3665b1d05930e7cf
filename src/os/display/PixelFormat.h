#pragma once
// The pixel formats surfaces may have, and conversion between them and the 32-bit
// A8R8G8B8 word (0xAARRGGBB) the rasteriser and blitter compute in.

#include "os/display/DisplayTypes.h"

#include <cstdint>

namespace os::display {

TPixelFormat FormatA8R8G8B8();
TPixelFormat FormatX8R8G8B8();
TPixelFormat FormatR5G6B5();
TPixelFormat FormatA4R4G4B4();
TPixelFormat FormatX1R5G5B5();
TPixelFormat FormatA1R5G5B5();
TPixelFormat FormatZBuffer16();
TPixelFormat FormatZBuffer32();

// The colour formats this device stores: 16 or 32 bits with contiguous, non-overlapping
// masks that fit the bit count.
bool IsSupportedColorFormat(const TPixelFormat& format);
bool IsZBufferFormat(const TPixelFormat& format);
inline uint32_t BytesPerPixel(const TPixelFormat& format) { return format.mBitCount / 8; }

// Shifts and widths of one format's channels, worked out once per surface.
struct TFormatCodec {
    uint32_t mBytes = 4;
    uint32_t mShift[4] = {};  // blue, green, red, alpha
    uint32_t mBits[4] = {};
    uint32_t mMask[4] = {};
    bool mIsArgb32 = false;  // A8R8G8B8 or X8R8G8B8: stored words are the computing words
    bool mHasAlpha = false;

    static TFormatCodec For(const TPixelFormat& format);

    // Each channel keeps its top bits; without an alpha channel nothing of alpha is stored.
    uint32_t Encode(uint32_t argb) const;
    // Channels narrower than 8 bits are widened by repeating their bits, so full intensity
    // stays full; without an alpha channel alpha reads 255.
    uint32_t Decode(uint32_t stored) const;

    uint32_t Load(const uint8_t* p) const {
        return mBytes == 4 ? *reinterpret_cast<const uint32_t*>(p) : *reinterpret_cast<const uint16_t*>(p);
    }
    void Store(uint8_t* p, uint32_t stored) const {
        if (mBytes == 4)
            *reinterpret_cast<uint32_t*>(p) = stored;
        else
            *reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(stored);
    }
};

}  // namespace os::display
