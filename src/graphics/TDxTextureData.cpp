/*
 * Keeps a texture's pixels in a DirectDraw surface and moves them in and out. CreateSurface picks
 * one of two routes: render targets and simple textures are made directly with a chain of
 * fallbacks, the rest through the texture helpers, and mMadeByD3dx later tells Upload and
 * LockForFill which way pixels go in. Lock and Unlock give access as 32-bit pixels whatever the
 * surface's format, through a converted copy where needed. After a device loss Restore rebuilds
 * the surface from the file names or the size that Release leaves in place.
 */
#include "graphics/TDxTextureData.h"

#include "core/Log.h"
#include "graphics/DisplayHost.h"
#include "graphics/TPlatform.h"
#include "graphics/TTexture.h"
#include "os/display/TextureHelpers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

using namespace os::display;

namespace {

// The alpha format picked among the device's texture formats, kept while the depth asked
// for stays the same.
struct TAlphaFormatCache {
    // False until a format has been found; a search that finds none leaves it false, so the next
    // alpha texture searches again.
    bool valid = false;
    uint32_t depth = 0;
    TPixelFormat format;
};
TAlphaFormatCache gAlphaFormat;

TDxTextureData* MakeTextureData() { return new TDxTextureData; }

// For 100 and a minimum of 2 this gives 128; a power of two at or above the minimum comes back
// unchanged. The minimum must be positive, or the shift would never grow it.
int SmallestPowerOfTwo(int n, int atLeast) {
    int side = atLeast;
    while (side < n) side <<= 1;
    return side;
}

// An 8-bit channel placed at a mask: a narrower mask keeps the top bits, a wider one is
// shifted up.
uint32_t ToMask(uint32_t value, uint32_t mask) {
    // A format without this channel contributes no bits, and countr_zero of 0 would give a useless
    // shift of 32.
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // With the 5-bit mask 0xF800, 200 becomes 200 >> 3 = 25, which lands at bit 11 as 0xC800.
    const uint32_t scaled = bits <= 8 ? value >> (8 - bits) : value << (bits - 8);
    return (scaled << shift) & mask;
}

uint32_t FromMask(uint32_t stored, uint32_t mask) {
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const uint32_t value = (stored & mask) >> shift;
    // The bits that a narrow mask dropped come back as zeros: 0xC800 under 0xF800 gives 200 again,
    // but a full 5-bit channel gives 248 and a set 1-bit alpha gives 128.
    return (bits <= 8 ? value << (8 - bits) : value >> (bits - 8)) & 0xFF;
}

// All four masks must match, since Lock hands such a surface's memory straight to the caller.
bool IsArgb32(const TPixelFormat& f) {
    return f.mBitCount == 32 && f.mRedMask == 0xFF0000 && f.mGreenMask == 0xFF00 && f.mBlueMask == 0xFF &&
           f.mAlphaMask == 0xFF000000u;
}

// The depths for which ConvertIn and ReadBack have a pixel layout; at other depths both return
// false.
bool DepthConvertible(uint32_t bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// Each kind of blit reports running out of video memory once per run, not once per frame.
bool gBlitOutOfMemoryReported = false;
bool gStretchOutOfMemoryReported = false;

}  // namespace

// Lets the platform make texture data and reset the format cache through plain function pointers.
void TDxTextureData::InstallHooks() { TPlatform::SetTextureDataHooks(&MakeTextureData, &ResetPixelFormatCache); }

// The cached format came from one device's list and may not exist on another.
void TDxTextureData::ResetPixelFormatCache() { gAlphaFormat = {}; }

TDxTextureData::~TDxTextureData() {
    // The surface holds its own link to the z-buffer, so it is detached before either is let go.
    if (mSurface && mZBuffer) mSurface->DeleteAttachedSurface(0, mZBuffer.get());
    mZBuffer.reset();
    mSurface.reset();
}

// Frees the surfaces but keeps the picture size, flags and file names, which Restore needs. A fill
// lock is forgotten here, so a later UnlockFill returns false instead of unlocking a new surface.
void TDxTextureData::Release() {
    if (!mSurface) return;
    if (mZBuffer) mSurface->DeleteAttachedSurface(0, mZBuffer.get());
    mZBuffer.reset();
    mSurface.reset();
    mLockedFill = false;
}

bool TDxTextureData::Restore() {
    bool restored;
    if (!mFileName.IsEmpty()) {
        // Local copies keep the names valid for the load and the log lines, whatever the load does
        // to the members.
        const TString file = mFileName;
        const TString mask = mMaskName;
        restored = LoadFromFile(file.CStr(), mask.IsEmpty() ? nullptr : mask.CStr());
        if (!restored) {
            if (!mask.IsEmpty())
                LogPrintf("TDxTextureData::Restore: Failed to restore from file %s and %s.", file.CStr(), mask.CStr());
            else
                LogPrintf("TDxTextureData::Restore: Failed to restore from file %s.", file.CStr());
        }
    } else {
        // A texture without a file gets a new surface of the same size; what had been drawn into
        // it is not brought back.
        restored = CreateSurface(mWidth, mHeight);
        // The last two figures show the surface the blank texture had.
        if (!restored)
            LogPrintf("TDxTextureData::Restore: Failed to restore %dx%d texture (%d,%d)", mWidth, mHeight,
                      mSurfaceWidth, mSurfaceHeight);
    }
    // A texture that cannot be rebuilt marks the whole platform broken, not just itself.
    if (!restored)
        if (TPlatform* platform = TPlatform::GetInstance()) platform->MarkBroken();
    return restored;
}

bool TDxTextureData::CreateSurface(int width, int height) {
    mOffsetX = mOffsetY = 0;
    if (width <= 0 || height <= 0) return false;
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform || !platform->GetDirectDraw() || !platform->GetDevice()) return false;
    int w = width, h = height;
    // The picture is centred in a square: 100 x 60 gets side 128 and offsets 14 and 34. A picture
    // that is already square keeps its size, even when that is no power of two.
    if (!(mTextureFlags & kTextureSimple) && platform->NeedsSquareTextures() && w != h) {
        const int side = std::max(SmallestPowerOfTwo(w, 2), SmallestPowerOfTwo(h, 2));
        mOffsetX = (side - w) >> 1;
        mOffsetY = (side - h) >> 1;
        w = h = side;
    }
    TSurfaceDesc mode;
    // Asked before Release, so that a failure here leaves the old surface in place.
    if (Failed(platform->GetDirectDraw()->GetDisplayMode(mode))) return false;
    Release();
    const bool direct = mTextureFlags & (kTextureRenderTarget | kTextureSimple);
    const bool made = direct ? CreateDirect(w, h, mode.mPixelFormat) : CreateThroughHelpers(w, h, mode.mPixelFormat);
    if (!made) return false;
    // The picture's size, not the padded one; a failed creation leaves the previous values.
    mWidth = width;
    mHeight = height;
    if ((mTextureFlags & kTextureRenderTarget) && (mTextureFlags & kTextureAlpha)) {
        // Being a render target once makes the device settle the surface's format.
        std::shared_ptr<TSurface> current;
        // The current target is saved and put back, so drawing in progress goes on where it was.
        platform->GetDevice()->GetRenderTarget(current);
        platform->GetDevice()->SetRenderTarget(mSurface, 0);
        platform->GetDevice()->SetRenderTarget(current, 0);
    }
    return true;
}

