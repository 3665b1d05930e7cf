/*
 * Creates surfaces, lends their pixels to callers and copies, fills, flips and restores them. A
 * surface's mMutex is held while its state is checked and its pixels are changed, and mLocked
 * keeps blits and flips out for as long as a caller holds the mapped pixels. Changes end in Touch,
 * which goes with the version number that SampleTexels and AllOpaque compare to know whether their
 * stored results still hold. A changed primary surface is then reported to the shared display
 * state through PrimaryChanged, after the surface's mutex is released. The shared state also lists
 * the living surfaces, under a mutex of its own.
 */
#include "os/display/Surface.h"

#include "os/display/Blitter.h"
#include "os/display/DisplayShared.h"

#include <algorithm>
#include <cstring>

namespace os::display {
namespace {

TDisplayRect WholeOf(const TSurface& s) {
    TSurfaceDesc d;
    s.GetSurfaceDesc(d);
    return {0, 0, d.mWidth, d.mHeight};
}

// A rectangle of no width or height counts as inverted too, so Inside refuses empty rectangles as
// well as those that reach over an edge.
bool Inverted(const TDisplayRect& r) { return r.right <= r.left || r.bottom <= r.top; }

bool Inside(const TDisplayRect& r, int32_t width, int32_t height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && !Inverted(r);
}

}  // namespace

// mShared and mCodec are set before Resize, which uses both. The shared mutex is taken only after
// Resize, because Resize locks it as well and it is not recursive. The list holds plain pointers
// that keep nothing alive; the destructor takes them out again. The video bytes are only noted
// here, not added to mVideoUsed.
std::shared_ptr<TSurface> TSurfaceAccess::Create(const std::shared_ptr<TDisplayShared>& shared, int32_t width,
                                                 int32_t height, const TPixelFormat& format, const TSurfaceCaps& caps,
                                                 uint64_t videoBytes, bool cleared) {
    std::shared_ptr<TSurface> s(new TSurface());
    s->mShared = shared;
    s->mFormat = format;
    s->mCodec = TFormatCodec::For(format);
    s->mCaps = caps;
    s->mVideoBytes = videoBytes;
    Resize(*s, width, height, cleared);
    std::lock_guard<std::mutex> lock(shared->mMutex);
    shared->mSurfaces.push_back(s.get());
    return s;
}

void TSurfaceAccess::Resize(TSurface& s, int32_t width, int32_t height, bool cleared) {
    int32_t padding;
    {
        std::lock_guard<std::mutex> lock(s.mShared->mMutex);
        padding = std::clamp(s.mShared->mFaults.mPitchPadding, 0, 4096);
    }
    const int32_t bytes = static_cast<int32_t>(s.mCodec.mBytes);
    s.mWidth = width;
    s.mHeight = height;
    // Rounds the row up to a multiple of 4 bytes, which SampleTexels relies on when it divides the
    // pitch by 4. Five pixels of 2 bytes without padding take 10 bytes and get a pitch of 12.
    s.mPitch = ((width * bytes + padding + 3) / 4) * 4;
    const size_t size = static_cast<size_t>(s.mPitch) * height;
    if (cleared) {
        s.mPixels.assign(size, 0);
    } else {
        // Emptied first so that a growing vector has no old pixels to carry over to its new
        // memory; the allocator then leaves the bytes unset.
        s.mPixels.clear();
        s.mPixels.resize(size);
    }
    Touch(s);
}

void TSurfaceAccess::SetBackBuffer(TSurface& front, const std::shared_ptr<TSurface>& back) {
    // The front surface owns the back one, which points back only weakly. Two shared pointers
    // would keep each other alive for good.
    front.mBackBuffer = back;
    back->mFront = front.weak_from_this();
}

// Gives the texels as 32-bit words. A 32-bit format with alpha is handed out in place, with the
// surface's own pitch; others are decoded into mSampleCopy, with rows packed at the width. Either
// way the pointer is into memory of the surface, which must outlive its use.
TSurfaceAccess::TTexels TSurfaceAccess::SampleTexels(TSurface& s) {
    TTexels t;
    t.mWidth = s.mWidth;
    t.mHeight = s.mHeight;
    if (s.mCodec.mIsArgb32 && s.mCodec.mHasAlpha) {
        t.mWords = reinterpret_cast<const uint32_t*>(s.mPixels.data());
        t.mPitchWords = s.mPitch / 4;
        return t;
    }
    std::lock_guard<std::mutex> sampleLock(s.mSampleMutex);
    // Read before the pixels are locked: if a blit gets in between, the copy is stamped with the
    // older number and is merely made again at the next call.
    const uint32_t version = s.mVersion.load(std::memory_order_relaxed);
    if (s.mSampleVersion != version || s.mSampleCopy.size() != static_cast<size_t>(s.mWidth) * s.mHeight) {
        // The sample mutex is taken before the pixel mutex here and in AllOpaque. Keep that order,
        // as the reverse could deadlock.
        std::lock_guard<std::mutex> lock(s.mMutex);
        s.mSampleCopy.resize(static_cast<size_t>(s.mWidth) * s.mHeight);
        for (int32_t y = 0; y < s.mHeight; ++y) {
            const uint8_t* row = s.mPixels.data() + static_cast<size_t>(y) * s.mPitch;
            uint32_t* out = s.mSampleCopy.data() + static_cast<size_t>(y) * s.mWidth;
            for (int32_t x = 0; x < s.mWidth; ++x) out[x] = s.mCodec.Decode(s.mCodec.Load(row + x * s.mCodec.mBytes));
        }
        s.mSampleVersion = version;
    }
    t.mWords = s.mSampleCopy.data();
    t.mPitchWords = s.mWidth;
    return t;
}

// Scans the texels once per version and remembers the answer. The scan stops at the first row that
// has a texel not fully opaque.
bool TSurfaceAccess::AllOpaque(TSurface& s) {
    if (!s.mCodec.mHasAlpha) return true;
    std::lock_guard<std::mutex> sampleLock(s.mSampleMutex);
    const uint32_t version = s.mVersion.load(std::memory_order_relaxed);
    if (s.mOpaqueVersion == version) return s.mOpaque;
    std::lock_guard<std::mutex> lock(s.mMutex);
    bool opaque = true;
    for (int32_t y = 0; y < s.mHeight && opaque; ++y) {
        const uint8_t* row = s.mPixels.data() + static_cast<size_t>(y) * s.mPitch;
        if (s.mCodec.mIsArgb32) {
            const auto* words = reinterpret_cast<const uint32_t*>(row);
            // Only alpha bits that are set in every word survive. One texel of 0x80123456 turns
            // the result into 0x80000000, so the row is not opaque.
            uint32_t all = 0xFF000000u;
            for (int32_t x = 0; x < s.mWidth; ++x) all &= words[x];
            opaque = all == 0xFF000000u;
        } else {
            for (int32_t x = 0; x < s.mWidth && opaque; ++x)
                opaque = s.mCodec.Decode(s.mCodec.Load(row + x * s.mCodec.mBytes)) >> 24 == 0xFF;
        }
    }
    s.mOpaque = opaque;
    s.mOpaqueVersion = version;
    return opaque;
}

// Takes the shared mutex, so the last reference to a surface must not be dropped by code that
// holds it.
TSurface::~TSurface() {
    std::lock_guard<std::mutex> lock(mShared->mMutex);
    auto& list = mShared->mSurfaces;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The counter is unsigned, so no more is taken off than it holds: 300 bytes from 100 leave 0
    // and do not wrap round.
    mShared->mVideoUsed -= std::min(mShared->mVideoUsed, mVideoBytes);
}

// Takes no lock itself, because Lock calls it with mMutex already held.
TResult TSurface::GetSurfaceDesc(TSurfaceDesc& desc) const {
    desc = TSurfaceDesc{};
    desc.mFlags = kSdCaps | kSdWidth | kSdHeight | kSdPitch | kSdPixelFormat;
    desc.mWidth = mWidth;
    desc.mHeight = mHeight;
    desc.mPitch = mPitch;
    desc.mPixelFormat = mFormat;
    desc.mCaps = mCaps;
    if (mBackBuffer) {
        desc.mFlags |= kSdBackBufferCount;
        desc.mBackBufferCount = 1;
    }
    if (mCaps.mCaps & kCapsMipMap) {
        desc.mFlags |= kSdMipMapCount;
        desc.mMipMapCount = 1;
        // Counts from this level downwards: the top of a chain of three reports 3.
        for (const TSurface* level = mMipNext.get(); level; level = level->mMipNext.get()) ++desc.mMipMapCount;
    }
    if (mHasSourceKey) {
        desc.mFlags |= kSdColorKeySource;
        desc.mSourceColorKey = mSourceKey;
    }
    return kDisplayOk;
}

TResult TSurface::GetPixelFormat(TPixelFormat& format) const {
    format = mFormat;
    return kDisplayOk;
}

TResult TSurface::Lock(const TDisplayRect* rect, TSurfaceDesc& desc, uint32_t flags) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mLost) return kDisplayErrSurfaceLost;
    if (mLocked) return kDisplayErrSurfaceBusy;
    TDisplayRect r = rect ? *rect : TDisplayRect{0, 0, mWidth, mHeight};
    // Unlike the target of a blit, a rectangle that reaches outside is refused and not clipped,
    // since the caller writes through a bare pointer.
    if (!Inside(r, mWidth, mHeight)) return kDisplayErrInvalidRect;
    GetSurfaceDesc(desc);
    // With a pitch of 12 and 2 bytes a pixel, left 3 and top 2 give byte 2 * 12 + 3 * 2 = 30. The
    // caller steps by the full pitch even for a part of the surface.
    desc.mSurface =
        mPixels.data() + static_cast<ptrdiff_t>(r.top) * mPitch + static_cast<ptrdiff_t>(r.left) * mCodec.mBytes;
    // The mutex is released on return; from then until Unlock this flag alone makes others report
    // the surface busy.
    mLocked = true;
    mLockedReadOnly = flags & kLockReadOnly;
    return kDisplayOk;
}

