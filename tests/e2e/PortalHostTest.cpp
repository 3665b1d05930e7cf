// A portal host of our own, written the way another program would write one: it makes an X
// window, starts the game inside it with "-wnd=" and "-dovra", reads SessionReady from the
// client messages, starts the session, and closes its window at the end.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Process.h"
#include "SharedXServer.h"
#include "app/PlatformTestFolder.h"

// After every other header: Xlib's macros (None, Bool, Status) would change them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;

// The protocol as a host sees it: client messages of format 32 with this type, carrying the
// message number, wParam and lParam, and the sender's window.
constexpr const char* kMessageType = "_TESSAVALE_HOST_MESSAGE";
constexpr long kUserMessage = 0x400;
constexpr long kSessionStart = 7;
constexpr long kUnmute = 3;

// The host's own requests must all succeed; the first failure is kept to be reported.
std::string gXError;
int KeepXError(Display*, XErrorEvent* error) {
    if (gXError.empty()) {
        gXError = "X error " + std::to_string(error->error_code) + " of request " +
                  std::to_string(error->request_code) + " on " + std::to_string(error->resourceid);
    }
    return 0;
}

class THostWindow {
public:
    explicit THostWindow(const std::string& display) : mDisplay(XOpenDisplay(display.c_str())) {
        if (!mDisplay) return;
        mAtom = XInternAtom(mDisplay, kMessageType, False);
        mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 800, 600, 0, 0, 0xFFFFFF);
        XMapWindow(mDisplay, mWindow);
        XSync(mDisplay, False);
    }
    ~THostWindow() {
        if (mDisplay) XCloseDisplay(mDisplay);
    }
    bool Open() const { return mDisplay != nullptr; }
    Window Id() const { return mWindow; }

    // Reads messages until a piece holds the terminator: the text, and how it came.
    struct TText {
        std::string text;
        int pieces = 0;
        bool allUserMessages = true;
        Window sender = 0;
    };
    TText ReadText(std::chrono::milliseconds timeout) {
        TText received;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            while (XPending(mDisplay) > 0) {
                XEvent event;
                XNextEvent(mDisplay, &event);
                if (event.type != ClientMessage || event.xclient.message_type != mAtom) continue;
                ++received.pieces;
                received.allUserMessages &= event.xclient.format == 32 && event.xclient.data.l[0] == kUserMessage;
                received.sender = static_cast<Window>(event.xclient.data.l[3]);
                bool ended = false;
                for (int word = 1; word <= 2; ++word) {
                    const auto value = static_cast<unsigned long>(event.xclient.data.l[word]);
                    for (int i = 0; i < 4; ++i) {
                        const char c = static_cast<char>((value >> (8 * i)) & 0xFF);
                        if (c == '\0') ended = true;
                        if (!ended) received.text += c;
                    }
                }
                if (ended) return received;
            }
            std::this_thread::sleep_for(5ms);
        }
        return received;
    }

    void Send(Window to, long message, long wParam) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = to;
        event.xclient.message_type = mAtom;
        event.xclient.format = 32;
        event.xclient.data.l[0] = message;
        event.xclient.data.l[1] = wParam;
        event.xclient.data.l[3] = static_cast<long>(mWindow);
        XSendEvent(mDisplay, to, False, NoEventMask, &event);
        XFlush(mDisplay);
    }

    std::vector<Window> Children(Window of, Window* parent = nullptr) {
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        std::vector<Window> found;
        if (XQueryTree(mDisplay, of, &root, &up, &children, &count)) found.assign(children, children + count);
        if (children) XFree(children);
        if (parent) *parent = up;
        return found;
    }

    // The colours in a part of the window as the screen shows it, and the part as a PPM when
    // asked for.
    std::set<unsigned long> Colours(int x, int y, unsigned width, unsigned height, const char* savePath = nullptr) {
        std::set<unsigned long> colours;
        XImage* image = XGetImage(mDisplay, mWindow, x, y, width, height, AllPlanes, ZPixmap);
        if (!image) return colours;
        std::ofstream ppm;
        if (savePath) {
            ppm.open(savePath, std::ios::binary);
            ppm << "P6\n" << width << " " << height << "\n255\n";
        }
        for (int row = 0; row < image->height; ++row) {
            for (int column = 0; column < image->width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row) & 0xFFFFFF;
                colours.insert(pixel);
                if (savePath) {
                    const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8),
                                         static_cast<char>(pixel)};
                    ppm.write(rgb, 3);
                }
            }
        }
        XDestroyImage(image);
        return colours;
    }
    std::set<unsigned long> Colours(const char* savePath = nullptr) { return Colours(0, 0, 800, 600, savePath); }
    // A corner far from where the mouse pointer is drawn.
    std::set<unsigned long> CornerColours() { return Colours(600, 500, 200, 100); }

    void Close() {
        XDestroyWindow(mDisplay, mWindow);
        XSync(mDisplay, False);
    }