// For a caller that overwrites every pixel: the helpers skip their clearing, so the contents are
// undefined until then. The direct route clears regardless. The flag is reset on failure too, so
// it cannot leak into a later CreateSurface.
bool TDxTextureData::CreateSurfaceToFill(int width, int height) {
    mUncleared = true;
    const bool made = CreateSurface(width, height);
    mUncleared = false;
    return made;
}

// Replaces mSurface only on success, which lets CreateDirect try one description after another.
// The size is read back from the new surface instead of being taken from the request.
bool TDxTextureData::TryCreate(TSurfaceDesc desc) {
    std::shared_ptr<TSurface> surface;
    const TResult r = TPlatform::GetInstance()->GetDirectDraw()->CreateSurface(desc, surface);
    if (Failed(r)) {
        ReportIfOutOfVideoMemory(r);
        return false;
    }
    mSurface = surface;
    TSurfaceDesc made;
    mSurface->GetSurfaceDesc(made);
    mSurfaceWidth = made.mWidth;
    mSurfaceHeight = made.mHeight;
    return true;
}

// Tries the best description first and falls back step by step. With alpha the order is the cached
// device format, a format built by hand, the same in video memory, the texture without its render
// target flag, then a plain texture with no format asked for. Without alpha there is one retry in
// the other kind of memory.
bool TDxTextureData::CreateDirect(int width, int height, const TPixelFormat& display) {
    TPlatform& platform = *TPlatform::GetInstance();
    TDirectDraw& directDraw = *platform.GetDirectDraw();
    const bool simple = mTextureFlags & kTextureSimple;
    const bool renderTarget = mTextureFlags & kTextureRenderTarget;
    TSurfaceDesc desc;
    desc.mFlags = kSdCaps | kSdWidth | kSdHeight;
    desc.mWidth = width;
    desc.mHeight = height;
    desc.mCaps.mCaps = (simple ? kCapsOffscreenPlain : kCapsTexture) | (renderTarget ? kCaps3DDevice : 0);
    uint32_t total = 0, free = 0;
    // A failed query or a total of 0 counts as no usable video memory, and the surface goes to
    // system memory. So does a simple texture flagged slow.
    const bool memoryKnown = !Failed(directDraw.GetAvailableVidMem(desc.mCaps, &total, &free)) && total != 0;
    const bool systemMemory = !memoryKnown || (simple && (mTextureFlags & kTextureSlow));
    if (systemMemory) {
        desc.mCaps.mCaps |= kCapsSystemMemory;
    } else {
        desc.mCaps.mCaps |= kCapsVideoMemory;
        // The 64-bit product cannot wrap for large sizes; 1024 x 1024 at 32 bits is 4194304 bytes.
        // Reaching the free amount is reported to the platform, but creation is still attempted.
        const uint64_t bytes = uint64_t(width) * display.mBitCount * height / 8;
        if (free != 0 && display.mBitCount == 32 && bytes >= free) {
            LogPrintf("TDxTextureData::CreateSurface: Out of Memory in 32 bit mode. Tagging to restart.");
            platform.OutOfVideoMemory();
        }
    }

    bool made = false;
    if (mTextureFlags & kTextureAlpha) {
        // A render target on a device with separate texture memories asks for 32 bits even on a
        // 16-bit display.
        const uint32_t depth = renderTarget && platform.HasSeparateTextureMemories() ? 32 : display.mBitCount;
        // The device's list is read again only when the wanted depth changes or nothing is cached.
        if (!gAlphaFormat.valid || gAlphaFormat.depth != depth) {
            gAlphaFormat = {};
            std::vector<TPixelFormat> formats;
            platform.GetDevice()->EnumTextureFormats(formats);
            for (const TPixelFormat& f : formats) {
                const bool qualifies = (f.mFlags & kPfRgb) && (f.mFlags & kPfAlphaPixels) &&
                                       !(f.mFlags & kPfLuminance) && f.mBitCount == depth;
                if (!qualifies) continue;
                // The first qualifying format is taken, and a later one wins only with more alpha
                // bits and at least 3 blue bits. So 4-4-4-4 replaces 1-5-5-5, while 8-3-3-2 with
                // its 2 blue bits does not.
                if (!gAlphaFormat.valid ||
                    (std::popcount(f.mAlphaMask) > std::popcount(gAlphaFormat.format.mAlphaMask) &&
                     std::popcount(f.mBlueMask) >= 3)) {
                    gAlphaFormat.valid = true;
                    gAlphaFormat.depth = depth;
                    gAlphaFormat.format = f;
                }
            }
        }
        TSurfaceDesc withAlpha = desc;
        withAlpha.mFlags |= kSdPixelFormat;
        if (gAlphaFormat.valid) {
            withAlpha.mPixelFormat = gAlphaFormat.format;
            made = TryCreate(withAlpha);
        }
        if (!made) {
            // Without a usable device format, one is built: 4-4-4-4 on a 16-bit display, otherwise
            // the display's own colour masks with alpha in the top byte of 32 bits.
            withAlpha.mPixelFormat = display;
            withAlpha.mPixelFormat.mFlags |= kPfAlphaPixels;
            if (display.mBitCount == 16) {
                withAlpha.mPixelFormat = FormatA4R4G4B4();
            } else {
                withAlpha.mPixelFormat.mBitCount = 32;
                withAlpha.mPixelFormat.mAlphaMask = 0xFF000000u;
            }
            made = TryCreate(withAlpha);
            if (!made) {
                // Moves the request to video memory, which helps when the first choice was system
                // memory.
                withAlpha.mCaps.mCaps = (withAlpha.mCaps.mCaps & ~kCapsSystemMemory) | kCapsVideoMemory;
                made = TryCreate(withAlpha);
            }
        }
        if (!made && renderTarget) {
            // With the flag off the inner call cannot come back here, so the recursion is one
            // level deep. That call clears the surface itself and attaches no z-buffer; the flag
            // is then put back for the rest of the texture's life.
            mTextureFlags &= ~kTextureRenderTarget;
            made = CreateDirect(width, height, display);
            mTextureFlags |= kTextureRenderTarget;
            return made;
        }
        if (!made) {
            // Starts again from the description without a pixel format, so the driver chooses one.
            TSurfaceDesc plain = desc;
            plain.mCaps.mCaps = (plain.mCaps.mCaps & ~kCapsOffscreenPlain) | kCapsTexture;
            made = TryCreate(plain);
        }
        if (made) {
            // Success does not prove the format has alpha; a surface without it is kept and
            // logged.
            TPixelFormat got;
            mSurface->GetPixelFormat(got);
            if (!(got.mFlags & kPfAlphaPixels) || !got.mAlphaMask)
                LogPrintf("SURFACE request FAILED to get DDPF_ALPHAPIXELS.");
        }
    } else {
        made = TryCreate(desc);
        if (!made) {
            // Exactly one of the two memory bits is set at this point, so the exclusive or swaps
            // them.
            desc.mCaps.mCaps ^= kCapsSystemMemory | kCapsVideoMemory;
            made = TryCreate(desc);
        }
    }
    if (!made) return false;
    // New video memory holds leftovers, so the surface is filled with zeros before anyone draws
    // with it.
    Clear();
    if (mTextureFlags & kTextureRenderTarget) AttachZBuffer();
    return true;
}

