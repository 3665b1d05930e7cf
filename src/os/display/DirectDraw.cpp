/*
 * Tracks who holds the full screen, reports display modes, and makes surfaces charged to a video
 * memory budget. State shared with other objects sits in TDisplayShared behind one mutex, taken
 * for short stretches, while the cooperative flags and chosen mode belong to the object.
 * SetCooperativeLevel has to grant exclusive mode before SetDisplayMode or a flip chain is
 * accepted, and the mode then in force gives the chain its size and format. A lost screen or
 * changed desktop is noticed by comparing saved generation counters with the shared ones.
 */
#include "os/display/DirectDraw.h"

#include "os/display/Direct3D.h"
#include "os/display/DisplayShared.h"
#include "os/display/PixelFormat.h"

#include <algorithm>
#include <cstdio>

namespace os::display {
namespace {

// Both limits are inclusive: 16384 x 16384 at 32 bits takes exactly 1 << 30 bytes and passes,
// while a flip chain of that size doubles it and is refused.
constexpr int32_t kMaxSurfaceSide = 16384;
constexpr uint64_t kMaxSurfaceBytes = 1ull << 30;

// The sizes the game and its tools ask for; full screen shows any of them scaled to the desktop.
constexpr TDisplayMode kBuiltInSizes[] = {{640, 480, 0}, {800, 600, 0}, {1024, 768, 0}};

// Depths other than 16 get the 32-bit layout, so a 24-bit desktop is reported as 32 bits per
// pixel.
TPixelFormat ModeFormat(int32_t bits) { return bits == 16 ? FormatR5G6B5() : FormatX8R8G8B8(); }

}  // namespace

TDirectDraw::~TDirectDraw() {
    if (mCooperativeFlags & kCoopExclusive) {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        mShared->mFullScreenOwner = false;
    }
}

// True once the shared counter has moved since this object took the exclusive level. Asking for
// that level again saves the new value and ends the loss.
bool TDirectDraw::LostExclusive() const {
    return (mCooperativeFlags & kCoopExclusive) && mExclusiveGeneration != mShared->mExclusiveGeneration;
}

TResult TDirectDraw::SetCooperativeLevel(uint32_t flags) {
    const bool exclusive = flags & kCoopExclusive, fullScreen = flags & kCoopFullScreen;
    // Exclusive and full screen come as a pair, and the pair rules out kCoopNormal.
    if (exclusive != fullScreen || (exclusive && (flags & kCoopNormal))) return kDisplayErrInvalidParams;
    {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        if (exclusive && mShared->mExclusiveTaken) return kDisplayErrExclusiveModeAlreadySet;
        mShared->mFullScreenOwner = exclusive;
    }
    // Nothing of this object changes before the refusals above, so a rejected request keeps the
    // previous level, generation and mode.
    mCooperativeFlags = flags;
    {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        mExclusiveGeneration = mShared->mExclusiveGeneration;
    }
    if (!exclusive) mMode = TDisplayMode{};
    mShared->mBackend->SetFullScreen(exclusive);
    return kDisplayOk;
}

// The order decides which answer wins when several apply: a screen held by another program hides
// this object's own loss. The desktop check concerns windowed objects only.
TResult TDirectDraw::TestCooperativeLevel() const {
    std::lock_guard<std::mutex> lock(mShared->mMutex);
    if (mShared->mExclusiveTaken) return kDisplayErrExclusiveModeAlreadySet;
    if (LostExclusive()) return kDisplayErrNoExclusiveMode;
    if (!(mCooperativeFlags & kCoopExclusive) && mDesktopGeneration != mShared->mDesktopGeneration)
        return kDisplayErrWrongMode;
    return kDisplayOk;
}

// Locks the shared mutex when no mode is set, so a caller must not hold it: std::mutex is not
// recursive.
TResult TDirectDraw::GetDisplayMode(TSurfaceDesc& desc) const {
    desc = TSurfaceDesc{};
    desc.mFlags = kSdWidth | kSdHeight | kSdPixelFormat | kSdPitch;
    if (mMode.mWidth > 0) {
        desc.mWidth = mMode.mWidth;
        desc.mHeight = mMode.mHeight;
        desc.mPixelFormat = ModeFormat(mMode.mBitsPerPixel);
    } else {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        const TDesktopInfo d = mShared->Desktop();
        desc.mWidth = d.mWidth;
        desc.mHeight = d.mHeight;
        if (d.mBitsPerPixel > 8) {
            desc.mPixelFormat = ModeFormat(d.mBitsPerPixel);
        } else {
            desc.mPixelFormat.mBitCount = static_cast<uint32_t>(d.mBitsPerPixel);  // palettised: no masks
        }
    }
    // Depths under 8 bits count as one byte per pixel, so a palettised desktop has a pitch equal
    // to its width; 1024 pixels at 16 bits give 2048.
    desc.mPitch = desc.mWidth * static_cast<int32_t>(std::max<uint32_t>(desc.mPixelFormat.mBitCount, 8) / 8);
    return kDisplayOk;
}

TResult TDirectDraw::EnumDisplayModes(std::vector<TSurfaceDesc>& modes) const {
    modes.clear();
    std::vector<TDisplayMode> sizes(std::begin(kBuiltInSizes), std::end(kBuiltInSizes));
    {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        const TDesktopInfo d = mShared->Desktop();
        sizes.push_back({d.mWidth, d.mHeight, 0});
        for (const TDisplayMode& m : mShared->mFaults.mExtraModes) sizes.push_back(m);
    }
    for (const TDisplayMode& size : sizes) {
        // A size with zero bits stands for both depths, one with its own depth for that depth
        // alone. With no extra modes, a 1920 x 1080 desktop gives eight modes; a 1024 x 768 one
        // repeats a built-in size and gives six.
        for (int32_t bits : {16, 32}) {
            if (size.mBitsPerPixel && size.mBitsPerPixel != bits) continue;
            if (size.mWidth <= 0 || size.mHeight <= 0) continue;
            const bool known = std::any_of(modes.begin(), modes.end(), [&](const TSurfaceDesc& m) {
                return m.mWidth == size.mWidth && m.mHeight == size.mHeight &&
                       static_cast<int32_t>(m.mPixelFormat.mBitCount) == bits;
            });
            if (known) continue;
            TSurfaceDesc m;
            m.mFlags = kSdWidth | kSdHeight | kSdPixelFormat;
            m.mWidth = size.mWidth;
            m.mHeight = size.mHeight;
            m.mPixelFormat = ModeFormat(bits);
            modes.push_back(m);
        }
    }
    return kDisplayOk;
}

// Checks the request against EnumDisplayModes, so 24 bits is refused whatever the size. Success
// only records the mode, which GetDisplayMode and CreateSurface then read.
TResult TDirectDraw::SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
    if (!(mCooperativeFlags & kCoopExclusive)) return kDisplayErrNoExclusiveMode;
    std::vector<TSurfaceDesc> modes;
    EnumDisplayModes(modes);
    const bool offered = std::any_of(modes.begin(), modes.end(), [&](const TSurfaceDesc& m) {
        return m.mWidth == width && m.mHeight == height &&
               static_cast<int32_t>(m.mPixelFormat.mBitCount) == bitsPerPixel;
    });
    if (!offered) return kDisplayErrInvalidMode;
    mMode = {width, height, bitsPerPixel};
    return kDisplayOk;
}

