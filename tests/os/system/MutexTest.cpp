/*
 * Checks that mutexes opened by name are shared between threads, nest within one thread, respect a
 * time limit and can be unlocked only by their holder. Atomic flags put the threads in a fixed
 * order, so the results don't depend on timing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "os/system/Mutex.h"
#include "os/system/Thread.h"

namespace os {
namespace {

TEST(NamedMutex, OneNameIsOneMutex) {
    auto a = OpenNamedMutex("TSoundManagerMutex");
    auto b = OpenNamedMutex("TSoundManagerMutex");
    auto other = OpenNamedMutex("TDXContextMouseMutex:1:2:3:4");
    auto unnamed1 = OpenNamedMutex("");
    auto unnamed2 = OpenNamedMutex("");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    EXPECT_NE(unnamed1, unnamed2);
}

TEST(NamedMutex, TimedLockFailsWhileAnotherThreadHoldsIt) {
    auto mutex = OpenNamedMutex("TDXContextMouseMutex:a:b:c:d");
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // The main thread goes on only once held is set, so its failed locks below come from a mutex
    // that is surely taken.
    std::thread holder([&] {
        auto same = OpenNamedMutex("TDXContextMouseMutex:a:b:c:d");
        ASSERT_TRUE(same->Lock());
        ASSERT_TRUE(same->Lock());  // recursive
        held = true;
        while (!release) std::this_thread::yield();
        // Two locks need two unlocks; after just one the main thread would still be kept waiting.
        EXPECT_TRUE(same->Unlock());
        EXPECT_TRUE(same->Unlock());
    });
    while (!held) std::this_thread::yield();
    EXPECT_FALSE(mutex->Lock(5));
    EXPECT_FALSE(mutex->Unlock());  // not ours
    {
        TMutexLock lock(*mutex, 0);
        EXPECT_FALSE(lock.Locked());
    }
    release = true;
    EXPECT_TRUE(mutex->Lock(kWaitForever));
    holder.join();
    // This thread already holds the mutex once, so a zero wait succeeds and the count becomes two.
    // The third unlock below then has nothing to undo.
    EXPECT_TRUE(mutex->Lock(0));
    EXPECT_TRUE(mutex->Unlock());
    EXPECT_TRUE(mutex->Unlock());
    EXPECT_FALSE(mutex->Unlock());
}

TEST(NamedMutex, GuardsSharedWorkFromManyThreads) {
    // A plain int on purpose: only the mutex keeps the increments apart, and a lost one would
    // leave the total below 4 * 1000.
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&counter] {
            auto mutex = OpenNamedMutex("TSoundManagerMutex");
            for (int i = 0; i < 1000; ++i) {
                TMutexLock lock(*mutex);
                TMutexLock again(*mutex);  // the sound code nests its locks
                ++counter;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(counter, 4000);
}

}  // namespace
}  // namespace os
