/*
 * Plays scripted host input into the fixture's window and checks the mouse messages that come out:
 * buttons, wheel, activation, capture, hover, leave and cursor. Queued messages are read with
 * Drain, while those sent straight to the window procedure are looked up with ReceivedOf. Time is
 * the backend's own clock, moved by Advance or by a wait, so hover times can be checked to the
 * millisecond. The tracking tests put the pointer inside the window and drain that move before
 * they arm, since the checks that follow count messages exactly.
 */
#include "ScriptedWindow.h"

namespace os::test {
namespace {

using MouseTest = ScriptedWindowTest;

struct TButtonCase {
    const char* name;
    THostButton button;
    uint32_t down;
    uint32_t up;
    // Key flag expected in the low word of the press's wParam while this button is held.
    uintptr_t flag;
    // Expected in the high word of wParam. The two X buttons share one pair of messages, so this
    // is what tells them apart; it is 0 for the others.
    uintptr_t highWord;
};

TEST_F(MouseTest, ButtonsBecomeButtonMessagesWithKeyFlags) {
    const TButtonCase cases[] = {
        {"left", THostButton::kLeft, kMsgLButtonDown, kMsgLButtonUp, kKeyFlagLButton, 0},
        {"right", THostButton::kRight, kMsgRButtonDown, kMsgRButtonUp, kKeyFlagRButton, 0},
        {"middle", THostButton::kMiddle, kMsgMButtonDown, kMsgMButtonUp, kKeyFlagMButton, 0},
        {"X1", THostButton::kX1, kMsgXButtonDown, kMsgXButtonUp, kKeyFlagXButton1, kXButton1},
        {"X2", THostButton::kX2, kMsgXButtonDown, kMsgXButtonUp, kKeyFlagXButton2, kXButton2},
    };
    for (const TButtonCase& c : cases) {
        // GoogleTest has already run SetUp once for the whole test. Running it again per case
        // gives a fresh backend, so its clock, held keys and queue carry nothing over from the
        // button before.
        SetUp();
        mBackend->Play({ScriptFocus(true), ScriptKey(kKeyShift, true).At(1000),
                        ScriptButton(c.button, true, 30, 40).At(1000), ScriptButton(c.button, false, 31, 41).At(1000)});
        mBackend->Advance(1000);
        std::vector<TMsg> messages = Drain();
        // The Shift press is messages[0], the button press and release are 1 and 2. The focus
        // change puts nothing in the queue.
        ASSERT_EQ(messages.size(), 3u) << c.name;
        EXPECT_EQ(messages[1].message, c.down) << c.name;
        // For X1 this is kKeyFlagXButton1 | kKeyFlagShift in the low word and kXButton1 in the
        // high word.
        EXPECT_EQ(messages[1].wParam, c.flag | kKeyFlagShift | (c.highWord << 16)) << c.name;
        EXPECT_EQ(PointParamX(messages[1].lParam), 30) << c.name;
        EXPECT_EQ(PointParamY(messages[1].lParam), 40) << c.name;
        EXPECT_EQ(messages[2].message, c.up) << c.name;
        // The flags give the state after the event, so the button's own flag is gone while Shift
        // stays; the high word must still name the X button.
        EXPECT_EQ(messages[2].wParam, kKeyFlagShift | (c.highWord << 16)) << c.name;  // released
        EXPECT_TRUE(ReceivedOf(kMsgMouseActivate).empty()) << c.name;                 // long after activation
        TearDown();
    }
}

TEST_F(MouseTest, WheelNotchesAre120WithTheirSign) {
    const struct {
        int notches;
        int delta;
        bool away;  // as the event pump reads it: wParam as a signed 32-bit value >= 0x10000
    } cases[] = {{1, 120, true}, {-1, -120, false}, {3, 360, true}, {-2, -240, false}};
    for (const auto& c : cases) {
        SetUp();
        // The move comes first because a wheel event carries no position of its own: the message
        // reports where the pointer was last.
        mBackend->Play({ScriptMove(5, 6), ScriptKey(kKeyControl, true), ScriptWheel(c.notches)});
        std::vector<TMsg> messages = Drain();
        ASSERT_EQ(messages.size(), 3u);
        const TMsg& wheel = messages[2];
        EXPECT_EQ(wheel.message, kMsgMouseWheel);
        EXPECT_EQ(WheelDelta(wheel.wParam), c.delta);
        // One notch away gives 120 << 16 = 0x780000, which is at least 0x10000. One notch back
        // puts -120 in the high word as 0xFF88, so the signed 32-bit value is negative.
        EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(wheel.wParam)) >= 0x10000, c.away) << c.notches;
        EXPECT_EQ(wheel.wParam & 0xFFFF, kKeyFlagControl);
        // The pointer is at client (5, 6) and the window at (100, 50), which gives (105, 56).
        EXPECT_EQ(PointParamX(wheel.lParam), 105);  // the wheel reports screen coordinates
        EXPECT_EQ(PointParamY(wheel.lParam), 56);
        TearDown();
    }
}

