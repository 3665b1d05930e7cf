/*
 * Gives window tests a fixture with a scripted backend and one visible window. Messages are
 * observed on two paths: Drain takes queued ones without dispatching them, while Record, the
 * window procedure, stores those sent to it in gReceived for ReceivedOf to search. SetUp resets
 * the recorded state, installs the backend and only then creates the window.
 */
#pragma once
// A window under the scripted backend whose procedure records what reaches it.

#include <gtest/gtest.h>

#include <vector>

#include "os/window/ScriptedBackend.h"
#include "os/window/Window.h"

namespace os::test {

struct TReceived {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    // The message clock when the procedure was called.
    uint32_t time;
};

class ScriptedWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        gReceived.clear();
        gKeepOnClose = false;
        auto backend = std::make_unique<TScriptedBackend>();
        // The pointer is taken before ownership moves to the window layer; it is good only while
        // this backend stays installed.
        mBackend = backend.get();
        SetWindowBackend(std::move(backend));
        mWindow = MakeWindow();
        ASSERT_NE(mWindow, nullptr);
    }

    // Afterwards mBackend and mWindow must not be used until SetUp has run again.
    void TearDown() override { SetWindowBackend(nullptr); }

    TWindowHandle MakeWindow(int32_t x = 100, int32_t y = 50) {
        TWindowCreateInfo info;
        info.title = "test";
        info.x = x;
        info.y = y;
        info.width = 480;
        info.height = 360;
        info.style |= kStyleVisible;
        info.procedure = &Record;
        return CreateWindow(info);
    }

    // Takes every queued message (paint excluded: it stays due until validated).
    std::vector<TMsg> Drain() {
        std::vector<TMsg> messages;
        TMsg msg;
        // Numbers below paint are tried first on each turn, so messages on either side of it may
        // come out in another order than they were queued. A paint nobody validates would keep
        // this loop going for ever.
        while (PeekMessage(msg, nullptr, 0, kMsgPaint - 1, kPeekRemove) ||
               PeekMessage(msg, nullptr, kMsgPaint + 1, 0xFFFFFFFF, kPeekRemove)) {
            messages.push_back(msg);
        }
        return messages;
    }

    // The messages of one number that reached the procedure.
    static std::vector<TReceived> ReceivedOf(uint32_t message) {
        std::vector<TReceived> found;
        for (const TReceived& received : gReceived) {
            if (received.message == message) found.push_back(received);
        }
        return found;
    }

    static intptr_t Record(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
        gReceived.push_back({message, wParam, lParam, GetMessageClock()});
        // Answering here keeps the close from the default handling.
        if (message == kMsgClose && gKeepOnClose) return 0;
        return DefWindowProc(window, message, wParam, lParam);
    }

    // Static because the procedure is a plain function pointer with no fixture to reach.
    static inline std::vector<TReceived> gReceived;
    static inline bool gKeepOnClose = false;

    TScriptedBackend* mBackend = nullptr;
    TWindowHandle mWindow = nullptr;
};

}  // namespace os::test
