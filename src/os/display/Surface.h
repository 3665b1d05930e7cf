#pragma once
// A surface: a rectangle of pixels in one pixel format, with rows `pitch` bytes apart.
// Primary surfaces with a back buffer form a flip chain; textures, render targets,
// off-screen plain surfaces and z-buffers are all surfaces.

#include "os/display/DisplayTypes.h"
#include "os/display/PixelFormat.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace os::display {

// Leaves the bytes a resize adds unset: surfaces clear their pixels themselves unless their
// creator writes every byte anyway.
template <class T>
struct TUninitializedAllocator : std::allocator<T> {
    TUninitializedAllocator() = default;
    template <class U>
    TUninitializedAllocator(const TUninitializedAllocator<U>&) {}
    template <class U>
    struct rebind {
        using other = TUninitializedAllocator<U>;
    };
    template <class U, class... TArgs>
    void construct(U* p, TArgs&&... args) {
        if constexpr (sizeof...(TArgs) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<TArgs>(args)...);
    }
};

struct TDisplayShared;
struct TSurfaceAccess;

class TSurface : public std::enable_shared_from_this<TSurface> {
public:
    ~TSurface();
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;

    TResult GetSurfaceDesc(TSurfaceDesc& desc) const;
    TResult GetPixelFormat(TPixelFormat& format) const;

    // Maps the pixels (of `rect`, or all) for the caller: desc.mSurface and desc.mPitch.
    // One lock at a time; blits into or out of a locked surface report it busy.
    TResult Lock(const TDisplayRect* rect, TSurfaceDesc& desc, uint32_t flags);
    TResult Unlock(const TDisplayRect* rect);

    // Copies `source` (its `sourceRect`, or all) onto `dest` (or all of this surface),
    // stretching when the sizes differ; kBltColorFill fills `dest` with fx->mFillColor;
    // kBltKeySource skips source pixels equal to the source's colour key. Rectangles are
    // clipped to the surfaces; an inverted rectangle is refused.
    TResult Blt(const TDisplayRect* dest, TSurface* source, const TDisplayRect* sourceRect, uint32_t flags,
                const TBltFx* fx);
    // Unscaled copy to (x, y), optionally with the source colour key; refused with
    // kDisplayErrInvalidRect when it does not fit inside this surface (no clipping).
    TResult BltFast(int32_t x, int32_t y, TSurface* source, const TDisplayRect* sourceRect, uint32_t flags);

    // Front surface of a flip chain: swaps in the back buffer and shows it.
    TResult Flip(TSurface* targetOverride, uint32_t flags);
    TResult GetFlipStatus(uint32_t flags) const;

    // kCapsBackBuffer from the front surface of a flip chain; kCapsZBuffer for an attached
    // z-buffer; kCapsMipMap from a mipmapped texture level, the next smaller level.
    TResult GetAttachedSurface(const TSurfaceCaps& caps, std::shared_ptr<TSurface>& out);
    TResult AddAttachedSurface(const std::shared_ptr<TSurface>& zBuffer);
    TResult DeleteAttachedSurface(uint32_t flags, TSurface* zBuffer);

    TResult SetColorKey(uint32_t flags, const TColorKey* key);
    TResult GetColorKey(uint32_t flags, TColorKey& key) const;

    TResult IsLost() const;
    // Gives a lost surface its memory back; its pixels are cleared and must be redrawn.
    TResult Restore();

private:
    friend struct TSurfaceAccess;
    TSurface() = default;

    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mPitch = 0;
    TPixelFormat mFormat;
    TFormatCodec mCodec;
    TSurfaceCaps mCaps;
    std::vector<uint8_t, TUninitializedAllocator<uint8_t>> mPixels;
    uint64_t mVideoBytes = 0;  // taken from the video-memory budget

    mutable std::mutex mMutex;
    bool mLocked = false;
    bool mLockedReadOnly = false;  // the lock held was taken only to read
    std::atomic<bool> mLost{false};
    bool mHasSourceKey = false;
    TColorKey mSourceKey;
    std::atomic<uint32_t> mVersion{0};  // grows with every change of the pixels

    std::shared_ptr<TSurface> mBackBuffer;  // front surface of a flip chain
    std::weak_ptr<TSurface> mFront;         // back buffer of a flip chain
    std::shared_ptr<TSurface> mZBuffer;
    std::shared_ptr<TSurface> mMipNext;  // the next smaller level of a mipmapped texture
    std::shared_ptr<TDisplayShared> mShared;

    // 0xAARRGGBB copy of a texture that is not stored as A8R8G8B8, for sampling.
    std::mutex mSampleMutex;
    std::vector<uint32_t> mSampleCopy;
    uint32_t mSampleVersion = ~0u;
    // Whether every texel is opaque, as found for mOpaqueVersion (under mSampleMutex).
    bool mOpaque = false;
    uint32_t mOpaqueVersion = ~0u;
};

}  // namespace os::display
