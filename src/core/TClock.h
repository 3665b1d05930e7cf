#pragma once
// A pausable clock on the application time: a modal dialog, an animation or a host pause
// stops the time of everything that runs on its clock. Created paused and not started.
// All values are milliseconds; the arithmetic wraps at 32 bits.

#include <cstdint>

class TClock {
public:
    virtual ~TClock() = default;

    int GetTime() const;
    // Makes the clock read `v` now; keeps the paused and started flags.
    void SetTime(int v);
    // The first start begins at 0; later starts continue from the value at the pause.
    void Start();
    // Returns true (and does nothing) when the clock was already paused.
    bool Pause();
    // Back to 0 and paused; the next Start continues from 0.
    void Reset();

    bool IsPaused() const { return mPaused; }

private:
    // What the clock would read now if it were running.
    int32_t RunningValue() const;

    bool mPaused = true;
    bool mStarted = false;
    int32_t mStartTick = 0;
    int32_t mBase = 0;
    int32_t mPausedValue = 0;
    int32_t mTotalPaused = 0;
};
