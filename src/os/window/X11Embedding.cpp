#include "os/window/X11Embedding.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstring>

namespace os {

namespace {

// What SDL reads from a window it made itself; an adopted window gets the same, and the
// destruction report that tells us the host took our window with it.
constexpr long kChildEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                              EnterWindowMask | LeaveWindowMask | FocusChangeMask | ExposureMask | StructureNotifyMask |
                              PropertyChangeMask | KeymapStateMask;

constexpr unsigned long kLow32 = 0xFFFFFFFFul;

// Collects the errors of the requests made on one connection while it stands, so a failure
// is an answer instead of the end of the process. Per thread: the handler runs in the thread
// whose request failed.
class TErrorTrap;
thread_local TErrorTrap* tTrap = nullptr;

class TErrorTrap {
public:
    explicit TErrorTrap(Display* display) : mDisplay(display), mOuter(tTrap) { tTrap = this; }
    ~TErrorTrap() {
        if (!mSynced) XSync(mDisplay, False);
        tTrap = mOuter;
    }
    TErrorTrap(const TErrorTrap&) = delete;
    TErrorTrap& operator=(const TErrorTrap&) = delete;

    // Waits until the server has answered every request so far; true when one of them failed.
    bool Failed() {
        XSync(mDisplay, False);
        mSynced = true;
        return mCode != 0;
    }
    bool Takes(Display* display, int code) {
        if (display != mDisplay) return false;
        if (!mCode) mCode = code;
        return true;
    }

private:
    Display* mDisplay;
    TErrorTrap* mOuter;
    int mCode = 0;
    bool mSynced = false;
};

// The windows whose failures are expected (another program's, and ours inside them), for the
// requests SDL makes on its own connection, which no trap of ours covers.
struct TExpected {
    std::mutex mutex;
    std::set<unsigned long> windows;
    Display* own = nullptr;
    XErrorHandler previous = nullptr;
};

TExpected& Expected() {
    static TExpected expected;
    return expected;
}

void Expect(unsigned long window) {
    TExpected& expected = Expected();
    std::lock_guard lock(expected.mutex);
    expected.windows.insert(window);
}

int OnXError(Display* display, XErrorEvent* error) {
    if (tTrap && tTrap->Takes(display, error->error_code)) return 0;
    TExpected& expected = Expected();
    XErrorHandler previous;
    {
        std::lock_guard lock(expected.mutex);
        // Our own connection only ever names other programs' windows.
        if (display == expected.own || expected.windows.count(error->resourceid)) return 0;
        previous = expected.previous;
    }
    return previous ? previous(display, error) : 0;
}

}  // namespace

std::unique_ptr<TX11Embedding> TX11Embedding::Start() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return nullptr;
    Display* own = XOpenDisplay(nullptr);
    if (!own) return nullptr;
    std::unique_ptr<TX11Embedding> embedding(new TX11Embedding);
    embedding->mOwn = own;
    embedding->mAtom = XInternAtom(own, kHostMessageAtom, False);
    TExpected& expected = Expected();
    std::lock_guard lock(expected.mutex);
    expected.own = own;
    // Installed after SDL's own handler, which every other error still reaches.
    expected.previous = XSetErrorHandler(&OnXError);
    return embedding;
}

TX11Embedding::~TX11Embedding() {
    TExpected& expected = Expected();
    {
        std::lock_guard lock(expected.mutex);
        // Whoever replaced our handler since keeps theirs.
        const XErrorHandler current = XSetErrorHandler(expected.previous);
        if (current != &OnXError) XSetErrorHandler(current);
        expected.previous = nullptr;
        expected.own = nullptr;
        expected.windows.clear();
    }
    XCloseDisplay(mOwn);
}

void TX11Embedding::DrainOwnEvents() {
    while (XPending(mOwn) > 0) {
        XEvent event;
        XNextEvent(mOwn, &event);
        if (event.type == DestroyNotify) {
            mWatched.erase(event.xdestroywindow.window);
            mGone.insert(event.xdestroywindow.window);
        }
    }
}

bool TX11Embedding::IsWindow(TXWindowId window) {
    if (!window) return false;
    std::lock_guard lock(mMutex);
    DrainOwnEvents();
    if (mGone.count(window)) return false;
    if (mWatched.count(window)) return true;
    TErrorTrap trap(mOwn);
    // Watching first, so a window that goes right after the check is still reported.
    XSelectInput(mOwn, window, StructureNotifyMask);
    XWindowAttributes attributes;
    const bool exists = XGetWindowAttributes(mOwn, window, &attributes) != 0;
    if (trap.Failed() || !exists) return false;
    mWatched.insert(window);
    Expect(window);
    return true;
}

