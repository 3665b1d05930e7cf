#include "os/window/SdlBackend.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "os/system/Time.h"
#include "os/window/SdlKeyMap.h"
#include "os/window/WindowHost.h"
#include "os/window/WindowSystem.h"
#include "os/window/X11Embedding.h"
#include "os/window/X11Stacking.h"

namespace os {

namespace {

// More events than this in one pump are left for the next, so input cannot starve the frame.
constexpr int kEventsPerPump = 256;

std::atomic<bool> gProcessExiting{false};

// Another program's window is named by its X window id.
TXWindowId ForeignId(TWindowHandle window) { return static_cast<TXWindowId>(WindowHandleToNumber(window)); }

// X window ids have their top three bits clear; anything else (a stale handle of our own, say)
// is no other program's window, and needs no connection to the server to say so.
bool CouldBeXWindow(TWindowHandle window) {
    const uintptr_t number = WindowHandleToNumber(window);
    return number != 0 && number <= 0x1FFFFFFF;
}

class TSdlBackend : public TWindowBackend {
public:
    explicit TSdlBackend(bool preferX11) {
        // Closing the last window is the program's decision (a close message), not SDL's.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // A host's window lives on an X server, so its guest must talk to that server even
        // where SDL would choose another (a driver the user names still wins).
        if (preferX11 && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        mStarted = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        // The window system, which owns the backend, exists before the exit handler is
        // registered, so at exit the handler runs first and the backend sees the flag.
        (void)detail::System();
        static std::once_flag registered;
        std::call_once(registered, [] { std::atexit([] { gProcessExiting = true; }); });
    }

    ~TSdlBackend() override {
        // When the display connection dies, the display library ends the process with exit()
        // from inside an SDL call; tearing SDL down then would wait on the dead connection for
        // ever, so a backend destroyed by exit() leaves it alone.
        if (gProcessExiting) {
            (void)mX11.release();
            return;
        }
        for (auto& [handle, window] : mWindows) SDL_DestroyWindow(window);
        for (SDL_Window* window : mOrphans) SDL_DestroyWindow(window);
        for (auto& [handle, child] : mChildren) mX11->DestroyChild(child);
        // SDL's connections report their last failures as they close, and some of those name
        // windows the host took away: the embedding's error handler stays until they are shut.
        if (mStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        mX11.reset();
    }

    bool Started() const { return mStarted; }

    SDL_Window* Native(TWindowHandle window) const {
        auto it = mWindows.find(window);
        return it == mWindows.end() ? nullptr : it->second;
    }

    uint32_t Now() override { return GetTimeMs(); }

    void PumpEvents(uint32_t maxWaitMs) override {
        SDL_Event event;
        bool have = SDL_PollEvent(&event) != 0;
        if (!have && maxWaitMs > 0) have = WaitForEvent(event, maxWaitMs);
        for (int handled = 0; have && handled < kEventsPerPump; ++handled) {
            Handle(event);
            if (handled + 1 < kEventsPerPump) have = SDL_PollEvent(&event) != 0;
        }
    }

    bool CreateHostWindow(TWindowHandle handle, const TWindowCreateInfo& info) override {
        if (info.parent && !Native(info.parent)) return CreateChildOfForeignWindow(handle, info);
        Uint32 flags = (info.style & kStyleVisible) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        if (info.style & kStylePopup) flags |= SDL_WINDOW_BORDERLESS;
        if (info.exStyle & kExStyleTopmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        SDL_Window* window = SDL_CreateWindow(info.title.c_str(), info.x, info.y, std::max(info.width, 1),
                                              std::max(info.height, 1), flags);
        if (!window) return false;
        SetIcon(window, info.icon);
        Register(handle, window);
        return true;
    }

    static void SetIcon(SDL_Window* window, const TWindowIcon& icon) {
        if (!icon.pixels || icon.width <= 0 || icon.height <= 0) return;
        // SDL copies the pixels into the window manager's hints, so the surface can go at once.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(icon.pixels), icon.width, icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!surface) return;
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }

    void DestroyHostWindow(TWindowHandle handle) override {
        SDL_Window* window = Native(handle);
        if (!window) return;
        mById.erase(SDL_GetWindowID(window));
        mWindows.erase(handle);
        auto child = mChildren.find(handle);
        if (child == mChildren.end()) {
            SDL_DestroyWindow(window);
            return;
        }
        const TXWindowId id = child->second;
        mChildren.erase(child);
        if (mGoneChildren.count(id)) {
            // The host took the X window with it, but the display layer may still hold the SDL
            // window: it stays, drawing nowhere, until the backend goes.
            mOrphans.push_back(window);
            return;
        }
        SDL_DestroyWindow(window);
        mX11->DestroyChild(id);
    }

    bool GetHostWindowRect(TWindowHandle handle, TRect& rect) override {
        SDL_Window* window = Native(handle);
        if (!window) return false;
        int x = 0, y = 0, width = 0, height = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &width, &height);
        rect = {x, y, x + width, y + height};
        return true;
    }

    void SetHostWindowTitle(TWindowHandle handle, const std::string& title) override {
        if (SDL_Window* window = Native(handle)) SDL_SetWindowTitle(window, title.c_str());
    }

    void SetHostWindowRect(TWindowHandle handle, const TRect& rect) override {
        SDL_Window* window = Native(handle);
        if (!window) return;
        auto child = mChildren.find(handle);
        if (child != mChildren.end()) {
            // A child's position is its parent's business; SDL would measure it on the screen.
            mX11->Move(child->second, rect.left, rect.top);
        } else {
            SDL_SetWindowPosition(window, rect.left, rect.top);
        }
        SDL_SetWindowSize(window, std::max(rect.right - rect.left, 1), std::max(rect.bottom - rect.top, 1));
    }

    void SetHostWindowStyle(TWindowHandle handle, uint32_t style, uint32_t exStyle) override {
        SDL_Window* window = Native(handle);
        if (!window) return;
        SDL_SetWindowBordered(window, (style & kStylePopup) ? SDL_FALSE : SDL_TRUE);
        SDL_SetWindowAlwaysOnTop(window, (exStyle & kExStyleTopmost) ? SDL_TRUE : SDL_FALSE);
    }

    void ShowHostWindow(TWindowHandle handle, int command) override {
        SDL_Window* window = Native(handle);
        if (!window) return;
        switch (command) {
            case kShowHide: SDL_HideWindow(window); break;
            case kShowMinimize:
            case kShowMinimized: SDL_MinimizeWindow(window); break;
            case kShowNormal:
            case kShowRestore:
                SDL_ShowWindow(window);
                SDL_RestoreWindow(window);
                break;
            default: SDL_ShowWindow(window); break;
        }
    }

    bool RaiseHostWindow(TWindowHandle handle) override {
        SDL_Window* window = Native(handle);
        if (!window) return false;
        SDL_RaiseWindow(window);
        return true;
    }

    bool IsHostWindowCovered(TWindowHandle handle) override {
        SDL_Window* window = Native(handle);
        if (!window) return false;
        // Asked on every idle pass in full screen: the server is asked at most every 100 ms.
        const uint32_t now = GetTimeMs();
        if (handle == mCoveredWindow && now - mCoveredAskedAt < 100) return mCovered;
        mCoveredWindow = handle;
        mCoveredAskedAt = now;
        mCovered = false;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
            mCovered = IsX11WindowCovered(info.info.x11.display, info.info.x11.window);
        return mCovered;
    }

    bool ReparentHostWindow(TWindowHandle handle, TWindowHandle parent) override {
        auto child = mChildren.find(handle);
        // Only a window made inside another program's can move between it and the screen.
        if (child == mChildren.end() || (parent && Native(parent))) return false;
        return mX11->Reparent(child->second, parent ? ForeignId(parent) : 0, 0, 0);
    }

    void FocusHostWindow(TWindowHandle handle) override {
        // A top-level window gets the keyboard from the window manager; a child inside another
        // program's window only when it asks.
        auto child = mChildren.find(handle);
        if (child != mChildren.end()) mX11->Focus(child->second);
    }

    bool ForeignWindowsReachable() override { return X11() != nullptr; }

    bool IsForeignWindow(TWindowHandle window) override {
        if (!CouldBeXWindow(window)) return false;
        TX11Embedding* x11 = X11();
        return x11 && !Native(window) && x11->IsWindow(ForeignId(window));
    }

    bool GetForeignWindowSize(TWindowHandle window, int32_t& width, int32_t& height) override {
        if (!CouldBeXWindow(window)) return false;
        TX11Embedding* x11 = X11();
        return x11 && !Native(window) && x11->GetSize(ForeignId(window), width, height);
    }

    intptr_t SendForeignMessage(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        // A client message has no answer: the host's reply, if any, comes as a message of its own.
        PostForeignMessage(window, message, wParam, lParam);
        return 0;
    }

    bool PostForeignMessage(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (!CouldBeXWindow(window)) return false;
        TX11Embedding* x11 = X11();
        return x11 && x11->Post(ForeignId(window), message, static_cast<uint32_t>(wParam),
                                static_cast<uint32_t>(static_cast<uintptr_t>(lParam)), mSender.load());
    }

    bool SetHostFullScreen(TWindowHandle handle, bool fullScreen, int32_t modeWidth, int32_t modeHeight,
                           TRect& screenRect) override {
        SDL_Window* window = Native(handle);
        if (!window) return false;
        if (!fullScreen) return SDL_SetWindowFullscreen(window, 0) == 0;
        const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(display, &bounds) != 0) return false;
        // The window is put over the screen before it asks to be full screen: without a window
        // manager nobody else would move it there, and the picture would land in a corner.
        SDL_DisplayMode mode;
        if (FindMode(display, modeWidth, modeHeight, mode) && SDL_SetWindowDisplayMode(window, &mode) == 0) {
            SDL_SetWindowPosition(window, bounds.x, bounds.y);
            SDL_SetWindowSize(window, mode.w, mode.h);
            if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0) {
                screenRect = {bounds.x, bounds.y, bounds.x + mode.w, bounds.y + mode.h};
                return true;
            }
        }
        // The monitor keeps its own mode; the display layer scales its picture to it.
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
        screenRect = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
        return true;
    }

