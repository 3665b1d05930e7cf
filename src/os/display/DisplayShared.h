#pragma once
// Inside the display layer: what every surface and display object of one display system
// shares (backend, faults, video-memory budget, the list of live surfaces), and the access
// the device and blitter have to surface pixels.

#include "os/display/Backend.h"
#include "os/display/Faults.h"
#include "os/display/Surface.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace os::display {

struct TDisplayShared {
    std::shared_ptr<TDisplayBackend> mBackend;
    std::thread::id mMainThread;

    mutable std::mutex mMutex;  // everything below
    TDisplayFaults mFaults;
    uint64_t mVideoUsed = 0;
    std::vector<TSurface*> mSurfaces;
    bool mExclusiveTaken = false;                // another program owns the screen
    uint32_t mExclusiveGeneration = 0;           // grows each time it takes it
    uint32_t mDesktopGeneration = 0;             // grows when the desktop mode changes
    TDesktopInfo mDesktopOverride{0, 0, 0, -1};  // from ChangeDesktopMode, 0 fields: not overridden
    bool mFullScreenOwner = false;               // one of our DirectDraw objects is exclusive

    std::atomic<bool> mFlipPending{false};
    std::atomic<bool> mPrimaryDirty{false};
    std::weak_ptr<TSurface> mPrimary;

    TDesktopInfo Desktop() const;  // caller holds mMutex
    bool OnMainThread() const { return std::this_thread::get_id() == mMainThread; }
    // Shows the primary surface now when on the main thread, else leaves it for PresentPending.
    void PrimaryChanged(TSurface& primary);
    void PresentPrimary(TSurface& primary);
};

// Pixels of a surface, for code that already holds the surface's mutex.
struct TSurfaceView {
    uint8_t* mPixels = nullptr;
    int32_t mPitch = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    const TFormatCodec* mCodec = nullptr;
    uint8_t* Row(int32_t y) const { return mPixels + static_cast<ptrdiff_t>(y) * mPitch; }
};

struct TSurfaceAccess {
    static std::shared_ptr<TSurface> Create(const std::shared_ptr<TDisplayShared>& shared, int32_t width,
                                            int32_t height, const TPixelFormat& format, const TSurfaceCaps& caps,
                                            uint64_t videoBytes, bool cleared = true);
    static std::mutex& Mutex(TSurface& s) { return s.mMutex; }
    static TSurfaceView View(TSurface& s) { return {s.mPixels.data(), s.mPitch, s.mWidth, s.mHeight, &s.mCodec}; }
    static bool Locked(const TSurface& s) { return s.mLocked; }
    static bool Lost(const TSurface& s) { return s.mLost.load(); }
    static void SetLost(TSurface& s, bool lost) { s.mLost.store(lost); }
    static void Touch(TSurface& s) { s.mVersion.fetch_add(1, std::memory_order_relaxed); }
    static const TSurfaceCaps& Caps(const TSurface& s) { return s.mCaps; }
    static const TPixelFormat& Format(const TSurface& s) { return s.mFormat; }
    static void Resize(TSurface& s, int32_t width, int32_t height, bool cleared = true);
    static void SetBackBuffer(TSurface& front, const std::shared_ptr<TSurface>& back);
    static void SetMipNext(TSurface& level, const std::shared_ptr<TSurface>& next) { level.mMipNext = next; }
    static TSurface* MipNext(const TSurface& level) { return level.mMipNext.get(); }
    static bool IsPrimary(const TSurface& s) { return s.mCaps.mCaps & kCapsPrimarySurface; }

    // 0xAARRGGBB words of a texture for sampling: the surface memory itself when it is
    // stored that way, else a converted copy remade after every change. Caller holds no lock.
    struct TTexels {
        const uint32_t* mWords = nullptr;
        int32_t mPitchWords = 0;
        int32_t mWidth = 0;
        int32_t mHeight = 0;
    };
    static TTexels SampleTexels(TSurface& s);
    // Whether every texel of a texture is opaque. Worked out once after each change of its
    // pixels, on the first draw that asks (a texel that is not opaque ends the look early), so
    // a picture loaded once is looked at once. Caller holds no lock.
    static bool AllOpaque(TSurface& s);
};

}  // namespace os::display
