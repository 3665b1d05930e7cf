/*
 * Works out the desktop to report and gets the primary surface's pixels to the backend as 32-bit
 * words. A change made off the main thread only raises mPrimaryDirty, which stays up until the
 * next PresentPrimary.
 */
#include "os/display/DisplayShared.h"

#include <vector>

namespace os::display {

TDesktopInfo TDisplayShared::Desktop() const {
    TDesktopInfo d = mBackend->GetDesktop();
    // Later layers win: the backend's answer, then the faults, then the override, each field on
    // its own where it is above 0.
    if (mFaults.mDesktopWidth > 0) d.mWidth = mFaults.mDesktopWidth;
    if (mFaults.mDesktopHeight > 0) d.mHeight = mFaults.mDesktopHeight;
    if (mFaults.mDesktopBitsPerPixel > 0) d.mBitsPerPixel = mFaults.mDesktopBitsPerPixel;
    if (mDesktopOverride.mWidth > 0) d.mWidth = mDesktopOverride.mWidth;
    if (mDesktopOverride.mHeight > 0) d.mHeight = mDesktopOverride.mHeight;
    if (mDesktopOverride.mBitsPerPixel > 0) d.mBitsPerPixel = mDesktopOverride.mBitsPerPixel;
    // 8 bits give 256 colours, 16 give -1.
    d.mColours = d.mBitsPerPixel > 8 ? -1 : (1 << d.mBitsPerPixel);
    return d;
}

void TDisplayShared::PrimaryChanged(TSurface& primary) {
    if (OnMainThread())
        PresentPrimary(primary);
    else
        mPrimaryDirty.store(true);
}

void TDisplayShared::PresentPrimary(TSurface& primary) {
    // Cleared before the pixels are read, so a change flagged during the present stays pending for
    // another one.
    mPrimaryDirty.store(false);
    if (TSurfaceAccess::Lost(primary)) return;
    std::lock_guard<std::mutex> lock(TSurfaceAccess::Mutex(primary));
    TSurfaceView view = TSurfaceAccess::View(primary);
    if (view.mCodec->mIsArgb32) {
        mBackend->Present(reinterpret_cast<const uint32_t*>(view.mPixels), view.mWidth, view.mHeight, view.mPitch);
        return;
    }
    // Other formats are read as two bytes per pixel and decoded into a tightly packed copy.
    std::vector<uint32_t> words(static_cast<size_t>(view.mWidth) * view.mHeight);
    for (int32_t y = 0; y < view.mHeight; ++y) {
        const uint8_t* row = view.Row(y);
        for (int32_t x = 0; x < view.mWidth; ++x)
            words[static_cast<size_t>(y) * view.mWidth + x] = view.mCodec->Decode(view.mCodec->Load(row + x * 2));
    }
    mBackend->Present(words.data(), view.mWidth, view.mHeight, view.mWidth * 4);
}

}  // namespace os::display
