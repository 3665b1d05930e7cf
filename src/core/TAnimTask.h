#pragma once
// A task that becomes ready on a schedule measured on a TClock (or on the application time
// when it has none). Derived classes do their work in Animate.

#include <cstdint>

#include "core/TTask.h"

class TClock;

class TAnimTask : public TTask {
public:
    // Due at once; `clock` is not owned and may be null.
    explicit TAnimTask(TClock* clock = nullptr);

    bool IsReady(int pass) override;
    // Animates once, or until the schedule has caught up when catch-up is set.
    bool Run() override;
    // One step of work; false when the task has finished.
    virtual bool Animate() = 0;

    // The time of the task's clock.
    int GetTime() const;
    // What the task answers for pass 1.
    void SetOnDemand(bool onDemand) { mOnDemand = onDemand; }
    // Due `period` from the previous due time, or from now when `fromNow` or stopped.
    // Without `repeat` the due time stays where it is after each run. Returns period.
    int SetPeriod(int period, bool repeat, bool fromNow, bool catchUp);
    // -1 when stopped, else how late the task is (negative while not yet due).
    int GetTimeSinceDue() const;
    // Never ready for pass 0 again until SetPeriod.
    void Stop();
    bool IsStopped() const { return mStopped; }
    // Moves the task to another clock, keeping how far it is from its due time.
    void SetClock(TClock* clock);

private:
    static constexpr int32_t kStoppedTime = -1;

    bool mOnDemand = false;
    // A separate flag rather than the due time -1 alone, so a schedule that lands on the
    // time 0xFFFFFFFF while the 32-bit time wraps is not taken for a stopped task.
    bool mStopped = false;
    int32_t mNext = 0;
    int32_t mPeriod = 0;
    bool mFromNow = false;
    bool mCatchUp = false;
    TClock* mClock = nullptr;
};