TResult TDirectDraw::RestoreDisplayMode() {
    mMode = TDisplayMode{};
    return kDisplayOk;
}

// Settles size, format and caps, then validates, then charges memory, then creates. A refusal
// therefore leaves the budget untouched and out empty.
TResult TDirectDraw::CreateSurface(const TSurfaceDesc& desc, std::shared_ptr<TSurface>& out) {
    out.reset();
    TSurfaceDesc mode;
    GetDisplayMode(mode);
    TSurfaceCaps caps = desc.mCaps;
    const bool primary = caps.mCaps & kCapsPrimarySurface;
    const bool flipChain =
        primary && (caps.mCaps & kCapsFlip) && (desc.mFlags & kSdBackBufferCount) && desc.mBackBufferCount > 0;
    const bool zBuffer = caps.mCaps & kCapsZBuffer;
    int32_t width, height;
    TPixelFormat format;

    if (primary) {
        if (flipChain && !(mCooperativeFlags & kCoopExclusive)) return kDisplayErrNoExclusiveMode;
        if (flipChain) {
            width = mode.mWidth;
            height = mode.mHeight;
        } else {
            // Without a flip chain the primary surface is as large as the window, though its
            // format still comes from the display mode.
            mShared->mBackend->GetWindowSize(width, height);
        }
        format = mode.mPixelFormat;
        caps.mCaps |= kCapsVideoMemory | (flipChain ? kCapsFrontBuffer | kCaps3DDevice : 0);
    } else {
        if (!(desc.mFlags & kSdWidth) || !(desc.mFlags & kSdHeight)) return kDisplayErrInvalidParams;
        width = desc.mWidth;
        height = desc.mHeight;
        format = (desc.mFlags & kSdPixelFormat) ? desc.mPixelFormat : mode.mPixelFormat;
        if (!(caps.mCaps & kCapsSystemMemory)) caps.mCaps |= kCapsVideoMemory;
    }
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return kDisplayErrInvalidParams;
    if (zBuffer ? !IsZBufferFormat(format) : !IsSupportedColorFormat(format)) return kDisplayErrInvalidPixelFormat;
    // Render targets with an alpha channel are refused unless the shared settings allow them; an
    // alpha flag with a zero mask does not count as one.
    if ((caps.mCaps & kCaps3DDevice) && (format.mFlags & kPfAlphaPixels) && format.mAlphaMask) {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        if (!mShared->mFaults.mAlphaRenderTargets) return kDisplayErrInvalidPixelFormat;
    }
    const int32_t levels = MipLevelCount(desc, width, height);
    if (levels < 1) return kDisplayErrInvalidParams;
    if (levels > 1) return CreateMipChain(width, height, format, caps, levels, !desc.mUncleared, out);
    const uint64_t bytes = uint64_t(width) * height * (format.mBitCount / 8) * (flipChain ? 2 : 1);
    if (bytes > kMaxSurfaceBytes) return kDisplayErrOutOfMemory;

    // The screen itself of a window costs nothing; everything else in video memory is charged.
    const bool charged = (caps.mCaps & kCapsVideoMemory) && !(primary && !flipChain);
    {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        if (charged) {
            // Test and charge share one lock, so two threads cannot both claim the last free
            // bytes.
            if (mShared->mVideoUsed + bytes > mShared->mFaults.mVideoMemoryBytes) return kDisplayErrOutOfVideoMemory;
            mShared->mVideoUsed += bytes;
        }
    }
    // Each surface carries its own share, and the shares must add up to the charge: a 640 x 480
    // chain at 16 bits is charged 1228800 bytes, 614400 for each buffer.
    const uint64_t each = charged ? (flipChain ? bytes / 2 : bytes) : 0;
    out = TSurfaceAccess::Create(mShared, width, height, format, caps, each, primary || !desc.mUncleared);
    if (flipChain) {
        TSurfaceCaps backCaps{kCapsBackBuffer | kCapsFlip | kCapsComplex | kCaps3DDevice | kCapsVideoMemory, 0};
        TSurfaceAccess::SetBackBuffer(*out, TSurfaceAccess::Create(mShared, width, height, format, backCaps, each));
    }
    if (primary) {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        mShared->mPrimary = out;
    }
    return kDisplayOk;
}