    bool GetDesktopSize(int32_t& width, int32_t& height) override {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
        width = mode.w;
        height = mode.h;
        return true;
    }

    bool GetHostMonitorRect(TWindowHandle handle, TRect& rect) override {
        SDL_Window* window = Native(handle);
        const int index = window ? SDL_GetWindowDisplayIndex(window) : -1;
        SDL_Rect bounds;
        if (index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0)
            return TWindowBackend::GetHostMonitorRect(handle, rect);
        rect = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
        return true;
    }

    void SetHostMouseCapture(bool captured) override {
        // Not every video driver can capture; the layer's own capture still routes the messages.
        SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
    }

    void SetHostCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

    bool SetClipboardText(const std::string& text) override { return SDL_SetClipboardText(text.c_str()) == 0; }

    std::string GetClipboardText() override {
        char* text = SDL_GetClipboardText();
        std::string result = text ? text : "";
        SDL_free(text);
        return result;
    }

private:
    // A mode of exactly width x height that the display offers besides its desktop's own (which
    // needs no switch); the best depth and refresh come first in SDL's list.
    static bool FindMode(int display, int32_t width, int32_t height, SDL_DisplayMode& found) {
        SDL_DisplayMode desktop;
        if (width <= 0 || height <= 0 || SDL_GetDesktopDisplayMode(display, &desktop) != 0) return false;
        if (desktop.w == width && desktop.h == height) return false;
        const int count = SDL_GetNumDisplayModes(display);
        for (int i = 0; i < count; ++i) {
            if (SDL_GetDisplayMode(display, i, &found) == 0 && found.w == width && found.h == height) return true;
        }
        return false;
    }

