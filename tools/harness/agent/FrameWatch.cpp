/*
 * Listens to the renderer's shown frames, gathers timings from them and copies the front buffer on
 * request. Attach installs a callback into OnFrameShown, which does the work: it records the
 * interval and drawing time, notes the first frame with the watched window, and serves a pending
 * WantFrame through Capture. A caller polls HasFrame and then takes the frame.
 */
#include "FrameWatch.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "WindowProbe.h"
#include "graphics/TDXContext.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"
#include "os/display/Surface.h"
#include "ui/TWindowManager.h"

namespace harness {

namespace {

// One channel of a pixel by its mask, widened to eight bits.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    // A zero mask would make the shift 32 and `max` zero. For mask 0xF800 the shift is 11 and
    // `max` 31, so a field of 31 widens to 255 and one of 16 to 131.
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t max = mask >> shift;
    return ((pixel & mask) >> shift) * 255 / max;
}

// Sorts its own copy, so the recorded order stays intact. The index rounds down: of 10 values,
// percent 99 picks index 8, the second largest.
uint32_t Percentile(std::vector<uint32_t> values, int percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t index = (values.size() - 1) * static_cast<size_t>(percent) / 100;
    return values[index];
}

}  // namespace

uint64_t MonotonicNanoseconds() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

bool TFrameWatch::Attach() {
    if (mAttached) return true;
    TRenderer* renderer = TRenderer::Peek();
    if (!renderer) return false;
    // The callback keeps `this`, so Detach has to run before the watch is destroyed.
    renderer->SetFrameListener([this](uint32_t drawMicroseconds) { OnFrameShown(drawMicroseconds); });
    mAttached = true;
    return true;
}

void TFrameWatch::Detach() {
    if (!mAttached) return;
    if (TRenderer* renderer = TRenderer::Peek()) renderer->SetFrameListener(nullptr);
    mAttached = false;
}

void TFrameWatch::WantFrame() {
    mWanted = true;
    mCaptured = false;
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->Invalidate();
}

TFrame TFrameWatch::TakeFrame() {
    mCaptured = false;
    // The move empties mFrame's pixels but leaves its width and height, so Captured is of no use
    // until the next capture.
    return std::move(mFrame);
}

void TFrameWatch::ResetStatistics() {
    mIntervals.clear();
    mDrawTimes.clear();
    // The next frame then records no interval, which keeps the gap across the reset out of the
    // figures. Ten frames after a reset give nine intervals.
    mHaveLast = false;
}

std::string TFrameWatch::Statistics() const {
    char text[256];
    std::snprintf(text, sizeof text, "frames=%zu interval50=%u interval99=%u draw50=%u draw99=%u", mDrawTimes.size(),
                  Percentile(mIntervals, 50), Percentile(mIntervals, 99), Percentile(mDrawTimes, 50),
                  Percentile(mDrawTimes, 99));
    return text;
}

void TFrameWatch::OnFrameShown(uint32_t drawMicroseconds) {
    const auto now = std::chrono::steady_clock::now();
    ++mFrameCount;
    if (mHaveLast) {
        mIntervals.push_back(
            static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now - mLastFrame).count()));
    }
    mDrawTimes.push_back(drawMicroseconds);
    mLastFrame = now;
    mHaveLast = true;
    // Zero doubles as "not seen yet", so the window is looked up only until it has been found
    // once.
    if (!mFirstWatched && (mWatched.empty() || FindWindow(mWatched).state == TWindowState::kShown)) {
        mFirstWatched = MonotonicNanoseconds();
    }
    // A failed capture leaves mWanted set, so the next shown frame tries again.
    if (mWanted && Capture()) {
        mWanted = false;
        mCaptured = true;
    }
}

bool TFrameWatch::Capture() {
    TRenderer* renderer = TRenderer::Peek();
    if (!renderer) return false;
    const auto& front = renderer->GetPlatform().GetContext().GetFrontBuffer();
    if (!front) return false;
    os::display::TSurfaceDesc desc;
    if (front->Lock(nullptr, desc, os::display::kLockWait | os::display::kLockReadOnly) != os::display::kDisplayOk)
        return false;
    const os::display::TPixelFormat& format = desc.mPixelFormat;
    const int bytes = static_cast<int>(format.mBitCount / 8);
    if (bytes == 2 || bytes == 4) {
        mFrame.width = desc.mWidth;
        mFrame.height = desc.mHeight;
        mFrame.pixels.resize(static_cast<size_t>(desc.mWidth) * desc.mHeight);
        // The screen's own layout (eight bits a channel, red to blue from the top) is the frame's
        // but for alpha: read four times a second by the player, it costs no more than a copy.
        const bool sameLayout =
            bytes == 4 && format.mRedMask == 0xFF0000u && format.mGreenMask == 0xFF00u && format.mBlueMask == 0xFFu;
        for (int y = 0; y < desc.mHeight; ++y) {
            // Rows in the surface lie mPitch bytes apart, which can be more than the pixels need,
            // while the frame's rows are packed.
            const auto* row = static_cast<const uint8_t*>(desc.mSurface) + static_cast<ptrdiff_t>(y) * desc.mPitch;
            uint32_t* out = mFrame.pixels.data() + static_cast<size_t>(y) * desc.mWidth;
            if (sameLayout) {
                std::memcpy(out, row, static_cast<size_t>(desc.mWidth) * 4);
                for (int x = 0; x < desc.mWidth; ++x) out[x] |= 0xFF000000u;
                continue;
            }
            for (int x = 0; x < desc.mWidth; ++x) {
                uint32_t pixel = 0;
                // The lowest byte comes first in memory, so bytes 00 F8 make the pixel 0xF800.
                for (int b = bytes - 1; b >= 0; --b) pixel = pixel << 8 | row[x * bytes + b];
                out[x] = 0xFF000000u | Channel(pixel, format.mRedMask) << 16 | Channel(pixel, format.mGreenMask) << 8 |
                         Channel(pixel, format.mBlueMask);
            }
        }
    }
    // Other pixel sizes also come through here, so each successful Lock is paired with an Unlock
    // before failure is returned.
    front->Unlock(nullptr);
    return bytes == 2 || bytes == 4;
}

}  // namespace harness