// Counts the halvings of the longer side down to 1, plus the top level: 256 x 64 gives 9. A
// missing or zero count means the full chain; CreateSurface turns -1 into an invalid parameter
// error.
int32_t TDirectDraw::MipLevelCount(const TSurfaceDesc& desc, int32_t width, int32_t height) {
    const uint32_t wanted = kCapsMipMap | kCapsTexture;
    if ((desc.mCaps.mCaps & wanted) != wanted) return 1;
    int32_t full = 1;
    for (int32_t side = std::max(width, height); side > 1; side /= 2) ++full;
    if (!(desc.mFlags & kSdMipMapCount) || desc.mMipMapCount == 0) return full;
    return desc.mMipMapCount <= full ? desc.mMipMapCount : -1;
}

TResult TDirectDraw::CreateMipChain(int32_t width, int32_t height, const TPixelFormat& format, const TSurfaceCaps& caps,
                                    int32_t levels, bool cleared, std::shared_ptr<TSurface>& out) {
    // Every level is charged; all or none of them are made.
    uint64_t bytes = 0;
    // The shorter side stays at 1 while the longer goes on halving: 4 x 2 at 32 bits adds 32, 8
    // and 4 bytes, 44 in all. The creating loop below must walk the same sizes, or the shares
    // would not match the charge.
    for (int32_t i = 0, w = width, h = height; i < levels; ++i, w = std::max(w / 2, 1), h = std::max(h / 2, 1))
        bytes += uint64_t(w) * h * (format.mBitCount / 8);
    if (bytes > kMaxSurfaceBytes) return kDisplayErrOutOfMemory;
    const bool charged = caps.mCaps & kCapsVideoMemory;
    if (charged) {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        if (mShared->mVideoUsed + bytes > mShared->mFaults.mVideoMemoryBytes) return kDisplayErrOutOfVideoMemory;
        mShared->mVideoUsed += bytes;
    }
    std::shared_ptr<TSurface> above;
    for (int32_t i = 0, w = width, h = height; i < levels; ++i, w = std::max(w / 2, 1), h = std::max(h / 2, 1)) {
        const uint64_t each = charged ? uint64_t(w) * h * (format.mBitCount / 8) : 0;
        std::shared_ptr<TSurface> level = TSurfaceAccess::Create(mShared, w, h, format, caps, each, cleared);
        if (above)
            TSurfaceAccess::SetMipNext(*above, level);
        else
            out = level;
        above = level;
    }
    return kDisplayOk;
}

