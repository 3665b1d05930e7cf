/*
 * Checks the order in which messages reach the program and which of them pass through the queue at
 * all. Posted messages wait until PeekMessage or GetMessage takes them, with quit and paint held
 * back behind the others. Sent messages go straight to the window procedure, which records them in
 * gReceived, while the program peeks or waits. Time is the scripted backend's virtual clock, so
 * waits end at exact values. The last tests cover handles of destroyed windows and a backend that
 * is absent or fails.
 */
#include "ScriptedWindow.h"
#include "support/ScopeExit.h"

namespace os::test {
namespace {

using MessageQueueTest = ScriptedWindowTest;

// Both ends of the range belong to it, so equal ends pick a single message number; 0 and 0 switch
// the filter off.
struct TFilterCase {
    const char* name;
    uint32_t first;
    uint32_t last;
    uint32_t expected;  // kMsgNull: nothing matches
};

TEST_F(MessageQueueTest, PeekTakesTheFirstMessageInTheFilterRange) {
    // With no filter the message posted first wins, which is kMsgUser + 1. The quit row shows that
    // a filter can reach the quit message although it would otherwise come last.
    const TFilterCase cases[] = {
        {"everything", 0, 0, kMsgUser + 1},
        {"keys", kMsgKeyFirst, kMsgKeyLast, kMsgKeyDown},
        {"mouse", kMsgMouseFirst, kMsgMouseLast, kMsgLButtonDown},
        {"one number", kMsgUser, kMsgUser, kMsgUser},
        {"quit alone, although others wait", kMsgQuit, kMsgQuit, kMsgQuit},
        {"an empty range", kMsgMouseHover, kMsgMouseHover, kMsgNull},
    };
    for (const TFilterCase& c : cases) {
        // Messages a row leaves in the queue must not reach the next row.
        SetUp();
        // A new window is due a paint; validating it leaves that out of the matches.
        ValidateWindow(mWindow);
        PostMessage(mWindow, kMsgUser + 1, 0, 0);
        PostMessage(mWindow, kMsgKeyDown, 'A', 1);
        PostMessage(mWindow, kMsgLButtonDown, 0, 0);
        PostMessage(mWindow, kMsgUser, 0, 0);
        PostQuitMessage(3);
        TMsg msg;
        bool found = PeekMessage(msg, nullptr, c.first, c.last, kPeekNoRemove);
        EXPECT_EQ(found, c.expected != kMsgNull) << c.name;
        if (found) {
            EXPECT_EQ(msg.message, c.expected) << c.name;
            // Without removal the same message is there again.
            TMsg again;
            ASSERT_TRUE(PeekMessage(again, nullptr, c.first, c.last, kPeekRemove)) << c.name;
            EXPECT_EQ(again.message, c.expected) << c.name;
            // Each number was posted once, so a removed message does not come again.
            TMsg next;
            // Something else in the range may follow: with no filter, the key message is still
            // waiting.
            if (PeekMessage(next, nullptr, c.first, c.last, kPeekNoRemove)) {
                EXPECT_NE(next.message, c.expected) << c.name;
            }
        }
        TearDown();
    }
}

TEST_F(MessageQueueTest, QuitComesAfterTheOtherMessagesAndOnlyOnce) {
    ValidateWindow(mWindow);
    // Quit is posted first and still comes out second, with its exit code in wParam.
    PostQuitMessage(7);
    PostMessage(mWindow, kMsgUser, 1, 2);
    TMsg msg;
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
    EXPECT_EQ(msg.message, kMsgUser);
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
    EXPECT_EQ(msg.message, kMsgQuit);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
}

TEST_F(MessageQueueTest, GetMessageReportsQuitAsFalse) {
    ValidateWindow(mWindow);
    // The message is due only at time 50, so GetMessage has to wait for it.
    mBackend->Play({ScriptPost(kMsgUser).At(50)});
    TMsg msg;
    EXPECT_TRUE(GetMessage(msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, kMsgUser);
    EXPECT_EQ(msg.time, 50u);  // waited on the virtual clock
    PostQuitMessage(0);
    // The false result for quit is what ends a loop of the form while (GetMessage(...)).
    EXPECT_FALSE(GetMessage(msg, nullptr, 0, 0));
}

TEST_F(MessageQueueTest, PaintIsDueUntilValidated) {
    TMsg msg;
    // A new window needs painting; the paint comes only when nothing else waits.
    PostMessage(mWindow, kMsgUser, 0, 0);
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
    EXPECT_EQ(msg.message, kMsgUser);
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
    EXPECT_EQ(msg.message, kMsgPaint);
    // Taking a paint message does not settle it; another follows until the window is validated.
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
    EXPECT_EQ(msg.message, kMsgPaint);
    DispatchMessage(msg);  // the default handling validates
    EXPECT_FALSE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
    // An expose from the host makes the validated window due for painting again.
    mBackend->Play({ScriptExpose()});
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
    EXPECT_EQ(msg.message, kMsgPaint);
    EXPECT_EQ(msg.window, mWindow);
    ValidateWindow(mWindow);
    EXPECT_FALSE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
}

TEST_F(MessageQueueTest, WindowFilterAndThreadMessages) {
    TWindowHandle other = MakeWindow();
    ValidateWindow(mWindow);
    ValidateWindow(other);
    PostMessage(mWindow, kMsgUser, 1, 0);
    PostMessage(other, kMsgUser, 2, 0);
    PostMessage(nullptr, kMsgUser, 3, 0);
    TMsg msg;
    // The filter passes over the message for mWindow, which was posted earlier.
    ASSERT_TRUE(PeekMessage(msg, other, 0, 0, kPeekRemove));
    EXPECT_EQ(msg.wParam, 2u);
    // The thread message is still queued, but a window filter does not let it through.
    EXPECT_FALSE(PeekMessage(msg, other, 0, 0, kPeekRemove));
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
    EXPECT_EQ(msg.wParam, 1u);
    // A null window as filter accepts messages of any window and also those that belong to none.
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
    EXPECT_EQ(msg.window, nullptr);
    EXPECT_EQ(DispatchMessage(msg), 0);  // a thread message has no procedure
}

TEST_F(MessageQueueTest, MessagesCarryTimeAndPointer) {
    ValidateWindow(mWindow);
    mBackend->Play({ScriptMove(10, 20).At(5), ScriptPost(kMsgUser).At(8)});
    mBackend->Advance(10);
    std::vector<TMsg> messages = Drain();
    ASSERT_EQ(messages.size(), 2u);
    // The message keeps the time it was posted, 8, although the clock stands at 10 when it is
    // taken.
    EXPECT_EQ(messages[1].time, 8u);
    // The user message carries the pointer position of the move before it: 100 + 10 and 50 + 20.
    EXPECT_EQ(messages[1].point.x, 110);  // screen coordinates: the window sits at (100, 50)
    EXPECT_EQ(messages[1].point.y, 70);
}

TEST_F(MessageQueueTest, OnlyTheLatestPointerMoveWaits) {
    mBackend->Play({ScriptMove(1, 1), ScriptMove(2, 2), ScriptMove(3, 4)});
    std::vector<TMsg> messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    // The move's lParam holds both coordinates relative to the window, unlike the screen
    // coordinates in point.
    EXPECT_EQ(PointParamX(messages[0].lParam), 3);
    EXPECT_EQ(PointParamY(messages[0].lParam), 4);
}

TEST_F(MessageQueueTest, SentMessagesReachTheProcedureDuringPeek) {
    mBackend->Play({ScriptFocus(true), ScriptSend(kMsgUser + 5, 1, 2), ScriptMinimize(true), ScriptCloseRequest(),
                    ScriptDisplayChange(32, 1024, 768)});
    TMsg msg;
    // Only the side effect matters, so the result is ignored: even a peek that removes nothing
    // delivers the sent messages.
    PeekMessage(msg, nullptr, 0, 0, kPeekNoRemove);
    std::vector<uint32_t> order;
    for (const TReceived& received : gReceived) order.push_back(received.message);
    // Focus gives kMsgActivateApp, minimizing gives kMsgSize, and the close request gives
    // kMsgClose, whose default handling adds kMsgDestroy.
    EXPECT_EQ(order, (std::vector<uint32_t>{kMsgActivateApp, kMsgUser + 5, kMsgSize, kMsgClose, kMsgDestroy}));
    EXPECT_FALSE(IsWindow(mWindow));  // the default close destroys; the display change found no window
}

TEST_F(MessageQueueTest, SentMessagesReachTheProcedureWhileWaiting) {
    // The window has to survive the close at time 3 to receive the size message at time 6.
    gKeepOnClose = true;
    mBackend->Play({ScriptCloseRequest().At(3), ScriptMinimize(true).At(6)});
    EXPECT_FALSE(WaitForInput(10, false));  // no posted input, the wait lasts its time
    EXPECT_EQ(mBackend->Now(), 10u);
    ASSERT_EQ(ReceivedOf(kMsgClose).size(), 1u);
    // The recorded times show that the messages were delivered during the wait and not after it.
    EXPECT_EQ(ReceivedOf(kMsgClose)[0].time, 3u);
    ASSERT_EQ(ReceivedOf(kMsgSize).size(), 1u);
    EXPECT_EQ(ReceivedOf(kMsgSize)[0].time, 6u);
    EXPECT_EQ(ReceivedOf(kMsgSize)[0].wParam, kSizeMinimized);
}

TEST_F(MessageQueueTest, WaitEndsEarlyForInputOnlyWhenAsked) {
    mBackend->Play({ScriptKey('A', true).At(4)});
    EXPECT_TRUE(WaitForInput(10, true));
    // The key at time 4 ends the first wait. The second one ignores its key and runs the full ten,
    // from 4 to 14.
    EXPECT_EQ(mBackend->Now(), 4u);
    mBackend->Play({ScriptKey('B', true).At(6)});
    EXPECT_FALSE(WaitForInput(10, false));
    EXPECT_EQ(mBackend->Now(), 14u);
    // Waiting takes nothing from the queue, so both keys are still there.
    EXPECT_EQ(Drain().size(), 2u);
}

TEST_F(MessageQueueTest, StaleHandlesAreRefused) {
    TWindowHandle gone = MakeWindow();
    // Posted while the window still exists, so that its destruction has a queued message to
    // discard.
    PostMessage(gone, kMsgUser, 0, 0);
    ASSERT_TRUE(DestroyWindow(gone));
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(DestroyWindow(gone));
    EXPECT_FALSE(PostMessage(gone, kMsgUser, 0, 0));
    EXPECT_EQ(SendMessage(gone, kMsgUser, 0, 0), 0);
    // Built by hand, like a message the program took before the window was destroyed and
    // dispatched too late.
    TMsg stale;
    stale.window = gone;
    stale.message = kMsgUser;
    EXPECT_EQ(DispatchMessage(stale), 0);
    TRect rect;
    EXPECT_FALSE(GetWindowRect(gone, rect));
    EXPECT_FALSE(ShowWindow(gone, kShowMinimize));
    EXPECT_FALSE(TrackMouseEvent(gone, kTrackLeave));
    EXPECT_EQ(SetCapture(gone), nullptr);
    EXPECT_FALSE(IsWindow(nullptr));
    for (const TMsg& msg : Drain()) EXPECT_NE(msg.window, gone);  // its queued messages went with it
}

TEST(WindowWithoutBackend, CreationFails) {
    SetWindowBackend(nullptr);
    TWindowCreateInfo info;
    info.width = 10;
    info.height = 10;
    EXPECT_EQ(CreateWindow(info), nullptr);
    TMsg msg;
    EXPECT_FALSE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
    // A GetMessage that waited here would hang the test, since no backend is there to deliver
    // anything.
    EXPECT_FALSE(GetMessage(msg, nullptr, 0, 0));
    EXPECT_EQ(GetClipboardText(), "");
}

TEST(WindowWithoutBackend, FailingHostCreatesNoWindow) {
    auto backend = std::make_unique<TScriptedBackend>();
    // Set before the move below, after which this pointer is empty.
    backend->mFailCreate = true;
    SetWindowBackend(std::move(backend));
    // The backend is shared by the whole program, so it must not stay in place for later tests.
    const TScopeExit restore([] { SetWindowBackend(nullptr); });
    TWindowCreateInfo info;
    info.width = 10;
    info.height = 10;
    EXPECT_EQ(CreateWindow(info), nullptr);
    info.width = -1;
    EXPECT_EQ(CreateWindow(info), nullptr);
}

}  // namespace
}  // namespace os::test