// A failure here is logged and leaves a render target without a z-buffer; creation still succeeds.
void TDxTextureData::AttachZBuffer() {
    TPlatform& platform = *TPlatform::GetInstance();
    std::shared_ptr<TDirect3D> direct3d;
    std::vector<TPixelFormat> formats;
    TDeviceDesc device;
    platform.GetDevice()->GetCaps(device);
    if (!Failed(platform.GetDirectDraw()->GetDirect3D(direct3d)) && direct3d)
        direct3d->EnumZBufferFormats(device.mDeviceId, formats);
    TSurfaceDesc desc;
    desc.mFlags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
    // Uses the real surface size, since a z-buffer has to fit the surface it is attached to.
    desc.mWidth = mSurfaceWidth;
    desc.mHeight = mSurfaceHeight;
    desc.mCaps.mCaps = kCapsZBuffer | kCapsVideoMemory;
    // Takes the first format listed for the device, or a 16-bit one when the list is empty.
    desc.mPixelFormat = formats.empty() ? FormatZBuffer16() : formats.front();
    std::shared_ptr<TSurface> zBuffer;
    const TResult r = platform.GetDirectDraw()->CreateSurface(desc, zBuffer);
    if (Failed(r)) {
        ReportIfOutOfVideoMemory(r);
        LogPrintf("FAILED to create z-buffer for render surface!");
        return;
    }
    if (Failed(mSurface->AddAttachedSurface(zBuffer))) {
        LogPrintf("FAILED to attach z-buffer for render surface!");
        return;
    }
    // Stored only once attached, so Release never detaches a z-buffer that was not.
    mZBuffer = zBuffer;
}

