/*
 * Builds the pixel format descriptions, checks which ones can be stored, and converts colours
 * between a stored format and 0xAARRGGBB. TFormatCodec::For turns a format's masks into shifts and
 * widths, which Encode and Decode then apply channel by channel. Channels run blue, green, red,
 * alpha throughout, so channel i sits at bit 8 * i of the computing word.
 */
#include "os/display/PixelFormat.h"

#include <bit>

namespace os::display {
namespace {

TPixelFormat Rgb(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    TPixelFormat f;
    f.mFlags = kPfRgb | (a ? kPfAlphaPixels : 0);
    f.mBitCount = bits;
    f.mRedMask = r;
    f.mGreenMask = g;
    f.mBlueMask = b;
    f.mAlphaMask = a;
    return f;
}

bool IsContiguous(uint32_t mask) {
    // Zero must leave early: countr_zero would return 32, and a shift by 32 is undefined.
    if (mask == 0) return true;
    uint32_t shifted = mask >> std::countr_zero(mask);
    // A solid run plus one shares no bit with itself: 0x07E0 shifts to 0x3F, and 0x3F & 0x40 is 0.
    // A gap fails, as 0x0A shifts to 5 and 5 & 6 is 4.
    return (shifted & (shifted + 1)) == 0;
}

}  // namespace

TPixelFormat FormatA8R8G8B8() { return Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000); }
TPixelFormat FormatX8R8G8B8() { return Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0); }
TPixelFormat FormatR5G6B5() { return Rgb(16, 0xF800, 0x07E0, 0x001F, 0); }
TPixelFormat FormatA4R4G4B4() { return Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000); }
TPixelFormat FormatX1R5G5B5() { return Rgb(16, 0x7C00, 0x03E0, 0x001F, 0); }
TPixelFormat FormatA1R5G5B5() { return Rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000); }

TPixelFormat FormatZBuffer16() {
    TPixelFormat f;
    f.mFlags = kPfZBuffer;
    f.mBitCount = 16;
    f.mRedMask = 0xFFFF;
    return f;
}

TPixelFormat FormatZBuffer32() {
    TPixelFormat f;
    f.mFlags = kPfZBuffer;
    f.mBitCount = 32;
    f.mRedMask = 0xFFFFFF;
    return f;
}

bool IsSupportedColorFormat(const TPixelFormat& format) {
    if (!(format.mFlags & kPfRgb) || (format.mFlags & (kPfZBuffer | kPfLuminance))) return false;
    if (format.mBitCount != 16 && format.mBitCount != 32) return false;
    // Without the alpha flag the alpha mask is ignored, so whatever it holds cannot cause a
    // rejection.
    const uint32_t alpha = (format.mFlags & kPfAlphaPixels) ? format.mAlphaMask : 0;
    const uint32_t masks[4] = {format.mBlueMask, format.mGreenMask, format.mRedMask, alpha};
    // Computed in 64 bits because shifting a 32-bit one by 32 is undefined.
    uint64_t limit = (uint64_t{1} << format.mBitCount) - 1;
    uint32_t seen = 0;
    for (uint32_t m : masks) {
        // More than 8 bits in a channel would make the shift 8 - mBits in Encode wrap around.
        if (m > limit || (m & seen) || !IsContiguous(m) || std::popcount(m) > 8) return false;
        seen |= m;
    }
    return format.mRedMask && format.mGreenMask && format.mBlueMask;
}

bool IsZBufferFormat(const TPixelFormat& format) {
    return (format.mFlags & kPfZBuffer) && (format.mBitCount == 16 || format.mBitCount == 32);
}

TFormatCodec TFormatCodec::For(const TPixelFormat& format) {
    TFormatCodec c;
    // Any bit count other than 16 is taken as four bytes, so unsupported formats must be rejected
    // before this.
    c.mBytes = format.mBitCount == 16 ? 2 : 4;
    c.mHasAlpha = (format.mFlags & kPfAlphaPixels) && format.mAlphaMask;
    const uint32_t masks[4] = {format.mBlueMask, format.mGreenMask, format.mRedMask,
                               c.mHasAlpha ? format.mAlphaMask : 0u};
    for (int i = 0; i < 4; ++i) {
        c.mMask[i] = masks[i];
        c.mShift[i] = masks[i] ? std::countr_zero(masks[i]) : 0;
        c.mBits[i] = std::popcount(masks[i]);
    }
    // With these masks Encode and Decode can skip the channel loop and only deal with the alpha
    // byte.
    c.mIsArgb32 = c.mBytes == 4 && format.mRedMask == 0xFF0000 && format.mGreenMask == 0xFF00 &&
                  format.mBlueMask == 0xFF && (!c.mHasAlpha || format.mAlphaMask == 0xFF000000u);
    return c;
}

uint32_t TFormatCodec::Encode(uint32_t argb) const {
    if (mIsArgb32) return mHasAlpha ? argb : argb & 0xFFFFFF;
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        if (!mBits[i]) continue;
        uint32_t v = (argb >> (8 * i)) & 0xFF;
        // Low bits are cut off, not rounded: red 200 in R5G6B5 becomes 200 >> 3 = 25, stored as
        // 0xC800.
        out |= ((v >> (8 - mBits[i])) << mShift[i]) & mMask[i];
    }
    return out;
}

uint32_t TFormatCodec::Decode(uint32_t stored) const {
    if (mIsArgb32) return mHasAlpha ? stored : stored | 0xFF000000u;
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t v;
        if (!mBits[i]) {
            // An absent alpha reads as opaque, while an absent colour channel reads as 0.
            v = i == 3 ? 0xFF : 0;
        } else {
            v = (stored & mMask[i]) >> mShift[i];
            uint32_t bits = mBits[i];
            // Repeat the channel's bits until 8 are filled (1 bit -> 0 or 255).
            uint32_t wide = 0;
            int have = 0;
            while (have < 8) {
                // Five-bit 25 becomes 25 * 32 + 25 = 825 after two rounds, with have at 10.
                wide = (wide << bits) | v;
                have += static_cast<int>(bits);
            }
            // Drops the surplus low bits: 825 >> 2 = 206, while a full 31 gives 1023 >> 2 = 255.
            v = wide >> (have - 8);
        }
        out |= v << (8 * i);
    }
    return out;
}

}  // namespace os::display