    bool WaitForEvent(SDL_Event& event, uint32_t maxWaitMs) {
        if (mChildren.empty() && mGoneChildren.empty()) {
            return SDL_WaitEventTimeout(&event, static_cast<int>(std::min<uint32_t>(maxWaitMs, INT_MAX))) != 0;
        }
        // SDL ends its own wait with a message to one of its windows, and inside a host that
        // may be the window the host has just taken away: the failure would come back when SDL
        // closes its connection, past any handler of ours. So we wait ourselves.
        const Uint32 start = SDL_GetTicks();
        do {
            SDL_Delay(1);
            if (SDL_PollEvent(&event)) return true;
        } while (SDL_GetTicks() - start < maxWaitMs);
        return false;
    }

    void Register(TWindowHandle handle, SDL_Window* window) {
        mWindows[handle] = window;
        mById[SDL_GetWindowID(window)] = handle;
        SDL_StartTextInput();
    }

    // Started on first need: a program that never meets another's window opens no second
    // connection.
    TX11Embedding* X11() {
        std::call_once(mX11Once, [this] { mX11 = TX11Embedding::Start(); });
        return mX11.get();
    }

    bool CreateChildOfForeignWindow(TWindowHandle handle, const TWindowCreateInfo& info) {
        TX11Embedding* x11 = X11();
        if (!x11) return false;
        TXWindowId id = 0;
        const TRect rect{info.x, info.y, info.x + info.width, info.y + info.height};
        SDL_Window* window = x11->CreateChild(ForeignId(info.parent), rect, (info.style & kStyleVisible) != 0, &id);
        if (!window) return false;
        Register(handle, window);
        mChildren[handle] = id;
        mSender = id;
        return true;
    }

    TWindowHandle ChildOf(TXWindowId id) const {
        for (const auto& [handle, child] : mChildren) {
            if (child == id) return handle;
        }
        return nullptr;
    }

    void HandleX11(const SDL_SysWMmsg* message) {
        if (!message || !mX11) return;
        const TX11Report report = mX11->Read(*message);
        TWindowHandle window = ChildOf(report.window);
        if (!window) return;
        switch (report.kind) {
            case TX11Report::TKind::kMessage:
                if (!HostForeignMessage(window, report.message, report.wParam, report.lParam) && !mDropReported) {
                    mDropReported = true;
                    std::fprintf(stderr,
                                 "Ignored message 0x%x from the host window: a host sends only user messages.\n",
                                 report.message);
                }
                break;
            case TX11Report::TKind::kDestroyed:
                mGoneChildren.insert(report.window);
                HostDestroyed(window);
                break;
            case TX11Report::TKind::kNothing: break;
        }
    }