bool TDxTextureData::CreateThroughHelpers(int width, int height, const TPixelFormat& display) {
    TPlatform& platform = *TPlatform::GetInstance();
    mMipLevels = (mTextureFlags & kTextureMipmap) ? -1 : 0;
    const bool alpha = mTextureFlags & kTextureAlpha;
    const TPixelFormat wanted = display.mBitCount == 16 ? (alpha ? FormatA4R4G4B4() : FormatR5G6B5())
                                                        : (alpha ? FormatA8R8G8B8() : FormatX8R8G8B8());
    TPixelFormat format = wanted;
    int w = width, h = height;
    std::shared_ptr<TSurface> surface;
    // Width, height and format go in as wishes and come back as what was really made, which is why
    // they are copies.
    const TResult r = CreateTexture(*platform.GetDirectDraw(), *platform.GetDevice(), w, h, format, surface,
                                    !mUncleared, mMipLevels == kAllMipLevels);
    if (Failed(r) || !surface) {
        ReportIfOutOfVideoMemory(r);
        return false;
    }
    mSurface = surface;
    // Adds to the offset from the square step: a 128 square enlarged to 256 moves the picture 64
    // further in.
    mOffsetX += (w - width) / 2;
    mOffsetY += (h - height) / 2;
    mSurfaceWidth = w;
    mSurfaceHeight = h;
    // A substituted format on a 32-bit display means the device is short of memory.
    if (!(format == wanted) && display.mBitCount == 32) platform.OutOfVideoMemory();
    mMadeByD3dx = true;
    return true;
}

