/*
 * Derives the clock's value from the application time on each read, so nothing has to tick it.
 * Paused spans are summed in mTotalPaused and subtracted.
 */
#include "core/TClock.h"

#include "core/AppTime.h"

int32_t TClock::RunningValue() const {
    uint32_t v = static_cast<uint32_t>(mBase) + GetAppTime() - static_cast<uint32_t>(mTotalPaused) -
                 static_cast<uint32_t>(mStartTick);
    return static_cast<int32_t>(v);
}

int TClock::GetTime() const { return mPaused ? mPausedValue : RunningValue(); }

void TClock::SetTime(int v) {
    mStartTick = static_cast<int32_t>(GetAppTime());
    mBase = v;
    mPausedValue = v;
    mTotalPaused = 0;
}

void TClock::Start() {
    if (!mPaused) return;
    mPaused = false;
    if (!mStarted) {
        mStarted = true;
        SetTime(0);
        return;
    }
    // Paused at 500 and resumed when the running value would be 800, the clock adds 300 to
    // mTotalPaused and reads 500 again.
    uint32_t span = static_cast<uint32_t>(RunningValue()) - static_cast<uint32_t>(mPausedValue);
    mTotalPaused = static_cast<int32_t>(static_cast<uint32_t>(mTotalPaused) + span);
}

bool TClock::Pause() {
    if (mPaused) return true;
    mPausedValue = GetTime();
    mPaused = true;
    return false;
}

void TClock::Reset() {
    SetTime(0);
    mPaused = true;
}
