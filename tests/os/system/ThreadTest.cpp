/*
 * Checks that TThread runs a body once at three priorities, takes one body at a time and waits for
 * it when joined or destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "os/system/Thread.h"

namespace os {
namespace {

TEST(Thread, RunsItsBodyAtEveryPriorityAndJoins) {
    for (TThreadPriority priority :
         {TThreadPriority::kIdle, TThreadPriority::kNormal, TThreadPriority::kTimeCritical}) {
        // The body spins on this flag, so IsRunning and the refused second Start are tested while
        // it surely runs. Both atomics are declared before the thread and so outlive it.
        std::atomic<bool> release{false};
        std::atomic<int> runs{0};
        TThread thread;
        ASSERT_TRUE(thread.Start(
            [&] {
                while (!release) std::this_thread::yield();
                ++runs;
            },
            priority));
        EXPECT_TRUE(thread.IsRunning());
        EXPECT_FALSE(thread.Start([] {}));  // one body per thread at a time
        release = true;
        thread.Join();
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_EQ(runs, 1);
        thread.Join();  // joining again does nothing
    }
}

TEST(Thread, OwnerWaitsForItsThread) {
    std::atomic<int> done{0};
    {
        TThread thread;
        thread.Start([&] { ++done; });
    }
    // No Join is called; the count is 1 because the destructor waited for the body.
    EXPECT_EQ(done, 1);
    TThread empty;
    EXPECT_FALSE(empty.IsRunning());
    EXPECT_FALSE(empty.Start(nullptr));
}

}  // namespace
}  // namespace os