// Expects rows of width * 4 bytes without gaps, each pixel as blue, green, red, alpha.
bool TDxTextureData::Upload(const uint8_t* pixels, int width, int height) {
    if (!mSurface || !pixels || width <= 0 || height <= 0) return false;
    if (mMadeByD3dx) {
        // The loader's own result: a failed upload must not pass for a loaded texture.
        const TResult r = LoadTextureFromMemory(*mSurface, reinterpret_cast<const uint32_t*>(pixels), width * 4,
                                                {0, 0, width, height}, mMipLevels);
        ReportIfOutOfVideoMemory(r);
        return !Failed(r);
    }
    return ConvertIn(pixels, width, height);
}

// Writes the pixels into the locked surface by its channel masks, for surfaces the helpers did not
// make and for the copy that Unlock sends back.
bool TDxTextureData::ConvertIn(const uint8_t* pixels, int width, int height) {
    TSurfaceDesc desc;
    TResult r = mSurface->Lock(nullptr, desc, kLockWait | kLockWriteOnly);
    if (Failed(r)) {
        ReportIfOutOfVideoMemory(r);
        return false;
    }
    const TPixelFormat& f = desc.mPixelFormat;
    const bool alpha = mTextureFlags & kTextureAlpha;
    // The smallest of picture, input and surface bounds the loop, so neither buffer is overrun
    // when they differ.
    const int rows = std::min({mHeight, height, desc.mHeight});
    const int columns = std::min({mWidth, width, desc.mWidth});
    bool converted = DepthConvertible(f.mBitCount);
    for (int y = 0; converted && y < rows; ++y) {
        // Input rows are stepped by the full input width even when fewer columns are copied,
        // surface rows by the pitch, which may include padding.
        const uint8_t* from = pixels + static_cast<size_t>(y) * width * 4;
        uint8_t* to = static_cast<uint8_t*>(desc.mSurface) + static_cast<size_t>(y) * desc.mPitch;
        for (int x = 0; x < columns; ++x, from += 4) {
            uint32_t word = ToMask(from[0], f.mBlueMask) | ToMask(from[1], f.mGreenMask) | ToMask(from[2], f.mRedMask);
            // A texture without the alpha flag gets all alpha bits set and so is opaque; 24-bit
            // pixels have no room for alpha.
            if (f.mBitCount != 24) word |= alpha ? ToMask(from[3], f.mAlphaMask) : f.mAlphaMask;
            switch (f.mBitCount) {
                case 15:
                case 16: {
                    const uint16_t half = static_cast<uint16_t>(word);
                    std::memcpy(to + x * 2, &half, 2);
                    break;
                }
                case 24:
                    // Low byte first, the order in which 24-bit surfaces keep blue, green and red.
                    to[x * 3] = static_cast<uint8_t>(word);
                    to[x * 3 + 1] = static_cast<uint8_t>(word >> 8);
                    to[x * 3 + 2] = static_cast<uint8_t>(word >> 16);
                    break;
                default: std::memcpy(to + x * 4, &word, 4); break;
            }
        }
    }
    // Reached for an unsupported depth too, so the surface never stays locked.
    r = mSurface->Unlock(nullptr);
    return converted && !Failed(r);
}

