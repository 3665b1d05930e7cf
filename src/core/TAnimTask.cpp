#include "core/TAnimTask.h"

#include "core/AppTime.h"
#include "core/TClock.h"

namespace {

// Times wrap at 32 bits: they are added in unsigned arithmetic and compared by their signed
// difference, which stays right across the wrap.
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Diff(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// A task this late gives up the lost periods instead of running them all at once.
constexpr int32_t kMaxCatchUp = 1000;

}  // namespace

TAnimTask::TAnimTask(TClock* clock) : mClock(clock) { mNext = GetTime(); }

int TAnimTask::GetTime() const { return mClock ? mClock->GetTime() : static_cast<int32_t>(GetAppTime()); }

bool TAnimTask::IsReady(int pass) {
    if (pass == 1) return mOnDemand;
    return !mStopped && Diff(GetTime(), mNext) >= 0;
}

bool TAnimTask::Run() {
    int32_t t = GetTime();
    if (Diff(t, mNext) > kMaxCatchUp) mNext = GetTime();
    bool result;
    do {
        mNext = Add(mFromNow ? t : mNext, mPeriod);
        mStopped = false;  // a run on demand gives a stopped task a schedule again
        result = Animate();
        // Compared by the signed difference: near the wrap an unsigned comparison would take a
        // due time just past zero for one far behind and animate billions of times.
    } while (result && mCatchUp && !mStopped && Diff(mNext, t) < 0);
    return result;
}

int TAnimTask::SetPeriod(int period, bool repeat, bool fromNow, bool catchUp) {
    mFromNow = fromNow;
    mCatchUp = catchUp;
    mNext = Add(fromNow || mStopped ? GetTime() : mNext, period);
    mStopped = false;
    mPeriod = repeat ? period : 0;
    return period;
}

int TAnimTask::GetTimeSinceDue() const { return mStopped ? -1 : Diff(GetTime(), mNext); }

void TAnimTask::Stop() {
    mStopped = true;
    mNext = kStoppedTime;
    mOnDemand = false;
}

void TAnimTask::SetClock(TClock* clock) {
    if (mStopped) {
        mClock = clock;
        return;
    }
    int32_t late = GetTimeSinceDue();
    mClock = clock;
    mNext = Diff(GetTime(), late);
}
