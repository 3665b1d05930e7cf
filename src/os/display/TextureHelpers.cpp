/*
 * Creates textures in a size and format the device takes, loads 32-bit pixels into them and builds
 * their smaller mip levels. The pixels are reached through the surface's Lock and Unlock and
 * converted by the codec of the format that Lock reports. Loading with kAllMipLevels goes on to
 * GenerateMipLevels, which walks down the chain and works out each level from the one just above
 * it. A failed call ends the work at once and its result is returned.
 */
#include "os/display/TextureHelpers.h"

#include "os/display/PixelFormat.h"

#include <algorithm>
#include <vector>

namespace os::display {
namespace {

// Gives 512 for 300 and 256 for 256; anything up to 1 gives 1. It stops at 1 << 30, as one more
// shift would not fit the signed type.
int32_t PowerOfTwoAtLeast(int32_t v) {
    int32_t p = 1;
    while (p < v && p < (1 << 30)) p <<= 1;
    return p;
}

}  // namespace

TResult CreateTexture(TDirectDraw& directDraw, const TDevice& device, int32_t& width, int32_t& height,
                      TPixelFormat& format, std::shared_ptr<TSurface>& out, bool cleared, bool mipmaps) {
    out.reset();
    if (width <= 0 || height <= 0) return kDisplayErrInvalidParams;
    TDeviceDesc caps;
    device.GetCaps(caps);
    int32_t w = PowerOfTwoAtLeast(width), h = PowerOfTwoAtLeast(height);
    // Squared before the limit is applied, so the sides stay equal: 300 x 100 grows to 512 x 128,
    // then to 512 x 512, and a limit of 256 makes it 256 x 256.
    if (caps.mTextureCaps & kTextureCapsSquareOnly) w = h = std::max(w, h);
    // The width limit serves for both sides, and a device that reports 0 is taken as 1.
    const int32_t limit = static_cast<int32_t>(std::max<uint32_t>(caps.mMaxTextureWidth, 1));
    w = std::min(w, limit);
    h = std::min(h, limit);

    std::vector<TPixelFormat> offered;
    device.EnumTextureFormats(offered);
    TPixelFormat chosen = format;
    if (std::find(offered.begin(), offered.end(), format) == offered.end()) {
        // Alpha counts only when the format has both the flag and a mask that is not empty.
        const bool alpha = (format.mFlags & kPfAlphaPixels) && format.mAlphaMask;
        chosen = alpha ? FormatA8R8G8B8() : FormatX8R8G8B8();
    }
    TSurfaceDesc desc;
    desc.mFlags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
    desc.mWidth = w;
    desc.mHeight = h;
    desc.mPixelFormat = chosen;
    desc.mCaps.mCaps = kCapsTexture | kCapsVideoMemory | (mipmaps ? kCapsMipMap | kCapsComplex : 0);
    desc.mUncleared = !cleared;
    TResult r = directDraw.CreateSurface(desc, out);
    if (Failed(r)) return r;
    // The caller's values are changed only after success. The texture may be smaller than the
    // picture asked for, so callers must go by these.
    width = w;
    height = h;
    format = chosen;
    return kDisplayOk;
}

TResult LoadTextureFromMemory(TSurface& texture, const uint32_t* pixels, int32_t pitchBytes, const TDisplayRect& rect,
                              int32_t mipLevel) {
    // A source row must reach to the right edge of the rectangle, not just span its width: columns
    // 10 to 20 need a pitch of at least 80 bytes.
    if (!pixels || rect.left < 0 || rect.top < 0 || rect.right <= rect.left || rect.bottom <= rect.top ||
        pitchBytes < rect.right * 4)
        return kDisplayErrInvalidParams;
    TSurfaceDesc desc;
    TResult r = texture.Lock(nullptr, desc, kLockWait | kLockWriteOnly);
    if (Failed(r)) return r;
    const TFormatCodec codec = TFormatCodec::For(desc.mPixelFormat);
    const int32_t width = std::min(rect.Width(), desc.mWidth), height = std::min(rect.Height(), desc.mHeight);
    for (int32_t y = 0; y < height; ++y) {
        // The row is found in bytes, as the pitch need not be a multiple of 4; `left` is then
        // added in whole pixels.
        const uint32_t* in = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                               static_cast<size_t>(rect.top + y) * pitchBytes) +
                             rect.left;
        uint8_t* row = static_cast<uint8_t*>(desc.mSurface) + static_cast<size_t>(y) * desc.mPitch;
        if (codec.mIsArgb32) {
            // The stored words are the source words (less alpha): a loop the compiler widens,
            // for the common case of loading whole pictures.
            const uint32_t keep = codec.mHasAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
            auto* out = reinterpret_cast<uint32_t*>(row);
            for (int32_t x = 0; x < width; ++x) out[x] = in[x] & keep;
            continue;
        }
        for (int32_t x = 0; x < width; ++x) codec.Store(row + x * codec.mBytes, codec.Encode(in[x]));
    }
    r = texture.Unlock(nullptr);
    // The levels are made only after Unlock, because ReadLevel locks this texture again and would
    // find it busy.
    if (Failed(r) || mipLevel != kAllMipLevels) return r;
    return GenerateMipLevels(texture);
}

