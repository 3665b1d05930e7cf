// Hover and leave tracking, the pointer position and the host cursor's visibility.

#include <climits>

#include "os/window/WindowSystem.h"

namespace os {
namespace detail {

namespace {

// A requested hover is acted on only while the pointer is over its window or that window holds the
// capture; otherwise the request stays stored.
bool HoverWatched() {
    TWindowSystem& sys = System();
    TWindowHandle window = sys.tracking.hoverWindow;
    return window && (sys.pointerWindow == window || sys.capture == window);
}

}  // namespace

void CheckHover() {
    TWindowSystem& sys = System();
    if (!HoverWatched()) return;
    TMouseTracking& tracking = sys.tracking;
    if (Now() - tracking.hoverStart < tracking.hoverMs) return;
    TWindowHandle window = tracking.hoverWindow;
    // Emptied before the message is queued, so one request yields one hover.
    tracking.hoverWindow = nullptr;
    uintptr_t flags = sys.mouseButtons;
    if (sys.asyncKeys[kKeyShift] & kKeyDownBit) flags |= kKeyFlagShift;
    if (sys.asyncKeys[kKeyControl] & kKeyDownBit) flags |= kKeyFlagControl;
    TPoint client = ScreenToClient(window, GetCursorPos());
    Enqueue(window, kMsgMouseHover, flags, MakePointParam(client.x, client.y));
}

uint32_t HoverDueIn() {
    if (!HoverWatched()) return UINT32_MAX;
    const TMouseTracking& tracking = System().tracking;
    // Unsigned subtraction survives the clock wrapping: start 0xFFFFFFF0 and now 0x10 give 32
    // elapsed. With hoverMs 400 and 150 elapsed the answer is 250; UINT32_MAX above means there is
    // no hover to wait for.
    uint32_t elapsed = Now() - tracking.hoverStart;
    return elapsed >= tracking.hoverMs ? 0 : tracking.hoverMs - elapsed;
}

// Clears each slot only if it names this window, so another window's capture or tracking is kept.
// Nothing is sent or queued.
void ForgetMouseWindow(TWindowHandle window) {
    TWindowSystem& sys = System();
    if (sys.pointerWindow == window) sys.pointerWindow = nullptr;
    if (sys.capture == window) sys.capture = nullptr;
    if (sys.tracking.hoverWindow == window) sys.tracking.hoverWindow = nullptr;
    if (sys.tracking.leaveWindow == window) sys.tracking.leaveWindow = nullptr;
}

void ApplyCursorVisibility() {
    TWindowSystem& sys = System();
    bool visible = sys.cursorCount >= 0 && sys.systemCursor != TSystemCursor::kNone;
    // The backend is called on changes only, and the state is recorded even without one.
    if (visible == sys.hostCursorVisible) return;
    sys.hostCursorVisible = visible;
    if (sys.backend) sys.backend->SetHostCursorVisible(visible);
}

}  // namespace detail

using namespace detail;

bool TrackMouseEvent(TWindowHandle window, uint32_t flags, uint32_t hoverMs) {
    TWindowSystem& sys = System();
    if (!FindRecord(window)) return false;
    TMouseTracking& tracking = sys.tracking;
    if (flags & kTrackCancel) {
        // A window can cancel only its own requests; canceling when it has none still succeeds.
        if ((flags & kTrackHover) && tracking.hoverWindow == window) tracking.hoverWindow = nullptr;
        if ((flags & kTrackLeave) && tracking.leaveWindow == window) tracking.leaveWindow = nullptr;
        return true;
    }
    bool pointerHere = sys.pointerWindow == window || sys.capture == window;
    if (flags & kTrackHover) {
        // There is one hover slot, so this replaces another window's request and restarts the
        // time.
        tracking.hoverWindow = window;
        tracking.hoverMs = hoverMs == kHoverDefault ? kHoverDefaultMs : hoverMs;
        tracking.hoverStart = Now();
        tracking.hoverAnchor = ScreenToClient(window, GetCursorPos());
    }
    if (flags & kTrackLeave) {
        if (pointerHere) {
            tracking.leaveWindow = window;
        } else {
            // A window without the pointer gets its leave at once, since no later departure would
            // bring one.
            tracking.leaveWindow = nullptr;
            Enqueue(window, kMsgMouseLeave, 0, 0);
        }
    }
    return true;
}

TPoint GetCursorPos() {
    TWindowSystem& sys = System();
    return {sys.cursorX.load(std::memory_order_relaxed), sys.cursorY.load(std::memory_order_relaxed)};
}

// With the window at (100, 50), client (10, 10) is screen (110, 60); an unknown window leaves the
// point unchanged.
TPoint ClientToScreen(TWindowHandle window, TPoint point) {
    if (TWindowRecord* record = FindRecord(window)) return {point.x + record->rect.left, point.y + record->rect.top};
    return point;
}

TPoint ScreenToClient(TWindowHandle window, TPoint point) {
    if (TWindowRecord* record = FindRecord(window)) return {point.x - record->rect.left, point.y - record->rect.top};
    return point;
}

// Calls nest: from count 0, two hides give -2, and it takes two shows before the cursor can appear
// again.
int ShowCursor(bool show) {
    TWindowSystem& sys = System();
    sys.cursorCount += show ? 1 : -1;
    ApplyCursorVisibility();
    return sys.cursorCount;
}

void SetSystemCursor(TSystemCursor cursor) {
    System().systemCursor = cursor;
    ApplyCursorVisibility();
}

void SetWindowCursor(TWindowHandle window, TSystemCursor cursor) {
    if (TWindowRecord* record = FindRecord(window)) record->cursor = cursor;
}

bool IsCursorVisible() { return System().hostCursorVisible; }

}  // namespace os
