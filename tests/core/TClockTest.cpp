/*
 * Checks the application time and the clocks that run on it, with a FakeAppTime moved by hand so
 * that elapsed values are exact. A clock follows application time while it runs, holds its value
 * while paused, and continues from that value on Start.
 */
#include <gtest/gtest.h>

#include "FakeAppTime.h"
#include "core/AppTime.h"
#include "core/TClock.h"

namespace {

TEST(AppTime, CountsFromResetLessPauses) {
    FakeAppTime time(5000);
    ResetAppTime();
    time.Advance(250);
    EXPECT_EQ(GetAppTime(), 250u);
    AddAppPause(100);
    EXPECT_EQ(GetAppTime(), 150u);
    time.Advance(50);
    EXPECT_EQ(GetAppTime(), 200u);
}

TEST(TClock, PausesAndContinues) {
    FakeAppTime time(1000);
    TClock clock;
    EXPECT_TRUE(clock.IsPaused());
    EXPECT_EQ(clock.GetTime(), 0);
    EXPECT_TRUE(clock.Pause());  // created paused
    clock.Start();
    time.Set(1500);
    EXPECT_EQ(clock.GetTime(), 500);
    // Pause returns whether the clock was already paused: false here, true on the repeat, which
    // leaves the 500 alone.
    EXPECT_FALSE(clock.Pause());
    time.Set(2500);
    EXPECT_EQ(clock.GetTime(), 500);
    EXPECT_TRUE(clock.Pause());
    EXPECT_EQ(clock.GetTime(), 500);
    clock.Start();
    EXPECT_EQ(clock.GetTime(), 500);
    time.Set(2600);
    EXPECT_EQ(clock.GetTime(), 600);
    clock.Start();  // running: nothing changes
    EXPECT_EQ(clock.GetTime(), 600);
}

TEST(TClock, ResetFreezesAtZeroAndContinuesFromIt) {
    FakeAppTime time(100);
    TClock clock;
    clock.Start();
    time.Set(900);
    clock.Reset();
    EXPECT_TRUE(clock.IsPaused());
    time.Set(1900);
    EXPECT_EQ(clock.GetTime(), 0);
    clock.Start();
    time.Set(2000);
    EXPECT_EQ(clock.GetTime(), 100);
}

TEST(TClock, SetTimeKeepsPausedState) {
    FakeAppTime time(0);
    TClock clock;
    clock.Start();
    time.Set(300);
    clock.SetTime(5000);
    time.Set(400);
    EXPECT_EQ(clock.GetTime(), 5100);
    clock.Pause();
    clock.SetTime(-20);
    time.Set(1000);
    EXPECT_TRUE(clock.IsPaused());
    EXPECT_EQ(clock.GetTime(), -20);
    clock.Start();
    time.Set(1030);
    // The -20 held through the pause, plus the 30 since Start.
    EXPECT_EQ(clock.GetTime(), 10);
}

TEST(TClock, RunsAcrossTheWrapOfTheApplicationTime) {
    FakeAppTime time(0xFFFFFF00u);
    TClock clock;
    clock.Start();
    time.Set(0x100);
    // The difference is taken modulo 2^32, so 0x100 - 0xFFFFFF00 gives 0x200.
    EXPECT_EQ(clock.GetTime(), 0x200);
    clock.Pause();
    time.Set(0x300);
    clock.Start();
    time.Set(0x310);
    // 0x200 held at the pause plus 0x10 since the restart at 0x300; the paused stretch adds
    // nothing.
    EXPECT_EQ(clock.GetTime(), 0x210);
}

}  // namespace