// Fills `out` as 32-bit pixels with alpha on top, in rows of mSurfaceWidth. Pixels outside the
// picture are not written, so the caller must have set them; Lock fills its copy with zeros first.
bool TDxTextureData::ReadBack(uint32_t* out) {
    TSurfaceDesc desc;
    if (Failed(mSurface->Lock(nullptr, desc, kLockWait | kLockReadOnly))) return false;
    const TPixelFormat& f = desc.mPixelFormat;
    // Alpha is read only if the texture wants it and the format has it; otherwise each pixel reads
    // as 255.
    const bool alpha = (mTextureFlags & kTextureAlpha) && f.mAlphaMask;
    const bool converted = DepthConvertible(f.mBitCount);
    const int rows = std::min({mHeight, mSurfaceHeight, desc.mHeight});
    const int columns = std::min({mWidth, mSurfaceWidth, desc.mWidth});
    for (int y = 0; converted && y < rows; ++y) {
        const uint8_t* from = static_cast<const uint8_t*>(desc.mSurface) + static_cast<size_t>(y) * desc.mPitch;
        for (int x = 0; x < columns; ++x) {
            uint32_t stored = 0;
            if (f.mBitCount <= 16) {
                uint16_t half;
                std::memcpy(&half, from + x * 2, 2);
                stored = half;
            } else if (f.mBitCount == 24) {
                stored = from[x * 3] | (from[x * 3 + 1] << 8) | (from[x * 3 + 2] << 16);
            } else {
                std::memcpy(&stored, from + x * 4, 4);
            }
            const uint32_t a = alpha ? FromMask(stored, f.mAlphaMask) : 255;
            out[static_cast<size_t>(y) * mSurfaceWidth + x] = (a << 24) | (FromMask(stored, f.mRedMask) << 16) |
                                                              (FromMask(stored, f.mGreenMask) << 8) |
                                                              FromMask(stored, f.mBlueMask);
        }
    }
    mSurface->Unlock(nullptr);
    return converted;
}

// Gives 32-bit pixels, either the surface's own memory or a converted copy. The row length counts
// pixels, not bytes. Each successful call needs an Unlock, and a second Lock before it fails.
bool TDxTextureData::Lock(uint8_t** pixels, unsigned* rowLength) {
    if (!mSurface || !pixels || !rowLength || mLockedCopy || mLockedDirect) return false;
    TPixelFormat format;
    if (Failed(mSurface->GetPixelFormat(format))) return false;
    if (IsArgb32(format)) {
        TSurfaceDesc desc;
        if (Failed(mSurface->Lock(nullptr, desc, kLockWait))) return false;
        *pixels = static_cast<uint8_t*>(desc.mSurface);
        *rowLength = static_cast<unsigned>(desc.mPitch / 4);
        mLockedDirect = true;
        return true;
    }
    const uint64_t words = uint64_t(mSurfaceWidth) * uint64_t(mSurfaceHeight);
    // Refuses empty surfaces and caps the copy at 2^30 pixels, which is 4 GiB.
    if (words == 0 || words > (uint64_t(1) << 30)) return false;
    mLockCopy.assign(static_cast<size_t>(words), 0);
    if (!ReadBack(mLockCopy.data())) {
        mLockCopy.clear();
        return false;
    }
    mLockedCopy = true;
    *pixels = reinterpret_cast<uint8_t*>(mLockCopy.data());
    *rowLength = static_cast<unsigned>(mSurfaceWidth);
    return true;
}

void TDxTextureData::Unlock() {
    // Direct access has already changed the surface, so releasing the lock and refreshing the
    // smaller levels is all that remains.
    if (mLockedDirect) {
        mLockedDirect = false;
        if (mSurface) mSurface->Unlock(nullptr);
        RefreshMipLevels();
        return;
    }
    if (!mLockedCopy) return;
    mLockedCopy = false;
    // The copy goes back through the hand conversion, whoever made the surface.
    const bool madeByHelpers = mMadeByD3dx;
    // Upload chooses its path by this flag, so it is off for that one call and restored right
    // after.
    mMadeByD3dx = false;
    // The copy's rows are mSurfaceWidth long, so that width has to be passed, not the picture's.
    if (mSurface) Upload(reinterpret_cast<const uint8_t*>(mLockCopy.data()), mSurfaceWidth, mSurfaceHeight);
    mMadeByD3dx = madeByHelpers;
    RefreshMipLevels();
    mLockCopy.clear();
    mLockCopy.shrink_to_fit();
}

// Lets a loader write straight into the surface and skip the extra copy of Upload. False means the
// caller has to use another way. The size returned is the surface's, which may exceed the
// picture's, and the pitch is in bytes.
bool TDxTextureData::LockForFill(uint8_t** pixels, size_t* pitch, int* width, int* height, bool* clearAlpha) {
    // Only the helpers' textures store the pixels as they come (less alpha on a format without
    // it); the hand conversion of the others sets alpha by the texture's flags instead.
    if (!mSurface || !mMadeByD3dx || mLockedCopy || mLockedDirect || mLockedFill) return false;
    TPixelFormat format;
    if (Failed(mSurface->GetPixelFormat(format))) return false;
    const TFormatCodec codec = TFormatCodec::For(format);
    if (!codec.mIsArgb32) return false;
    TSurfaceDesc desc;
    // Write-only: the old pixels must not be read, and the caller has to write all it wants kept.
    if (Failed(mSurface->Lock(nullptr, desc, kLockWait | kLockWriteOnly))) return false;
    *pixels = static_cast<uint8_t*>(desc.mSurface);
    *pitch = static_cast<size_t>(desc.mPitch);
    *width = desc.mWidth;
    *height = desc.mHeight;
    *clearAlpha = !codec.mHasAlpha;
    mLockedFill = true;
    return true;
}