TResult TDirectDraw::GetAvailableVidMem(const TSurfaceCaps& caps, uint32_t* total, uint32_t* free) const {
    std::lock_guard<std::mutex> lock(mShared->mMutex);
    uint64_t all = mShared->mFaults.mVideoMemoryBytes;
    // Capping the used amount at the budget keeps the unsigned subtraction from wrapping; an
    // overdrawn budget reports zero free.
    uint64_t left = all - std::min(all, mShared->mVideoUsed);
    if ((caps.mCaps & kCapsTexture) && !mShared->mFaults.mReportsTextureMemory) all = left = 0;
    // Values saturate at 32 bits, so a 4 GiB budget reads as 0xFFFFFFFF instead of 0. Either
    // pointer may be null.
    if (total) *total = static_cast<uint32_t>(std::min<uint64_t>(all, 0xFFFFFFFFu));
    if (free) *free = static_cast<uint32_t>(std::min<uint64_t>(left, 0xFFFFFFFFu));
    return kDisplayOk;
}

TResult TDirectDraw::GetCaps(TDirectDrawCaps& caps) const {
    TSurfaceCaps none;
    return GetAvailableVidMem(none, &caps.mTotalVideoMemory, &caps.mFreeVideoMemory);
}

TResult TDirectDraw::GetDeviceIdentifier(TDeviceIdentifier& id) const {
    id = TDeviceIdentifier{};
    std::snprintf(id.mDriver, sizeof id.mDriver, "tessavale-display");
    std::snprintf(id.mDescription, sizeof id.mDescription, "Tessavale software display %d", mDeviceIndex);
    id.mDriverVersionHigh = 1;
    id.mGuid[0] = 0x7e55a7a1u + static_cast<uint32_t>(mDeviceIndex);
    return kDisplayOk;
}

TResult TDirectDraw::RestoreAllSurfaces() {
    std::vector<std::shared_ptr<TSurface>> lost;
    {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        if (mShared->mExclusiveTaken) return kDisplayErrNoExclusiveMode;
        if (LostExclusive()) return kDisplayErrNoExclusiveMode;
        if (!(mCooperativeFlags & kCoopExclusive) && mDesktopGeneration != mShared->mDesktopGeneration)
            return kDisplayErrWrongMode;
        // Collects owning pointers under the lock, which keep the surfaces alive once it is
        // released; Restore then runs without this mutex held.
        for (TSurface* s : mShared->mSurfaces) {
            if (!TSurfaceAccess::Lost(*s)) continue;
            // A surface that is being destroyed on another thread has no owner left to restore it for.
            std::shared_ptr<TSurface> owned = s->weak_from_this().lock();
            if (owned) lost.push_back(std::move(owned));
        }
    }
    for (auto& s : lost) {
        TResult r = s->Restore();
        // The first failure ends the pass, and surfaces restored before it are not undone.
        if (Failed(r)) return r;
    }
    return kDisplayOk;
}

TResult TDirectDraw::FlipToGDISurface() { return kDisplayOk; }

// The object is made on the first request and kept, so later calls return the same one.
TResult TDirectDraw::GetDirect3D(std::shared_ptr<TDirect3D>& out) {
    if (!mDirect3D) {
        mDirect3D = std::make_shared<TDirect3D>();
        mDirect3D->mShared = mShared;
    }
    out = mDirect3D;
    return kDisplayOk;
}

}  // namespace os::display
