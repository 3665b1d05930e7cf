// Worker threads post to the main thread's queue while it takes messages.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "os/window/ScriptedBackend.h"
#include "os/window/Window.h"
#include "support/ScopeExit.h"

namespace os {
namespace {

TEST(PostFromThreads, EveryPostedMessageArrivesOnceInPostingOrder) {
    SetWindowBackend(std::make_unique<TScriptedBackend>());
    // Runs on an early return from a failed ASSERT too, so later tests do not inherit this
    // backend.
    const TScopeExit restore([] { SetWindowBackend(nullptr); });
    TWindowCreateInfo info;
    info.width = 10;
    info.height = 10;
    TWindowHandle window = CreateWindow(info);
    ASSERT_NE(window, nullptr);
    // Leaves no paint due that the unfiltered GetMessage at the end could take.
    ValidateWindow(window);
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([window, t] {
            for (int i = 0; i < kEach; ++i)
                EXPECT_TRUE(PostMessage(window, kMsgUser + t, static_cast<uintptr_t>(i), 0));
        });
    }
    // The next wParam expected from each thread. Order is checked per thread, as the posts of
    // different threads may interleave freely.
    std::vector<int> next(kThreads, 0);
    int taken = 0;
    while (taken < kThreads * kEach) {
        TMsg msg;
        if (!PeekMessage(msg, nullptr, kMsgUser, kMsgUser + kThreads - 1, kPeekRemove)) {
            std::this_thread::yield();
            continue;
        }
        // Each thread posts under its own number, kMsgUser + t, which gives the thread back here.
        int thread = static_cast<int>(msg.message - kMsgUser);
        EXPECT_EQ(static_cast<int>(msg.wParam), next[thread]);
        // Follows the value received and does not just add one, so a single gap fails once and not
        // for all later messages.
        next[thread] = static_cast<int>(msg.wParam) + 1;
        ++taken;
    }
    for (std::thread& thread : threads) thread.join();
    PostQuitMessage(0);
    TMsg msg;
    EXPECT_FALSE(GetMessage(msg, nullptr, 0, 0));
}

}  // namespace
}  // namespace os