TResult TSurface::Unlock(const TDisplayRect*) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mLocked) return kDisplayErrNotLocked;
        mLocked = false;
        // A lock for reading changed nothing: the pixels keep their version (and what was
        // worked out from them), and a screen read back is not shown again.
        if (mLockedReadOnly) return kDisplayOk;
        TSurfaceAccess::Touch(*this);
    }
    if (TSurfaceAccess::IsPrimary(*this)) mShared->PrimaryChanged(*this);
    return kDisplayOk;
}

TResult TSurface::Blt(const TDisplayRect* dest, TSurface* source, const TDisplayRect* sourceRect, uint32_t flags,
                      const TBltFx* fx) {
    TDisplayRect to = dest ? *dest : WholeOf(*this);
    if (Inverted(to)) return kDisplayErrInvalidRect;
    if (flags & kBltColorFill) {
        if (!fx) return kDisplayErrInvalidParams;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mLost) return kDisplayErrSurfaceLost;
            if (mLocked) return kDisplayErrSurfaceBusy;
            // A fill from -10 to 20 becomes 0 to 20. One wholly outside changes no pixels and
            // keeps the version, yet still succeeds.
            TDisplayRect clipped{std::max(to.left, 0), std::max(to.top, 0), std::min(to.right, mWidth),
                                 std::min(to.bottom, mHeight)};
            if (!Inverted(clipped)) {
                FillRect(TSurfaceAccess::View(*this), clipped, fx->mFillColor);
                TSurfaceAccess::Touch(*this);
            }
        }
        if (TSurfaceAccess::IsPrimary(*this)) mShared->PrimaryChanged(*this);
        return kDisplayOk;
    }
    if (!source) return kDisplayErrInvalidParams;
    TDisplayRect from = sourceRect ? *sourceRect : WholeOf(*source);
    {
        // A surface copied onto itself has one mutex, which must not be locked twice. For two
        // surfaces std::lock takes both without deadlock, even when another thread copies the
        // opposite way.
        std::unique_lock<std::mutex> first(mMutex, std::defer_lock);
        std::unique_lock<std::mutex> second(source->mMutex, std::defer_lock);
        if (source == this)
            first.lock();
        else
            std::lock(first, second);
        if (mLost || source->mLost) return kDisplayErrSurfaceLost;
        if (mLocked || source->mLocked) return kDisplayErrSurfaceBusy;
        // The source rectangle has to lie inside its surface, while `to` goes on to CopyRect
        // unclipped.
        if (!Inside(from, source->mWidth, source->mHeight)) return kDisplayErrInvalidRect;
        TColorKey key;
        const TColorKey* keyPtr = nullptr;
        // A key given in `fx` goes before the one stored in the source. When the stored key is
        // asked for but none is set, the copy is a plain one.
        if ((flags & kBltKeySourceOverride) && fx) {
            key = fx->mSourceColorKey;
            keyPtr = &key;
        } else if ((flags & kBltKeySource) && source->mHasSourceKey) {
            key = source->mSourceKey;
            keyPtr = &key;
        }
        CopyRect(TSurfaceAccess::View(*this), to, TSurfaceAccess::View(*source), from, keyPtr);
        TSurfaceAccess::Touch(*this);
    }
    if (TSurfaceAccess::IsPrimary(*this)) mShared->PrimaryChanged(*this);
    return kDisplayOk;
}