bool TX11Embedding::GetSize(TXWindowId window, int32_t& width, int32_t& height) {
    if (!IsWindow(window)) return false;
    std::lock_guard lock(mMutex);
    TErrorTrap trap(mOwn);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(mOwn, window, &attributes) || trap.Failed()) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool TX11Embedding::Post(TXWindowId to, uint32_t message, uint32_t wParam, uint32_t lParam, TXWindowId from) {
    if (!IsWindow(to)) return false;
    std::lock_guard lock(mMutex);
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = mAtom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(message);
    event.xclient.data.l[1] = static_cast<long>(wParam);
    event.xclient.data.l[2] = static_cast<long>(lParam);
    event.xclient.data.l[3] = static_cast<long>(from);
    // No event mask: the event goes to the program that made the window, the host.
    const Status sent = XSendEvent(mOwn, to, False, NoEventMask, &event);
    XFlush(mOwn);
    return sent != 0;
}

Display* TX11Embedding::SdlDisplay() {
    if (mSdl) return mSdl;
    // SDL names its connection only through a window of its own.
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    if (!probe) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(probe, &info) && info.subsystem == SDL_SYSWM_X11) mSdl = info.info.x11.display;
    SDL_DestroyWindow(probe);
    return mSdl;
}

SDL_Window* TX11Embedding::CreateChild(TXWindowId parent, const TRect& rect, bool visible, TXWindowId* id) {
    Display* display = SdlDisplay();
    if (!display || !IsWindow(parent)) return nullptr;
    Window child;
    {
        TErrorTrap trap(display);
        XSetWindowAttributes attributes;
        std::memset(&attributes, 0, sizeof attributes);
        attributes.event_mask = kChildEvents;
        attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
        const auto width = static_cast<unsigned>(std::max(rect.right - rect.left, 1));
        const auto height = static_cast<unsigned>(std::max(rect.bottom - rect.top, 1));
        child = XCreateWindow(display, parent, rect.left, rect.top, width, height, 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWEventMask | CWBackPixel, &attributes);
        if (visible) XMapWindow(display, child);
        if (trap.Failed()) return nullptr;
    }
    Expect(child);
    // Our messages and the destruction report come as window-system events.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // Drawn without OpenGL, into the window's own pixels: SDL would make a window it did not
    // make over for a GL renderer, on a visual the host chose, and the GL drivers do not
    // survive the host taking the window away while they draw.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(child));
    if (!window) {
        DestroyChild(child);
        return nullptr;
    }
    *id = child;
    return window;
}

bool TX11Embedding::Reparent(TXWindowId child, TXWindowId parent, int32_t x, int32_t y) {
    Display* display = SdlDisplay();
    if (!display || (parent && !IsWindow(parent))) return false;
    TErrorTrap trap(display);
    XReparentWindow(display, child, parent ? parent : DefaultRootWindow(display), x, y);
    return !trap.Failed();
}

bool TX11Embedding::Move(TXWindowId child, int32_t x, int32_t y) {
    Display* display = SdlDisplay();
    if (!display) return false;
    TErrorTrap trap(display);
    XMoveWindow(display, child, x, y);
    return !trap.Failed();
}

void TX11Embedding::Focus(TXWindowId child) {
    Display* display = SdlDisplay();
    if (!display) return;
    TErrorTrap trap(display);
    // The server refuses the focus for a window that cannot be seen.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, child, &attributes) && attributes.map_state == IsViewable) {
        XSetInputFocus(display, child, RevertToParent, CurrentTime);
    }
}

void TX11Embedding::DestroyChild(TXWindowId child) {
    Display* display = SdlDisplay();
    if (!display) return;
    TErrorTrap trap(display);
    XDestroyWindow(display, child);
}

TX11Report TX11Embedding::Read(const SDL_SysWMmsg& message) const {
    TX11Report report;
    if (message.subsystem != SDL_SYSWM_X11) return report;
    const XEvent& event = message.msg.x11.event;
    if (event.type == ClientMessage && event.xclient.message_type == mAtom && event.xclient.format == 32) {
        report.kind = TX11Report::TKind::kMessage;
        report.window = event.xclient.window;
        report.message = static_cast<uint32_t>(static_cast<unsigned long>(event.xclient.data.l[0]) & kLow32);
        report.wParam = static_cast<uint32_t>(static_cast<unsigned long>(event.xclient.data.l[1]) & kLow32);
        report.lParam = static_cast<uint32_t>(static_cast<unsigned long>(event.xclient.data.l[2]) & kLow32);
    } else if (event.type == DestroyNotify) {
        report.kind = TX11Report::TKind::kDestroyed;
        report.window = event.xdestroywindow.window;
    }
    return report;
}

}  // namespace os