namespace {

// A level's texels as 0xAARRGGBB words, rows `width` apart.
TResult ReadLevel(TSurface& level, std::vector<uint32_t>& words, int32_t& width, int32_t& height) {
    TSurfaceDesc desc;
    // Locked for reading only, so that Unlock leaves the level's version as it is.
    const TResult r = level.Lock(nullptr, desc, kLockWait | kLockReadOnly);
    if (Failed(r)) return r;
    const TFormatCodec codec = TFormatCodec::For(desc.mPixelFormat);
    width = desc.mWidth;
    height = desc.mHeight;
    words.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(desc.mSurface) + static_cast<size_t>(y) * desc.mPitch;
        for (int32_t x = 0; x < width; ++x)
            words[static_cast<size_t>(y) * width + x] = codec.Decode(codec.Load(row + x * codec.mBytes));
    }
    return level.Unlock(nullptr);
}

// The mean of up to four words, channel by channel, rounded.
uint32_t Mean(const uint32_t* words, int count) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = 0;
        for (int i = 0; i < count; ++i) sum += (words[i] >> shift) & 0xFF;
        // Adding half the count rounds to nearest, with halves going up: 1 and 2 give (3 + 1) / 2
        // = 2. Four channels sum to at most 1020, so nothing spills into the next channel.
        out |= ((sum + count / 2) / count) << shift;
    }
    return out;
}

}  // namespace

TResult GenerateMipLevels(TSurface& texture) {
    std::vector<uint32_t> above;
    int32_t aboveWidth = 0, aboveHeight = 0;
    TSurfaceCaps mip{kCapsMipMap, 0};
    std::shared_ptr<TSurface> level;
    TSurface* from = &texture;
    // The call empties `level`, which refers to `from` after the first round. `from` stays alive
    // because the level above it holds it in mMipNext.
    while (!Failed(from->GetAttachedSurface(mip, level)) && level) {
        TResult r = ReadLevel(*from, above, aboveWidth, aboveHeight);
        if (Failed(r)) return r;
        TSurfaceDesc desc;
        r = level->Lock(nullptr, desc, kLockWait | kLockWriteOnly);
        if (Failed(r)) return r;
        const TFormatCodec codec = TFormatCodec::For(desc.mPixelFormat);
        // A side of one texel stays one: its texels are the means of two, not four.
        const int32_t stepX = aboveWidth > desc.mWidth ? 2 : 1, stepY = aboveHeight > desc.mHeight ? 2 : 1;
        for (int32_t y = 0; y < desc.mHeight; ++y) {
            uint8_t* row = static_cast<uint8_t*>(desc.mSurface) + static_cast<size_t>(y) * desc.mPitch;
            for (int32_t x = 0; x < desc.mWidth; ++x) {
                // Going from 4 x 1 to 2 x 1 the steps are 2 and 1, so texel 1 is the mean of
                // texels 2 and 3 above it.
                uint32_t texels[4];
                int count = 0;
                for (int32_t dy = 0; dy < stepY; ++dy)
                    for (int32_t dx = 0; dx < stepX; ++dx)
                        texels[count++] = above[static_cast<size_t>(y * stepY + dy) * aboveWidth + x * stepX + dx];
                codec.Store(row + x * codec.mBytes, codec.Encode(Mean(texels, count)));
            }
        }
        r = level->Unlock(nullptr);
        if (Failed(r)) return r;
        from = level.get();
    }
    return kDisplayOk;
}

}  // namespace os::display
