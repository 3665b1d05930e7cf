// Window reports from the host become the sent messages of activation, size, close and
// display change; the layer keeps the state so that repeated reports send nothing.

#include <vector>

#include "os/window/WindowHost.h"
#include "os/window/WindowSystem.h"

namespace os {

using namespace detail;

namespace {

// A rect of {100, 50, 740, 530} yields the point 640 x 480: right and bottom are exclusive edges.
intptr_t SizeParam(const TRect& rect) { return MakePointParam(rect.right - rect.left, rect.bottom - rect.top); }

// The new state is stored before any message goes out, so a procedure that asks for the foreground
// window or the focus meanwhile sees the new one, and a nested call for the same window ends at
// the equality test. Null deactivates without activating another window.
void ChangeActivation(TWindowHandle window) {
    TWindowSystem& sys = System();
    TWindowHandle previous = sys.activeWindow;
    if (previous == window) return;
    sys.activeWindow = window;
    sys.focusWindow = window;
    if (previous) {
        // Capture goes first, so the old window has already lost the mouse when it learns of its
        // deactivation.
        if (sys.capture == previous) ReleaseCapture();
        SendMessage(previous, kMsgActivateApp, 0, 0);
    }
    if (window) SendMessage(window, kMsgActivateApp, 1, 0);
}

}  // namespace

void HostFocus(TWindowHandle window, bool gained) {
    TWindowSystem& sys = System();
    if (!FindRecord(window)) return;
    if (gained) {
        // A window the program activated itself is already recorded here, so the host's echo
        // neither sends a message nor arms the activation click.
        if (sys.activeWindow == window) return;
        // Both fields are set before ChangeActivation because the procedure runs inside that call.
        sys.activationClickPending = true;
        sys.activatedAt = Now();
        // Loss counts only for the active window. If the host reports B's gain before A's loss,
        // A's late report must not deactivate B.
        ChangeActivation(window);
    } else if (sys.activeWindow == window) {
        sys.activationClickPending = false;
        ChangeActivation(nullptr);
    }
}

void HostMinimized(TWindowHandle window, bool minimized) {
    TWindowRecord* record = FindRecord(window);
    if (!record || record->minimized == minimized) return;
    record->minimized = minimized;
    // Set before the send: the procedure may destroy the window, after which the record can no
    // longer be touched.
    if (!minimized) record->paintPending = true;
    SendMessage(window, kMsgSize, minimized ? kSizeMinimized : kSizeRestored, SizeParam(record->rect));
}

void HostMoved(TWindowHandle window, int32_t x, int32_t y) {
    TWindowRecord* record = FindRecord(window);
    if (!record) return;
    TRect& rect = record->rect;
    // Only the origin changes: a 640 x 480 window moved to (10, 20) becomes {10, 20, 650, 500}. No
    // message is sent.
    rect = {x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
}

void HostResized(TWindowHandle window, int32_t width, int32_t height) {
    TWindowRecord* record = FindRecord(window);
    if (!record || width < 0 || height < 0) return;
    const TRect& rect = record->rect;
    // TakeRect sends kMsgSize only for a size that differs from the stored one, so a host echo of
    // SetWindowPos stays silent.
    TakeRect(*record, {rect.left, rect.top, rect.left + width, rect.top + height});
}

void HostCloseRequest(TWindowHandle window) {
    if (FindRecord(window)) SendMessage(window, kMsgClose, 0, 0);
}

void HostExposed(TWindowHandle window) { InvalidateWindow(window); }

void HostDisplayChanged(int32_t bitsPerPixel, int32_t width, int32_t height) {
    std::vector<TWindowHandle> windows;
    // Handles are copied first because a procedure may create or destroy windows, which would
    // upset a loop over the map itself. A handle destroyed on the way is harmless: SendMessage
    // returns 0 for it.
    for (auto& [id, record] : System().windows) windows.push_back(record.handle);
    for (TWindowHandle window : windows) {
        SendMessage(window, kMsgDisplayChange, static_cast<uintptr_t>(bitsPerPixel), MakePointParam(width, height));
    }
}

bool HostForeignMessage(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!FindRecord(window) || message < kMsgUser || message > kMsgUserLast) return false;
    Enqueue(window, message, wParam, lParam);
    return true;
}

void HostDestroyed(TWindowHandle window) { DestroyWindow(window); }

bool ShowWindow(TWindowHandle window, int command) {
    TWindowRecord* record = FindRecord(window);
    if (!record) return false;
    bool wasVisible = record->visible;
    System().backend->ShowHostWindow(window, command);
    switch (command) {
        case kShowHide: record->visible = false; break;
        case kShowMinimize:
        case kShowMinimized:
            // Visibility is written before HostMinimized, whose kMsgSize may end with the window
            // destroyed.
            record->visible = true;
            HostMinimized(window, true);
            break;
        case kShowNormal:
        case kShowRestore:
            record->visible = true;
            HostMinimized(window, false);
            break;
        default: record->visible = true; break;
    }
    // The lookup must come first, since it tells whether the record outlived the messages above.
    // Only a change from hidden to visible asks for a paint here.
    if (FindRecord(window) && record->visible && !wasVisible) record->paintPending = true;
    return wasVisible;
}

// A refused raise leaves activation untouched, with the reason in lastError.
bool SetForegroundWindow(TWindowHandle window) {
    if (!RaiseWindow(window)) return false;
    ChangeActivation(window);
    return true;
}

TWindowHandle GetForegroundWindow() { return System().activeWindow; }

bool SetActiveWindow(TWindowHandle window) {
    if (!FindRecord(window)) {
        System().lastError = kWindowErrInvalidHandle;
        return false;
    }
    ChangeActivation(window);
    return true;
}

bool IsWindowCovered(TWindowHandle window) {
    return FindRecord(window) && System().backend->IsHostWindowCovered(window);
}

// Successful calls here do not reset the value, so it means something only right after a failure.
uint32_t GetLastWindowError() { return System().lastError; }

TWindowHandle SetFocus(TWindowHandle window) {
    TWindowSystem& sys = System();
    TWindowHandle previous = sys.focusWindow;
    // An unknown handle changes nothing, yet the current focus is still returned. Null is accepted
    // and clears the focus without telling the backend.
    if (window && !FindRecord(window)) return previous;
    sys.focusWindow = window;
    if (window) sys.backend->FocusHostWindow(window);
    return previous;
}

TWindowHandle GetFocus() { return System().focusWindow; }

}  // namespace os
