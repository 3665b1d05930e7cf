/*
 * Checks the state a window keeps: activation, minimising, placement, full screen, style, focus,
 * user data and the clipboard. Changes come from two sides, through calls such as ShowWindow and
 * through events the scripted host plays, and the tests check that a change made by one and
 * repeated by the other is told to the procedure once. Many checks look at both ends, the window
 * layer's answer and the backend's HostWindow record, as the two must agree.
 */
#include "ScriptedWindow.h"

#include <array>

namespace os::test {
namespace {

using WindowStateTest = ScriptedWindowTest;

// Turns a rectangle into an array, which compares as a whole and prints all four values when a
// check fails.
std::array<int32_t, 4> Corners(const TRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

TEST_F(WindowStateTest, ActivationIsSentOncePerChange) {
    mBackend->Play({ScriptFocus(true), ScriptFocus(true), ScriptFocus(false), ScriptFocus(false), ScriptFocus(true)});
    Drain();
    auto activations = ReceivedOf(kMsgActivateApp);
    // Five focus events hold three changes, on, off and on; the two repeats send nothing.
    ASSERT_EQ(activations.size(), 3u);
    EXPECT_EQ(activations[0].wParam, 1u);
    EXPECT_EQ(activations[1].wParam, 0u);
    EXPECT_EQ(activations[2].wParam, 1u);
    EXPECT_EQ(GetForegroundWindow(), mWindow);
}

// The four sizes are the ShowWindow minimise, the ShowWindow restore, and then the host's own
// minimise and restore. The host's first minimise only repeats what the call had already set, so
// it adds none.
TEST_F(WindowStateTest, MinimiseAndRestoreAreSentAsSizes) {
    EXPECT_TRUE(ShowWindow(mWindow, kShowMinimize));
    EXPECT_TRUE(IsIconic(mWindow));
    mBackend->Play({ScriptMinimize(true)});  // the host confirms later: nothing more
    Drain();
    ShowWindow(mWindow, kShowRestore);
    mBackend->Play({ScriptMinimize(true), ScriptMinimize(false)});
    Drain();
    auto sizes = ReceivedOf(kMsgSize);
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[0].wParam, kSizeMinimized);
    EXPECT_EQ(sizes[1].wParam, kSizeRestored);
    EXPECT_EQ(sizes[2].wParam, kSizeMinimized);
    EXPECT_EQ(sizes[3].wParam, kSizeRestored);
    // A restore carries the client size from before the minimise.
    EXPECT_EQ(PointParamX(sizes[3].lParam), 480);
    EXPECT_EQ(PointParamY(sizes[3].lParam), 360);
    EXPECT_FALSE(IsIconic(mWindow));
    EXPECT_EQ(mBackend->HostWindow(mWindow)->lastShowCommand, kShowRestore);
}

TEST_F(WindowStateTest, AMinimisedWindowIsNotPainted) {
    ShowWindow(mWindow, kShowMinimize);
    TMsg msg;
    // The new window is due a paint, but it is held back while minimised. The restore below lets
    // one through, with no call in between to ask for it.
    EXPECT_FALSE(PeekMessage(msg, nullptr, kMsgPaint, kMsgPaint, kPeekRemove));
    ShowWindow(mWindow, kShowRestore);
    EXPECT_TRUE(PeekMessage(msg, nullptr, kMsgPaint, kMsgPaint, kPeekRemove));
}

TEST_F(WindowStateTest, PlacementAndSize) {
    TRect rect;
    ASSERT_TRUE(GetClientRect(mWindow, rect));
    EXPECT_EQ(rect.right, 480);
    EXPECT_EQ(rect.bottom, 360);
    ASSERT_TRUE(SetWindowPos(mWindow, 10, 20, 800, 600, 0));
    ASSERT_TRUE(GetWindowRect(mWindow, rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    // Right and bottom are origin plus size: 10 + 800 and 20 + 600.
    EXPECT_EQ(rect.right, 810);
    EXPECT_EQ(rect.bottom, 620);
    EXPECT_EQ(mBackend->HostWindow(mWindow)->rect.right, 810);
    auto sizes = ReceivedOf(kMsgSize);
    // The record was cleared before the window was created, so a count of 1 also shows that
    // creating it sends no size.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(PointParamX(sizes[0].lParam), 800);
    // Moving alone sends no size; the host reporting the same size neither.
    ASSERT_TRUE(SetWindowPos(mWindow, 0, 0, 1, 1, kPosNoSize));
    mBackend->Play({ScriptResize(800, 600), ScriptMoveWindow(5, 5)});
    Drain();
    EXPECT_EQ(ReceivedOf(kMsgSize).size(), 1u);
    ASSERT_TRUE(GetWindowRect(mWindow, rect));
    EXPECT_EQ(rect.left, 5);
    // The host's move to x = 5 keeps the width: 5 + 800.
    EXPECT_EQ(rect.right, 805);
    // A negative width is refused.
    EXPECT_FALSE(SetWindowPos(mWindow, 0, 0, -1, 5, 0));
}

// Full screen covers the monitor that holds the window, in the mode asked for where the
// monitor offers it, and going back puts the window where it was; each change of size is told
// to the procedure as a size, as a host's would be.
TEST_F(WindowStateTest, FullScreenCoversTheMonitorAndGoesBackToTheWindowsPlace) {
    // Two monitors side by side, the left one at negative x. The window, from x 100 to 580, lies
    // on the right one.
    mBackend->mMonitors = {{-1280, 0, 0, 1024}, {0, 0, 1920, 1080}};
    mBackend->mModes = {{800, 600}};
    struct TCase {
        const char* what;
        int32_t modeWidth, modeHeight;
        TRect covered;
        // The mode width the host should be given; 0 means that the monitor keeps its own mode.
        int32_t hostModeWidth;
    };
    const TCase cases[] = {
        {"the monitor's own mode", 0, 0, {0, 0, 1920, 1080}, 0},
        {"a mode the monitor lacks", 1024, 768, {0, 0, 1920, 1080}, 0},
        {"a mode it offers", 800, 600, {0, 0, 800, 600}, 800},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Forgets the earlier cases, so that the two sizes counted below belong to this one.
        gReceived.clear();
        ASSERT_TRUE(SetWindowFullScreen(mWindow, true, c.modeWidth, c.modeHeight));
        EXPECT_TRUE(IsWindowFullScreen(mWindow));
        TRect rect;
        ASSERT_TRUE(GetWindowRect(mWindow, rect));
        EXPECT_EQ(Corners(rect), Corners(c.covered));
        // The host's rectangle must match too, or the pointer would be measured from the wrong
        // corner.
        EXPECT_EQ(Corners(mBackend->HostWindow(mWindow)->rect), Corners(c.covered));
        EXPECT_EQ(mBackend->HostWindow(mWindow)->modeWidth, c.hostModeWidth);
        // The mouse is measured from the covered rectangle.
        const TPoint screen = ClientToScreen(mWindow, {10, 20});
        EXPECT_EQ(screen.x, c.covered.left + 10);
        EXPECT_EQ(screen.y, c.covered.top + 20);
        ASSERT_TRUE(SetWindowFullScreen(mWindow, false));
        EXPECT_FALSE(mBackend->HostWindow(mWindow)->fullScreen);
        ASSERT_TRUE(GetWindowRect(mWindow, rect));
        // The place from SetUp: 100 + 480 = 580 and 50 + 360 = 410.
        EXPECT_EQ(Corners(rect), Corners({100, 50, 580, 410}));
        EXPECT_EQ(Corners(mBackend->HostWindow(mWindow)->rect), Corners(rect));
        auto sizes = ReceivedOf(kMsgSize);
        // One size for going full screen and one for coming back.
        ASSERT_EQ(sizes.size(), 2u);
        EXPECT_EQ(PointParamX(sizes[0].lParam), c.covered.right - c.covered.left);
        EXPECT_EQ(PointParamX(sizes[1].lParam), 480);
    }
    // A window on the left monitor covers that one; asking twice keeps the place it came from.
    ASSERT_TRUE(SetWindowPos(mWindow, -900, 100, 480, 360, kPosNoZOrder));
    ASSERT_TRUE(SetWindowFullScreen(mWindow, true));
    ASSERT_TRUE(SetWindowFullScreen(mWindow, true, 800, 600));
    TRect rect;
    ASSERT_TRUE(GetWindowRect(mWindow, rect));
    // The second call changes the mode while already full screen. The left monitor starts at
    // -1280, and 800 more gives -480.
    EXPECT_EQ(Corners(rect), Corners({-1280, 0, -480, 600}));
    ASSERT_TRUE(SetWindowFullScreen(mWindow, false));
    ASSERT_TRUE(GetWindowRect(mWindow, rect));
    // Had the second call saved the full screen rectangle as the place to return to, this would
    // not be -900 + 480 = -420 and 100 + 360 = 460.
    EXPECT_EQ(Corners(rect), Corners({-900, 100, -420, 460}));

    // When the host refuses, the call must leave both the full screen state and the rectangle as
    // they were.
    mBackend->mFailFullScreen = true;
    EXPECT_FALSE(SetWindowFullScreen(mWindow, true));
    EXPECT_FALSE(IsWindowFullScreen(mWindow));
    ASSERT_TRUE(GetWindowRect(mWindow, rect));
    EXPECT_EQ(Corners(rect), Corners({-900, 100, -420, 460}));
}

TEST_F(WindowStateTest, StyleTitleAndDesktop) {
    ASSERT_TRUE(SetWindowStyle(mWindow, kStylePopup | kStyleVisible, kExStyleTopmost));
    EXPECT_EQ(GetWindowExStyle(mWindow), kExStyleTopmost);
    // The host is handed the ordinary style; the extended one is read back through its own call
    // above.
    EXPECT_EQ(mBackend->HostWindow(mWindow)->style, kStylePopup | kStyleVisible);
    ASSERT_TRUE(SetWindowTitle(mWindow, "Title"));
    EXPECT_EQ(mBackend->HostWindow(mWindow)->title, "Title");
    int32_t width = 0, height = 0;
    ASSERT_TRUE(GetDesktopSize(width, height));
    EXPECT_EQ(width, 1920);
}

TEST_F(WindowStateTest, ForegroundAndFocus) {
    TWindowHandle other = MakeWindow();
    EXPECT_TRUE(SetForegroundWindow(other));
    EXPECT_EQ(GetForegroundWindow(), other);
    EXPECT_EQ(mBackend->HostWindow(other)->raised, 1);
    // SetFocus returns the window that had the focus, here the one just brought to the front.
    EXPECT_EQ(SetFocus(mWindow), other);
    EXPECT_EQ(GetFocus(), mWindow);
    // The application becomes active once. Passing the focus between its own windows is no change
    // of that.
    ASSERT_EQ(ReceivedOf(kMsgActivateApp).size(), 1u);
}

TEST_F(WindowStateTest, UserDataAndHandleNumbers) {
    int value = 0;
    SetWindowUserData(mWindow, &value);
    EXPECT_EQ(GetWindowUserData(mWindow), &value);
    EXPECT_EQ(WindowHandleFromNumber(WindowHandleToNumber(mWindow)), mWindow);
    // A number that belongs to no window must give a handle IsWindow can reject, so a stale or
    // wrong number does no harm there.
    EXPECT_FALSE(IsWindow(WindowHandleFromNumber(WindowHandleToNumber(mWindow) + 1000)));
}

TEST_F(WindowStateTest, ClipboardRoundTrip) {
    EXPECT_EQ(GetClipboardText(), "");
    ASSERT_TRUE(SetClipboardText("name 42"));
    EXPECT_EQ(GetClipboardText(), "name 42");
    // The explicit length of 8 keeps the null inside the string (3 + 1 + 4); the text ends there,
    // so "cut" comes back.
    ASSERT_TRUE(SetClipboardText(std::string("cut\0here", 8)));
    EXPECT_EQ(GetClipboardText(), "cut");
    mBackend->mFailClipboard = true;
    EXPECT_FALSE(SetClipboardText("lost"));
    // A failed set leaves the old text in place.
    EXPECT_EQ(GetClipboardText(), "cut");
}

TEST_F(WindowStateTest, ReplacingTheBackendDestroysTheWindows) {
    // The old window is destroyed through its procedure, so Record sees the message. From here
    // mBackend points to the replaced backend and must not be used; TearDown removes the new one.
    SetWindowBackend(std::make_unique<TScriptedBackend>());
    EXPECT_EQ(ReceivedOf(kMsgDestroy).size(), 1u);
    EXPECT_FALSE(IsWindow(mWindow));
}

}  // namespace
}  // namespace os::test
