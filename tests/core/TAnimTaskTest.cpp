#include <gtest/gtest.h>

#include "FakeAppTime.h"
#include "core/TAnimTask.h"
#include "core/TClock.h"

namespace {

class TCountingTask : public TAnimTask {
public:
    explicit TCountingTask(TClock* clock = nullptr, int limit = 1 << 30) : TAnimTask(clock), mLimit(limit) {}
    bool Animate() override { return ++runs < mLimit; }
    int runs = 0;

private:
    int mLimit;
};

TEST(TAnimTask, CatchUpRunsLostPeriodsUpToOneSecond) {
    struct Case {
        const char* what;
        uint32_t late;
        bool catchUp;
        bool fromNow;
        int runs;
        int sinceDue;  // afterwards
    } cases[] = {
        {"350 ms late, catching up", 350, true, false, 4, -50},
        {"1500 ms late: lost periods given up", 1500, true, false, 1, -100},
        {"exactly on time", 0, true, false, 1, -100},
        {"350 ms late, no catch-up", 350, false, false, 1, 250},
        {"350 ms late, from now", 350, true, true, 1, -100},
    };
    for (const Case& c : cases) {
        FakeAppTime time(10000);
        TCountingTask task;
        task.SetPeriod(100, true, c.fromNow, c.catchUp);  // due at 10100 either way
        time.Set(10100 + c.late);
        ASSERT_TRUE(task.IsReady(0)) << c.what;
        EXPECT_TRUE(task.Run()) << c.what;
        EXPECT_EQ(task.runs, c.runs) << c.what;
        EXPECT_EQ(task.GetTimeSinceDue(), c.sinceDue) << c.what;
    }
}

TEST(TAnimTask, DueTimesAndReadiness) {
    FakeAppTime time(500);
    TCountingTask task;
    EXPECT_TRUE(task.IsReady(0));  // due at construction
    EXPECT_FALSE(task.IsReady(1));
    task.SetOnDemand(true);
    EXPECT_TRUE(task.IsReady(1));

    EXPECT_EQ(task.SetPeriod(40, false, true, false), 40);
    EXPECT_FALSE(task.IsReady(0));
    EXPECT_EQ(task.GetTimeSinceDue(), -40);
    time.Set(540);
    EXPECT_TRUE(task.IsReady(0));
    task.Run();
    // Without repeat the due time stays where it was: the task is due on every pass.
    EXPECT_TRUE(task.IsReady(0));
    EXPECT_EQ(task.GetTimeSinceDue(), 0);

    task.Stop();
    EXPECT_FALSE(task.IsReady(0));
    EXPECT_FALSE(task.IsReady(1));
    EXPECT_EQ(task.GetTimeSinceDue(), -1);
    time.Set(800);
    task.SetPeriod(10, true, false, false);  // a stopped task starts again from now
    EXPECT_EQ(task.GetTimeSinceDue(), -10);
}

TEST(TAnimTask, AnimateStoppingTheTaskEndsCatchUp) {
    struct TStopper : TAnimTask {
        bool Animate() override {
            ++runs;
            Stop();
            return true;
        }
        int runs = 0;
    };
    FakeAppTime time(0);
    TStopper task;
    task.SetPeriod(100, true, false, true);
    time.Set(700);
    task.Run();
    EXPECT_EQ(task.runs, 1);
    EXPECT_FALSE(task.IsReady(0));
}

TEST(TAnimTask, SetClockKeepsDistanceToDueTime) {
    FakeAppTime time(2000);
    TCountingTask task;
    task.SetPeriod(100, true, true, false);
    TClock clock;
    clock.Start();
    clock.SetTime(77777);
    task.SetClock(&clock);
    EXPECT_EQ(task.GetTime(), 77777);
    EXPECT_EQ(task.GetTimeSinceDue(), -100);
    clock.Pause();
    time.Advance(5000);  // a paused clock holds the task back
    EXPECT_FALSE(task.IsReady(0));
    clock.Start();
    time.Advance(100);
    EXPECT_TRUE(task.IsReady(0));

    task.Stop();
    task.SetClock(nullptr);
    EXPECT_EQ(task.GetTimeSinceDue(), -1);  // stays stopped
}

TEST(TAnimTask, ScheduleSurvivesTheWrapOfTheTime) {
    FakeAppTime time(0xFFFFFF00u);
    TCountingTask task;
    task.SetPeriod(0x120, true, false, true);  // due at 0x20, past the wrap
    time.Set(0xFFFFFFF0u);
    EXPECT_FALSE(task.IsReady(0));
    time.Set(0x20);
    EXPECT_TRUE(task.IsReady(0));

    // Due just before the wrap and run late: the next due time lands just past the wrap.
    // One run, not a catch-up that walks the whole 32-bit range.
    time.Set(0xFFFFFF40u);
    TCountingTask late;
    late.SetPeriod(100, true, false, true);  // due at 0xFFFFFFA4
    time.Set(0xFFFFFFF0u);
    ASSERT_TRUE(late.IsReady(0));
    late.Run();
    EXPECT_EQ(late.runs, 1);
    EXPECT_EQ(late.GetTimeSinceDue(), -24);  // next due at 0x08
}

TEST(TAnimTask, FinishedAnimationEndsTheRun) {
    FakeAppTime time(0);
    TCountingTask task(nullptr, 2);
    task.SetPeriod(10, true, false, true);
    time.Set(100);
    EXPECT_FALSE(task.Run());  // the second step reports the end; no more steps follow
    EXPECT_EQ(task.runs, 2);
}

}  // namespace