private:
    Display* mDisplay = nullptr;
    Atom mAtom = 0;
    Window mWindow = 0;
};

class PortalHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Display().empty()) GTEST_SKIP() << "Xvfb could not start, so there is no X server for a host";
        gXError.clear();
        XSetErrorHandler(&KeepXError);
    }

    const std::string& Display() const { return e2e::SharedXDisplay(); }

    bool StartGame(harness::TProcess& game, const std::string& windowSwitch) {
        const std::string root = mFolder.Root().string();
        return game.Start(GAME_PATH, {windowSwitch, "-dovra"},
                          {"DISPLAY=" + Display(), "SDL_AUDIODRIVER=dummy", "HOME=" + root + "/home",
                           "XDG_DATA_HOME=" + root + "/data", "XDG_CONFIG_HOME=" + root + "/config", "TMPDIR=" + root,
                           "PATH=/usr/bin:/bin",
                           // The graphics and desktop-bus libraries keep what they allocate
                           // until the process ends; the engine's own leaks are the unit
                           // suites' business.
                           "ASAN_OPTIONS=detect_leaks=0"},
                          true);
    }

    static std::string WindowSwitch(Window window) {
        char text[64];
        std::snprintf(text, sizeof text, "-wnd=%lx", static_cast<unsigned long>(window));
        return text;
    }

    PlatformTestFolder mFolder;
};

TEST_F(PortalHostTest, TheGameLivesInTheHostsWindowAndFollowsItsCommands) {
    THostWindow host(Display());
    ASSERT_TRUE(host.Open());
    harness::TProcess game;
    ASSERT_TRUE(StartGame(game, WindowSwitch(host.Id())));

    const THostWindow::TText ready = host.ReadText(30s);
    EXPECT_EQ(ready.text, "SessionReady(\"<data></data>\")");
    EXPECT_EQ(ready.pieces, 4);
    EXPECT_TRUE(ready.allUserMessages);

    const std::vector<Window> children = host.Children(host.Id());
    ASSERT_EQ(children.size(), 1u) << "the game's window inside the host's";
    const Window guest = children[0];
    EXPECT_EQ(guest, ready.sender) << "the messages come from the game's window";
    Window parent = 0;
    host.Children(guest, &parent);
    EXPECT_EQ(parent, host.Id());

    // A host may send only user messages: a close, a quit or a destroy changes nothing.
    for (long message : {0x10L, 0x12L, 0x02L}) host.Send(guest, message, 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(game.Wait(0ms), std::nullopt) << "the game runs on";
    // Paused until the host starts the session: nothing of the game is drawn yet, only the
    // window's black.
    EXPECT_EQ(host.CornerColours(), std::set<unsigned long>{0});

    host.Send(guest, kUserMessage, kSessionStart);
    host.Send(guest, kUserMessage, kUnmute);
    std::set<unsigned long> colours;
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         colours.size() < 3 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(50ms);
        colours = host.Colours();
    }
    EXPECT_GE(colours.size(), 3u) << "the game draws once the session runs";
    EXPECT_NE(host.CornerColours(), std::set<unsigned long>{0});
    if (const char* shot = std::getenv("TESSAVALE_SCREENSHOT")) host.Colours(shot);

    // The game's window goes with the host's, and the game ends as it does after a close.
    host.Close();
    EXPECT_EQ(game.Wait(20s), std::optional<int>(0));
    EXPECT_EQ(gXError, "");
}

TEST_F(PortalHostTest, AWindowIdThatNamesNoWindowEndsTheGameAtOnce) {
    THostWindow gone(Display());
    ASSERT_TRUE(gone.Open());
    const Window goneId = gone.Id();
    gone.Close();
    for (const std::string& windowSwitch : {std::string("-wnd=0"), std::string("-wnd=zz"), WindowSwitch(goneId)}) {
        SCOPED_TRACE(windowSwitch);
        harness::TProcess game;
        ASSERT_TRUE(StartGame(game, windowSwitch));
        EXPECT_EQ(game.Wait(30s), std::optional<int>(255)) << "exit code -1";
    }
}

}  // namespace