TResult TSurface::BltFast(int32_t x, int32_t y, TSurface* source, const TDisplayRect* sourceRect, uint32_t flags) {
    if (!source) return kDisplayErrInvalidParams;
    TDisplayRect from = sourceRect ? *sourceRect : WholeOf(*source);
    if (Inverted(from)) return kDisplayErrInvalidRect;
    // The target takes the size of the source rectangle, so the Blt below has nothing to stretch.
    TDisplayRect to{x, y, x + from.Width(), y + from.Height()};
    // The fast copy does no clipping: what does not fit is refused, as by the interface this
    // layer stands in for, and callers fall back to Blt.
    if (mLost || source->mLost) return kDisplayErrSurfaceLost;
    if (!Inside(to, mWidth, mHeight)) return kDisplayErrInvalidRect;
    return Blt(&to, source, &from, (flags & kBltFastSourceColorKey) ? kBltKeySource : 0, nullptr);
}

TResult TSurface::Flip(TSurface*, uint32_t) {
    if (!mBackBuffer) return kDisplayErrNotFlippable;
    {
        std::scoped_lock lock(mMutex, mBackBuffer->mMutex);
        if (mLost || mBackBuffer->mLost) return kDisplayErrSurfaceLost;
        if (mLocked || mBackBuffer->mLocked) return kDisplayErrSurfaceBusy;
        // Swaps the memory and copies no pixels. Width, pitch and format stay with their surfaces,
        // so both must agree in them. Each now shows other pixels, hence the two calls of Touch.
        mPixels.swap(mBackBuffer->mPixels);
        TSurfaceAccess::Touch(*this);
        TSurfaceAccess::Touch(*mBackBuffer);
    }
    mShared->PrimaryChanged(*this);
    return kDisplayOk;
}

