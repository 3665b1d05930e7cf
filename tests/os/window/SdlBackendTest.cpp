// The real backend under SDL's dummy video driver (set in the test environment).

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "os/window/SdlBackend.h"
#include "os/window/Window.h"

namespace os {
namespace {

std::vector<uint32_t> gSent;

// Records the number of each message sent to it. Answering the close here keeps it from
// DefWindowProc, so the window outlives a close request and the tests can go on using it.
intptr_t Procedure(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    gSent.push_back(message);
    if (message == kMsgClose) return 0;
    return DefWindowProc(window, message, wParam, lParam);
}

class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        gSent.clear();
        // Creation can fail, for instance when SDL finds no video driver, so the SDL error text is
        // put in the failure.
        std::unique_ptr<TWindowBackend> backend = CreateSdlWindowBackend();
        ASSERT_NE(backend, nullptr) << SDL_GetError();
        SetWindowBackend(std::move(backend));
        TWindowCreateInfo info;
        info.title = "sdl test";
        info.width = 320;
        info.height = 240;
        info.procedure = &Procedure;
        mWindow = CreateWindow(info);
        ASSERT_NE(mWindow, nullptr) << SDL_GetError();
        // The tests need the SDL window behind the handle to read SDL's own view of it and to
        // address events by its id.
        mSdlWindow = GetSdlWindow(mWindow);
        ASSERT_NE(mSdlWindow, nullptr);
    }

    void TearDown() override { SetWindowBackend(nullptr); }

    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error, so a check for "not negative" would miss a dropped event. SDL copies the
    // event, so the local may go.
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    // Starts at kMsgKeyFirst, so messages with lower numbers stay in the queue and do not disturb
    // the counts.
    std::vector<TMsg> Drain() {
        std::vector<TMsg> messages;
        TMsg msg;
        while (PeekMessage(msg, nullptr, kMsgKeyFirst, 0xFFFFFFFF, kPeekRemove)) messages.push_back(msg);
        return messages;
    }

    TWindowHandle mWindow = nullptr;
    SDL_Window* mSdlWindow = nullptr;
};

TEST_F(SdlBackendTest, CreatesPumpsAndDestroys) {
    TMsg msg;
    // The results are ignored: what the driver reports after creating a window is its own affair,
    // and the pump only has to cope with it.
    for (int i = 0; i < 5; ++i) PeekMessage(msg, nullptr, 0, 0, kPeekRemove);
    WaitForInput(2, false);
    // kPosNoMove makes the two zeros for the position count for nothing.
    ASSERT_TRUE(SetWindowPos(mWindow, 0, 0, 400, 300, kPosNoMove));
    int width = 0, height = 0;
    SDL_GetWindowSize(mSdlWindow, &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    ShowWindow(mWindow, kShowShow);
    ShowCursor(false);
    ShowCursor(true);
    ASSERT_TRUE(DestroyWindow(mWindow));
    // The old handle must no longer lead to an SDL window, and peeking with it finds no message.
    EXPECT_EQ(GetSdlWindow(mWindow), nullptr);
    EXPECT_FALSE(PeekMessage(msg, mWindow, 0, 0, kPeekRemove));
}

// Full screen puts the window over its display whoever else would (no window manager may be
// there to do it), and going back gives it its size again.
TEST_F(SdlBackendTest, FullScreenCoversTheDisplayAndGoesBack) {
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0) << SDL_GetError();
    // Asks for an 800 x 600 mode, yet the checks below use the display's bounds: the window has to
    // fill the display in either case.
    ASSERT_TRUE(SetWindowFullScreen(mWindow, true, 800, 600));
    TRect rect;
    ASSERT_TRUE(GetWindowRect(mWindow, rect));
    EXPECT_EQ(rect.left, bounds.x);
    EXPECT_EQ(rect.right - rect.left, bounds.w);
    EXPECT_EQ(rect.bottom - rect.top, bounds.h);
    int width = 0, height = 0;
    SDL_GetWindowSize(mSdlWindow, &width, &height);
    EXPECT_EQ(width, bounds.w);
    EXPECT_EQ(height, bounds.h);
    // SDL's desktop full screen flag includes this bit, so the check holds for both kinds of full
    // screen.
    EXPECT_NE(SDL_GetWindowFlags(mSdlWindow) & SDL_WINDOW_FULLSCREEN, 0u);
    ASSERT_TRUE(SetWindowFullScreen(mWindow, false));
    EXPECT_EQ(SDL_GetWindowFlags(mSdlWindow) & SDL_WINDOW_FULLSCREEN, 0u);
    SDL_GetWindowSize(mSdlWindow, &width, &height);
    // The size SetUp asked for, now read from SDL and not from the window layer.
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
}

// Five events go in and four messages come out of the queue, in the same order, because the close
// is sent to the procedure instead. Each event carries the id of the test window, by which it is
// matched to a handle.
TEST_F(SdlBackendTest, SdlEventsBecomeMessages) {
    Uint32 id = SDL_GetWindowID(mSdlWindow);
    // Zeroed first, so fields the test leaves alone, such as the repeat count and the modifiers,
    // read as none.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_LEFT;
    key.key.keysym.sym = SDLK_LEFT;
    Push(key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    std::strcpy(text.text.text, "q");
    Push(text);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id;
    // Negative y is a turn towards the user, expected as one notch of -kWheelDelta.
    wheel.wheel.y = -1;
    Push(wheel);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.windowID = id;
    button.button.button = SDL_BUTTON_RIGHT;
    button.button.state = SDL_PRESSED;
    button.button.x = 12;
    button.button.y = 34;
    Push(button);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(close);

    std::vector<TMsg> messages = Drain();
    std::vector<uint32_t> numbers;
    for (const TMsg& msg : messages) numbers.push_back(msg.message);
    EXPECT_EQ(numbers, (std::vector<uint32_t>{kMsgKeyDown, kMsgTextInput, kMsgMouseWheel, kMsgRButtonDown}));
    // Stops the test before the indexing below if a message is absent; the comparison above only
    // notes the failure, but prints the whole list.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].wParam, static_cast<uintptr_t>(kKeyLeft));
    // The extended bit tells the arrow key from the keypad key that gives the same virtual key
    // without Num Lock.
    EXPECT_NE(messages[0].lParam & kKeyBitExtended, 0);
    EXPECT_EQ(messages[1].wParam, static_cast<uintptr_t>('q'));
    EXPECT_EQ(WheelDelta(messages[2].wParam), -kWheelDelta);
    EXPECT_EQ(PointParamX(messages[3].lParam), 12);
    EXPECT_EQ(PointParamY(messages[3].lParam), 34);
    // The close was sent to the procedure at once, and the window kept.
    EXPECT_NE(std::find(gSent.begin(), gSent.end(), kMsgClose), gSent.end());
    // Holds because Procedure answered the close itself.
    EXPECT_TRUE(IsWindow(mWindow));
}

TEST_F(SdlBackendTest, EventsOfUnknownWindowsAreDropped) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    // No window of this test has this id, so the key has no handle to go to and must vanish
    // instead of reaching the one window there is.
    key.key.windowID = 9999;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    key.key.keysym.sym = SDLK_a;
    Push(key);
    EXPECT_TRUE(Drain().empty());
}

}  // namespace
}  // namespace os