// True only when the pixels really reached the surface; false without a fill lock, after a Release
// in between, or when the unlock fails.
bool TDxTextureData::UnlockFill() {
    if (!mLockedFill) return false;
    mLockedFill = false;
    if (!mSurface) return false;
    const TResult r = mSurface->Unlock(nullptr);
    ReportIfOutOfVideoMemory(r);
    if (Failed(r)) return false;
    RefreshMipLevels();
    return true;
}

void TDxTextureData::RefreshMipLevels() {
    // The smaller levels follow what was written into the largest.
    if (mSurface && mMipLevels == kAllMipLevels) ReportIfOutOfVideoMemory(GenerateMipLevels(*mSurface));
}

void TDxTextureData::Clear() {
    if (!mSurface) return;
    TBltFx fx;
    fx.mFillColor = 0;
    TResult r = mSurface->Blt(nullptr, nullptr, nullptr, kBltColorFill | kBltWait, &fx);
    // A lost surface gets its memory back and is filled once more; a second failure is only
    // reported.
    if (r == kDisplayErrSurfaceLost) {
        mSurface->Restore();
        r = mSurface->Blt(nullptr, nullptr, nullptr, kBltColorFill | kBltWait, &fx);
    }
    ReportIfOutOfVideoMemory(r);
}

// Copies pixels to the target texture, or to the back buffer when `target` is null, without the 3D
// device, so no blending or rotation applies.
void TDxTextureData::Blit(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& target) {
    TPlatform* platform = TPlatform::GetInstance();
    if (!mSurface || !platform) return;
    TDisplayRect from{0, 0, mWidth, mHeight};
    if (source) from = {source->left, source->top, source->right, source->bottom};
    std::shared_ptr<TSurface> dest;
    if (target) {
        // A target whose data is of another kind or has no surface leaves `dest` empty, and
        // nothing is drawn.
        auto* data = dynamic_cast<TDxTextureData*>(target->GetData());
        if (data) dest = data->GetSurface();
    } else {
        dest = platform->GetBackBuffer();
    }
    if (!dest) return;
    TDisplayHost* host = GetDisplayHost();
    float scale = 1.0f;
    // Scaling applies just to the back buffer of an embedded display, the one that is created at a
    // scaled size.
    const bool stretched = !target && host && host->IsEmbedded() && host->GetMouseScale(scale) && scale > 0.0f;
    TDisplayRect to{x, y, x + from.Width(), y + from.Height()};
    TResult r;
    bool* reported = &gBlitOutOfMemoryReported;
    if (stretched) {
        reported = &gStretchOutOfMemoryReported;
        // Each edge is rounded by itself so neighbours meet without a gap: at scale 1.5, a picture
        // from 10 to 15 covers 15 to 23, and the next one starts at 23.
        to = {static_cast<int32_t>(to.left * scale + 0.5f), static_cast<int32_t>(to.top * scale + 0.5f),
              static_cast<int32_t>(to.right * scale + 0.5f), static_cast<int32_t>(to.bottom * scale + 0.5f)};
        r = dest->Blt(&to, mSurface.get(), &from, kBltWait, nullptr);
    } else {
        r = dest->BltFast(x, y, mSurface.get(), &from, kBltFastWait);
    }
    if (!Failed(r)) return;
    // A lost surface cannot be drawn by any path, so the platform is told and the slow copy is
    // skipped.
    if (r == kDisplayErrSurfaceLost) {
        platform->MarkBroken();
        return;
    }
    // The flag belongs to the path taken, so a plain and a stretched blit can each report once.
    if (!*reported && r == kDisplayErrOutOfVideoMemory) {
        *reported = true;
        platform->OutOfVideoMemory();
    }
    // The slow path copies pixel by pixel through a plain blit, which any surface pair takes.
    dest->Blt(&to, mSurface.get(), &from, kBltWait, nullptr);
}