// The announcement is sent to the procedure and not queued, so the test reads it with ReceivedOf
// and needs no Drain.
TEST_F(MouseTest, ClickThatActivatesTheWindowIsAnnounced) {
    mBackend->Play({ScriptFocus(true).At(100), ScriptButton(THostButton::kLeft, true, 1, 1).At(120),
                    ScriptButton(THostButton::kLeft, false, 1, 1).At(130),
                    ScriptButton(THostButton::kLeft, true, 1, 1).At(140)});
    mBackend->Advance(200);
    auto activates = ReceivedOf(kMsgMouseActivate);
    ASSERT_EQ(activates.size(), 1u);  // only the first press after the activation
    EXPECT_EQ(activates[0].time, 120u);
    // The high word carries the message of the press that caused the announcement, the low word
    // the part of the window that was hit.
    EXPECT_EQ(static_cast<uint32_t>(activates[0].lParam >> 16), kMsgLButtonDown);
    EXPECT_EQ(activates[0].lParam & 0xFFFF, kHitClient);
    // A press into a window that is not active always activates it.
    mBackend->Play({ScriptFocus(false), ScriptButton(THostButton::kRight, true, 1, 1)});
    mBackend->Advance(1);
    // The count includes the announcement from the first half, so 2 means one more.
    EXPECT_EQ(ReceivedOf(kMsgMouseActivate).size(), 2u);
}

TEST_F(MouseTest, CaptureRoutesMessagesAndAnnouncesItsChange) {
    TWindowHandle other = MakeWindow(700, 50);
    EXPECT_EQ(SetCapture(mWindow), nullptr);
    EXPECT_TRUE(mBackend->IsCaptured());
    // The pointer over the other window still talks to the capturing one, in its coordinates.
    HostMouseMove(other, 10, 10);
    std::vector<TMsg> messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].window, mWindow);
    // Client x 10 in the other window is screen x 710, and the capturing window starts at 100, so
    // 610 is left. That lies beyond its width of 480.
    EXPECT_EQ(PointParamX(messages[0].lParam), 610);
    HostMouseMove(mWindow, -20, -5);
    messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    // Coordinates left of or above the client area come out negative, so the halves of lParam must
    // be read as signed values.
    EXPECT_EQ(PointParamX(messages[0].lParam), -20);
    EXPECT_EQ(PointParamY(messages[0].lParam), -5);

    // SetCapture returns the previous owner. That window is told of the loss, with the new owner's
    // handle in lParam.
    EXPECT_EQ(SetCapture(other), mWindow);
    auto changes = ReceivedOf(kMsgCaptureChanged);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].lParam, reinterpret_cast<intptr_t>(other));
    EXPECT_EQ(GetCapture(), other);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(mBackend->IsCaptured());
    changes = ReceivedOf(kMsgCaptureChanged);
    ASSERT_EQ(changes.size(), 2u);  // the second went to `other`, with no new owner
    EXPECT_EQ(changes[1].lParam, 0);
    EXPECT_TRUE(ReleaseCapture());  // nothing to release: nothing sent
    EXPECT_EQ(ReceivedOf(kMsgCaptureChanged).size(), 2u);
}

// Capture ends in two ways without ReleaseCapture: the application loses the focus, or the owning
// window is destroyed. The second half needs no host event, as DestroyWindow clears the owner and
// the host's capture itself.
TEST_F(MouseTest, LosingActivationOrTheWindowEndsTheCapture) {
    mBackend->Play({ScriptFocus(true)});
    Drain();
    SetCapture(mWindow);
    mBackend->Play({ScriptFocus(false)});
    Drain();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(ReceivedOf(kMsgCaptureChanged).size(), 1u);
    SetCapture(mWindow);
    DestroyWindow(mWindow);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(mBackend->IsCaptured());
}

TEST_F(MouseTest, HoverComesOnceWhenThePointerRests) {
    mBackend->Play({ScriptMove(50, 50)});
    Drain();
    // No time is given, so the default applies; the expected times below put it at 400 ms.
    ASSERT_TRUE(TrackMouseEvent(mWindow, kTrackHover));
    // Small moves keep the rest going; a larger one starts it again.
    mBackend->Play({ScriptMove(52, 48).At(100), ScriptMove(51, 50).At(300), ScriptMove(60, 50).At(350)});
    // Stops at 600, past the 400 at which the hover would have come had the move at 350 not
    // restarted the rest, and short of the 750 at which it is now due.
    mBackend->Advance(600);
    std::vector<TMsg> messages = Drain();
    for (const TMsg& msg : messages) EXPECT_NE(msg.message, kMsgMouseHover);
    mBackend->Advance(150);  // 400 ms after the pointer came to rest at 350
    messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, kMsgMouseHover);
    EXPECT_EQ(messages[0].time, 750u);
    // The hover reports where the pointer rests, not where it was when tracking was armed.
    EXPECT_EQ(PointParamX(messages[0].lParam), 60);
    mBackend->Advance(1000);
    EXPECT_TRUE(Drain().empty());  // one hover per arming
}