    TWindowHandle FromId(Uint32 id) const {
        auto it = mById.find(id);
        return it == mById.end() ? nullptr : it->second;
    }

    void Handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const SDL_Keysym& key = event.key.keysym;
                TMappedKey mapped = MapSdlKey(key.scancode, key.sym, (key.mod & KMOD_NUM) != 0);
                if (mapped.virtualKey != 0) {
                    HostKey(FromId(event.key.windowID), mapped.virtualKey, mapped.extended, event.type == SDL_KEYDOWN,
                            event.key.repeat != 0);
                }
                break;
            }
            case SDL_TEXTINPUT: HostText(FromId(event.text.windowID), event.text.text); break;
            case SDL_MOUSEMOTION: HostMouseMove(FromId(event.motion.windowID), event.motion.x, event.motion.y); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: HandleButton(event.button); break;
            case SDL_MOUSEWHEEL: {
                int notches = event.wheel.y;
                if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
                HostMouseWheel(FromId(event.wheel.windowID), notches);
                break;
            }
            case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
            case SDL_DISPLAYEVENT: {
                SDL_DisplayMode mode;
                if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
                    HostDisplayChanged(SDL_BITSPERPIXEL(mode.format), mode.w, mode.h);
                }
                break;
            }
            case SDL_SYSWMEVENT: HandleX11(event.syswm.msg); break;
            case SDL_QUIT: {
                // An interrupt or a session ending: every window is asked to close.
                std::vector<TWindowHandle> windows;
                for (auto& [handle, window] : mWindows) windows.push_back(handle);
                for (TWindowHandle handle : windows) HostCloseRequest(handle);
                break;
            }
            default: break;
        }
    }

    void HandleButton(const SDL_MouseButtonEvent& button) {
        THostButton which;
        switch (button.button) {
            case SDL_BUTTON_LEFT: which = THostButton::kLeft; break;
            case SDL_BUTTON_RIGHT: which = THostButton::kRight; break;
            case SDL_BUTTON_MIDDLE: which = THostButton::kMiddle; break;
            case SDL_BUTTON_X1: which = THostButton::kX1; break;
            case SDL_BUTTON_X2: which = THostButton::kX2; break;
            default: return;
        }
        HostMouseButton(FromId(button.windowID), which, button.type == SDL_MOUSEBUTTONDOWN, button.x, button.y);
    }

    void HandleWindowEvent(const SDL_WindowEvent& event) {
        TWindowHandle window = FromId(event.windowID);
        if (!window) return;
        switch (event.event) {
            case SDL_WINDOWEVENT_EXPOSED: HostExposed(window); break;
            case SDL_WINDOWEVENT_MOVED: HostMoved(window, event.data1, event.data2); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: HostResized(window, event.data1, event.data2); break;
            case SDL_WINDOWEVENT_MINIMIZED: HostMinimized(window, true); break;
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED: HostMinimized(window, false); break;
            case SDL_WINDOWEVENT_LEAVE: HostMouseLeave(window); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: HostFocus(window, true); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: HostFocus(window, false); break;
            case SDL_WINDOWEVENT_CLOSE: HostCloseRequest(window); break;
            default: break;
        }
    }

    bool mStarted = false;
    TWindowHandle mCoveredWindow = nullptr;
    uint32_t mCoveredAskedAt = 0;
    bool mCovered = false;
    std::map<TWindowHandle, SDL_Window*> mWindows;
    std::map<Uint32, TWindowHandle> mById;

    std::once_flag mX11Once;
    std::unique_ptr<TX11Embedding> mX11;
    // Our windows inside another program's window, by their X windows.
    std::map<TWindowHandle, TXWindowId> mChildren;
    std::set<TXWindowId> mGoneChildren;
    std::vector<SDL_Window*> mOrphans;
    // Named as the sender of what we post to the host; posting threads read it.
    std::atomic<TXWindowId> mSender{0};
    bool mDropReported = false;
};

}  // namespace

std::unique_ptr<TWindowBackend> CreateSdlWindowBackend(bool preferX11) {
    auto backend = std::make_unique<TSdlBackend>(preferX11);
    if (!backend->Started()) return nullptr;
    return backend;
}

SDL_Window* GetSdlWindow(TWindowHandle window) {
    auto* backend = dynamic_cast<TSdlBackend*>(GetWindowBackend());
    return backend ? backend->Native(window) : nullptr;
}

}  // namespace os
