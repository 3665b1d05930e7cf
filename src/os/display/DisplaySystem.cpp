/*
 * Owns the state that the display objects share, and passes it to each new TDirectDraw. Reads and
 * changes of the faults, generations and surface list go through mMutex, while the two pending
 * flags are atomics used without it. Events that take the screen away first update the shared
 * state, then mark the listed surfaces lost.
 */
#include "os/display/DisplaySystem.h"

#include "os/display/DisplayShared.h"

namespace os::display {

TDisplaySystem::TDisplaySystem(std::shared_ptr<TDisplayBackend> backend, const TDisplayFaults& faults)
    : mShared(std::make_shared<TDisplayShared>()) {
    mShared->mBackend = std::move(backend);
    // PrimaryChanged compares against this id, so construction must happen on the thread that will
    // present.
    mShared->mMainThread = std::this_thread::get_id();
    mShared->mFaults = faults;
}

TDisplaySystem::~TDisplaySystem() = default;

TDesktopInfo TDisplaySystem::GetDesktop() const {
    std::lock_guard<std::mutex> lock(mShared->mMutex);
    return mShared->Desktop();
}

int32_t TDisplaySystem::GetDisplayDeviceCount() const {
    std::lock_guard<std::mutex> lock(mShared->mMutex);
    return mShared->mFaults.mDisplayDeviceCount;
}

TResult TDisplaySystem::CreateDirectDraw(int32_t deviceIndex, std::shared_ptr<TDirectDraw>& out) {
    // Emptied first, so a failed call never leaves the caller with an earlier object.
    out.reset();
    std::lock_guard<std::mutex> lock(mShared->mMutex);
    if (deviceIndex < 0 || deviceIndex >= mShared->mFaults.mDisplayDeviceCount) return kDisplayErrNoDirectDrawHw;
    std::shared_ptr<TDirectDraw> dd(new TDirectDraw());
    dd->mShared = mShared;
    dd->mDeviceIndex = deviceIndex;
    // The new object starts level with both counters, so a later rise shows that the desktop or
    // the screen's owner changed after it was made.
    dd->mDesktopGeneration = mShared->mDesktopGeneration;
    dd->mExclusiveGeneration = mShared->mExclusiveGeneration;
    out = dd;
    return kDisplayOk;
}

void TDisplaySystem::PresentPending() {
    if (!mShared->mPrimaryDirty.load()) return;
    // The strong reference keeps the surface alive through the present, which runs after mMutex is
    // released. A primary that is already gone is skipped.
    std::shared_ptr<TSurface> primary;
    {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        primary = mShared->mPrimary.lock();
    }
    if (primary) mShared->PresentPrimary(*primary);
}

void TDisplaySystem::WindowToFrame(int32_t windowX, int32_t windowY, int32_t& frameX, int32_t& frameY) const {
    mShared->mBackend->WindowToFrame(windowX, windowY, frameX, frameY);
}

void TDisplaySystem::SetFaults(const TDisplayFaults& faults) {
    std::lock_guard<std::mutex> lock(mShared->mMutex);
    mShared->mFaults = faults;
}

TDisplayFaults TDisplaySystem::GetFaults() const {
    std::lock_guard<std::mutex> lock(mShared->mMutex);
    return mShared->mFaults;
}

void TDisplaySystem::LoseAllSurfaces() {
    std::lock_guard<std::mutex> lock(mShared->mMutex);
    for (TSurface* s : mShared->mSurfaces) TSurfaceAccess::SetLost(*s, true);
}

void TDisplaySystem::SetExclusiveModeTaken(bool taken) {
    {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        // Only the step from free to taken counts: two calls with true in a row raise the
        // generation once.
        if (taken && !mShared->mExclusiveTaken) ++mShared->mExclusiveGeneration;
        mShared->mExclusiveTaken = taken;
    }
    // LoseAllSurfaces locks mMutex itself and the mutex is not recursive, so the block above must
    // end first.
    if (taken) LoseAllSurfaces();
}

void TDisplaySystem::ChangeDesktopMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
    {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        // A field of 0 or less overrides nothing, and Desktop works out the colours itself, so -1
        // is just a filler.
        mShared->mDesktopOverride = TDesktopInfo{width, height, bitsPerPixel, -1};
        ++mShared->mDesktopGeneration;
    }
    LoseAllSurfaces();
}

void TDisplaySystem::SetFlipPending(bool pending) { mShared->mFlipPending.store(pending); }

uint64_t TDisplaySystem::GetVideoMemoryUsed() const {
    std::lock_guard<std::mutex> lock(mShared->mMutex);
    return mShared->mVideoUsed;
}

}  // namespace os::display