TResult TSurface::GetFlipStatus(uint32_t) const {
    if (mLost) return kDisplayErrSurfaceLost;
    return mShared->mFlipPending.load() ? kDisplayErrWasStillDrawing : kDisplayOk;
}

// When several kinds are asked for at once, the first one present wins, in the order back buffer,
// z-buffer, mip level. On failure `out` is null.
TResult TSurface::GetAttachedSurface(const TSurfaceCaps& caps, std::shared_ptr<TSurface>& out) {
    out.reset();
    if ((caps.mCaps & kCapsBackBuffer) && mBackBuffer) {
        out = mBackBuffer;
    } else if ((caps.mCaps & kCapsZBuffer) && mZBuffer) {
        out = mZBuffer;
    } else if ((caps.mCaps & kCapsMipMap) && mMipNext) {
        out = mMipNext;
    }
    return out ? kDisplayOk : kDisplayErrNotFound;
}

TResult TSurface::AddAttachedSurface(const std::shared_ptr<TSurface>& zBuffer) {
    if (!zBuffer || !(zBuffer->mCaps.mCaps & kCapsZBuffer)) return kDisplayErrInvalidParams;
    if (zBuffer->mWidth != mWidth || zBuffer->mHeight != mHeight) return kDisplayErrInvalidParams;
    mZBuffer = zBuffer;
    return kDisplayOk;
}

TResult TSurface::DeleteAttachedSurface(uint32_t, TSurface* zBuffer) {
    // A null `zBuffer` detaches whichever one is attached; another must be the attached one.
    if (!mZBuffer || (zBuffer && zBuffer != mZBuffer.get())) return kDisplayErrNotFound;
    mZBuffer.reset();
    return kDisplayOk;
}

TResult TSurface::SetColorKey(uint32_t flags, const TColorKey* key) {
    if (!(flags & kColorKeySource)) return kDisplayErrInvalidParams;
    std::lock_guard<std::mutex> lock(mMutex);
    // A null key removes the stored one. The upper bound is raised to the lower where needed, so
    // low 5 with high 0 becomes the single value 5.
    mHasSourceKey = key != nullptr;
    if (key) {
        mSourceKey = *key;
        mSourceKey.mHigh = std::max(key->mHigh, key->mLow);
    }
    return kDisplayOk;
}

TResult TSurface::GetColorKey(uint32_t flags, TColorKey& key) const {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!(flags & kColorKeySource) || !mHasSourceKey) return kDisplayErrNotFound;
    key = mSourceKey;
    return kDisplayOk;
}

TResult TSurface::IsLost() const { return mLost ? kDisplayErrSurfaceLost : kDisplayOk; }

TResult TSurface::Restore() {
    {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        if (mShared->mExclusiveTaken) return kDisplayErrNoExclusiveMode;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    // The exchange tells whether the surface was lost. One that was not keeps its pixels, and so
    // do the back buffer and mip levels below.
    if (mLost.exchange(false)) {
        std::fill(mPixels.begin(), mPixels.end(), uint8_t{0});
        TSurfaceAccess::Touch(*this);
    }
    if (mBackBuffer && mBackBuffer->mLost.exchange(false)) {
        std::lock_guard<std::mutex> backLock(mBackBuffer->mMutex);
        std::fill(mBackBuffer->mPixels.begin(), mBackBuffer->mPixels.end(), uint8_t{0});
        TSurfaceAccess::Touch(*mBackBuffer);
    }
    // The levels of a mipmapped texture come back with it.
    for (TSurface* level = mMipNext.get(); level; level = level->mMipNext.get()) {
        std::lock_guard<std::mutex> levelLock(level->mMutex);
        if (!level->mLost.exchange(false)) continue;
        std::fill(level->mPixels.begin(), level->mPixels.end(), uint8_t{0});
        TSurfaceAccess::Touch(*level);
    }
    return kDisplayOk;
}

}  // namespace os::display