TEST_F(MouseTest, HoverCutsAWaitForInputShort) {
    mBackend->Play({ScriptMove(50, 50)});
    Drain();
    TrackMouseEvent(mWindow, kTrackHover, 100);
    EXPECT_TRUE(WaitForInput(1000, true));
    // The wait moves the scripted clock itself. Ending at 100 and not at 1000 shows that a due
    // hover counts as input and bounds the sleep.
    EXPECT_EQ(mBackend->Now(), 100u);
}

TEST_F(MouseTest, LeaveComesOnceWhenThePointerLeaves) {
    mBackend->Play({ScriptMove(50, 50)});
    Drain();
    ASSERT_TRUE(TrackMouseEvent(mWindow, kTrackLeave | kTrackHover));
    // The first leave uses up the tracking, so the second has nothing to report.
    mBackend->Play({ScriptLeave(), ScriptLeave()});
    std::vector<TMsg> messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, kMsgMouseLeave);
    mBackend->Advance(1000);
    EXPECT_TRUE(Drain().empty());  // the hover went with the pointer
    // Arming while the pointer is outside reports the leave at once.
    ASSERT_TRUE(TrackMouseEvent(mWindow, kTrackLeave));
    messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, kMsgMouseLeave);
}

TEST_F(MouseTest, MovingOutOfTheClientAreaIsALeave) {
    mBackend->Play({ScriptMove(50, 50)});
    Drain();
    TrackMouseEvent(mWindow, kTrackLeave);
    // The client area is 480 wide, so its last column is 479 and x = 480 is the first one outside.
    mBackend->Play({ScriptMove(480, 50)});
    std::vector<TMsg> messages = Drain();
    ASSERT_EQ(messages.size(), 2u);
    // The leave has to come before the move that caused it.
    EXPECT_EQ(messages[0].message, kMsgMouseLeave);
    EXPECT_EQ(messages[1].message, kMsgMouseMove);
}

TEST_F(MouseTest, LeaveWaitsForTheCaptureToEnd) {
    mBackend->Play({ScriptMove(50, 50)});
    Drain();
    TrackMouseEvent(mWindow, kTrackLeave);
    SetCapture(mWindow);
    mBackend->Play({ScriptLeave()});
    EXPECT_TRUE(Drain().empty());  // a drag goes on outside the window
    // The leave was held back, not dropped: releasing the capture brings it out with no further
    // host event.
    ReleaseCapture();
    std::vector<TMsg> messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, kMsgMouseLeave);
}

TEST_F(MouseTest, CancelledTrackingReportsNothing) {
    mBackend->Play({ScriptMove(50, 50)});
    Drain();
    TrackMouseEvent(mWindow, kTrackLeave | kTrackHover);
    // Cancel takes the flags of the requests to drop. Both are tried afterwards: the time runs
    // past the hover delay, then the pointer leaves.
    TrackMouseEvent(mWindow, kTrackCancel | kTrackLeave | kTrackHover);
    mBackend->Advance(1000);
    mBackend->Play({ScriptLeave()});
    EXPECT_TRUE(Drain().empty());
}

TEST_F(MouseTest, PointerPositionIsInScreenCoordinates) {
    mBackend->Play({ScriptMove(7, 9)});
    Drain();
    TPoint screen = GetCursorPos();
    // The window's origin (100, 50) is added to the client point: 7 + 100 and 9 + 50.
    EXPECT_EQ(screen.x, 107);
    EXPECT_EQ(screen.y, 59);
    TPoint client = ScreenToClient(mWindow, screen);
    EXPECT_EQ(client.x, 7);
    EXPECT_EQ(client.y, 9);
    TPoint back = ClientToScreen(mWindow, client);
    EXPECT_EQ(back.x, 107);
}

TEST_F(MouseTest, CursorVisibility) {
    // ShowCursor keeps a count and returns its new value, and the cursor shows while the count is
    // 0 or more. Two hides therefore need two shows: -1, -2, -1, 0.
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_FALSE(mBackend->IsHostCursorVisible());
    EXPECT_EQ(ShowCursor(false), -2);
    EXPECT_EQ(ShowCursor(true), -1);
    EXPECT_FALSE(IsCursorVisible());
    EXPECT_EQ(ShowCursor(true), 0);
    EXPECT_TRUE(mBackend->IsHostCursorVisible());
    // The window's cursor is set as the pointer moves over it (the default handling).
    SetWindowCursor(mWindow, TSystemCursor::kNone);
    mBackend->Play({ScriptMove(5, 5)});
    Drain();
    // The count is back at 0 here, so it is the window's own cursor, kNone, that hides the
    // pointer.
    EXPECT_FALSE(mBackend->IsHostCursorVisible());
    EXPECT_EQ(ReceivedOf(kMsgSetCursor).size(), 1u);
    SetWindowCursor(mWindow, TSystemCursor::kArrow);
    mBackend->Play({ScriptMove(6, 6)});
    Drain();
    EXPECT_TRUE(IsCursorVisible());
}

}  // namespace
}  // namespace os::test
