#pragma once
// Every frame the program shows, as the agent sees it: when it came and how long its drawing
// took (for the measurements), the first frame that showed the watched window, and a copy
// of a frame's pixels when the player asked for one. Main thread only.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Protocol.h"

namespace harness {

class TFrameWatch {
public:
    explicit TFrameWatch(std::string watchedWindow) : mWatched(std::move(watchedWindow)) {}

    // Hooks the watch to the renderer once it exists; true when it is hooked.
    bool Attach();
    void Detach();

    // The next frame shown is copied (a redraw is asked for, so one comes).
    void WantFrame();
    bool HasFrame() const { return mCaptured; }
    const TFrame& Captured() const { return mFrame; }
    TFrame TakeFrame();
    // Forgets a frame asked for and not taken.
    void Cancel() {
        mWanted = false;
        mCaptured = false;
    }
    uint64_t FrameCount() const { return mFrameCount; }

    // Nanoseconds on the monotonic clock at which the watched window was first seen in a
    // shown frame; 0 until then.
    uint64_t FirstWatchedFrame() const { return mFirstWatched; }

    // Frames shown since the last reset: intervals between them and drawing times, as
    // "frames=N interval50=.. interval99=.. draw50=.. draw99=.." in microseconds.
    void ResetStatistics();
    std::string Statistics() const;

    // Called by the renderer after each frame it showed.
    void OnFrameShown(uint32_t drawMicroseconds);

private:
    bool Capture();

    std::string mWatched;
    bool mAttached = false;
    bool mWanted = false;
    bool mCaptured = false;
    TFrame mFrame;
    uint64_t mFrameCount = 0;
    uint64_t mFirstWatched = 0;
    std::chrono::steady_clock::time_point mLastFrame;
    bool mHaveLast = false;
    std::vector<uint32_t> mIntervals;
    std::vector<uint32_t> mDrawTimes;
};

// The monotonic clock in nanoseconds; the player reads the same clock in its own process.
uint64_t MonotonicNanoseconds();

}  // namespace harness
