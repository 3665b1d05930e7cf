// Pointer reports from the host become mouse messages: key flags, capture, the activating
// click, and the wheel in notches of 120.

#include <algorithm>

#include "os/window/WindowHost.h"
#include "os/window/WindowSystem.h"

namespace os {

using namespace detail;

namespace {

// A press this soon after the host activated the window is the click that activated it.
constexpr uint32_t kActivationClickMs = 300;

// mouseButtons already uses the kKeyFlag layout, because HostMouseButton stores each button's own
// flag there; Shift and Control come from the key state. Left button with Shift gives 0x0001 |
// 0x0004 = 0x0005.
uintptr_t KeyFlags() {
    TWindowSystem& sys = System();
    uintptr_t flags = sys.mouseButtons;
    if (sys.asyncKeys[kKeyShift] & kKeyDownBit) flags |= kKeyFlagShift;
    if (sys.asyncKeys[kKeyControl] & kKeyDownBit) flags |= kKeyFlagControl;
    return flags;
}

bool Inside(const TRect& rect, TPoint screen) {
    return screen.x >= rect.left && screen.x < rect.right && screen.y >= rect.top && screen.y < rect.bottom;
}

// Records where the pointer is and returns the window that gets the message.
TWindowHandle NotePointer(TWindowRecord& record, int32_t x, int32_t y) {
    TWindowSystem& sys = System();
    TPoint screen{record.rect.left + x, record.rect.top + y};
    sys.cursorX.store(screen.x, std::memory_order_relaxed);
    sys.cursorY.store(screen.y, std::memory_order_relaxed);
    // A report may lie outside the window. With rect.left 100 and x = -5 the screen x is 95, so
    // the pointer counts as gone and HostMouseLeave runs.
    if (Inside(record.rect, screen)) {
        sys.pointerWindow = record.handle;
    } else if (sys.pointerWindow == record.handle) {
        HostMouseLeave(record.handle);
    }
    return sys.capture && FindRecord(sys.capture) ? sys.capture : record.handle;
}

// Converts from the stored screen position, since the target may be a capturing window with
// another origin; NotePointer must have run first. A report of (10, 10) in a window at (100, 100)
// becomes (60, 60) for a capturing window at (50, 50).
intptr_t ClientParam(TWindowHandle target) {
    TPoint client = ScreenToClient(target, GetCursorPos());
    return MakePointParam(client.x, client.y);
}

struct TButtonMessages {
    uint32_t down;
    uint32_t up;
    uintptr_t flag;
    uintptr_t xButton;  // the high word of an X button's wParam
};

TButtonMessages ButtonMessages(THostButton button) {
    switch (button) {
        case THostButton::kLeft: return {kMsgLButtonDown, kMsgLButtonUp, kKeyFlagLButton, 0};
        case THostButton::kRight: return {kMsgRButtonDown, kMsgRButtonUp, kKeyFlagRButton, 0};
        case THostButton::kMiddle: return {kMsgMButtonDown, kMsgMButtonUp, kKeyFlagMButton, 0};
        case THostButton::kX1: return {kMsgXButtonDown, kMsgXButtonUp, kKeyFlagXButton1, kXButton1};
        case THostButton::kX2: return {kMsgXButtonDown, kMsgXButtonUp, kKeyFlagXButton2, kXButton2};
    }
    return {kMsgLButtonDown, kMsgLButtonUp, kKeyFlagLButton, 0};
}

}  // namespace

void HostMouseMove(TWindowHandle window, int32_t x, int32_t y) {
    TWindowSystem& sys = System();
    TWindowRecord* record = FindRecord(window);
    if (!record) return;
    TWindowHandle target = NotePointer(*record, x, y);
    // A capturing window keeps the cursor it has; otherwise the window under the pointer
    // chooses it.
    if (!sys.capture) {
        // lParam is 1 | 0x0200 << 16 = 0x02000001. The procedure may destroy its window while
        // handling this, hence the second lookup before anything is queued.
        SendMessage(target, kMsgSetCursor, reinterpret_cast<uintptr_t>(target),
                    kHitClient | static_cast<intptr_t>(kMsgMouseMove) << 16);
        if (!FindRecord(target)) return;
    }
    intptr_t position = ClientParam(target);
    TMouseTracking& tracking = sys.tracking;
    if (tracking.hoverWindow == target) {
        TPoint client{PointParamX(position), PointParamY(position)};
        // Movement of up to 2 pixels on either axis doesn't disturb a hover: from anchor (10, 10),
        // (12, 8) lets the time run on, while (13, 10) moves the anchor and starts the wait again.
        if (std::abs(client.x - tracking.hoverAnchor.x) > 2 || std::abs(client.y - tracking.hoverAnchor.y) > 2) {
            tracking.hoverAnchor = client;
            tracking.hoverStart = Now();
        }
    }
    Enqueue(target, kMsgMouseMove, KeyFlags(), position);
}

void HostMouseButton(TWindowHandle window, THostButton button, bool down, int32_t x, int32_t y) {
    TWindowSystem& sys = System();
    TWindowRecord* record = FindRecord(window);
    if (!record) return;
    TWindowHandle target = NotePointer(*record, x, y);
    TButtonMessages messages = ButtonMessages(button);
    if (down) {
        bool activating =
            sys.activeWindow != window || (sys.activationClickPending && Now() - sys.activatedAt <= kActivationClickMs);
        // Cleared on each press, so only the first press after an activation can be taken for the
        // activating click.
        sys.activationClickPending = false;
        if (activating) {
            SendMessage(window, kMsgMouseActivate, reinterpret_cast<uintptr_t>(window),
                        kHitClient | static_cast<intptr_t>(messages.down) << 16);
            if (!FindRecord(window)) return;
        }
        // Changed before KeyFlags is read, so a down message includes its own button and an up
        // message doesn't.
        sys.mouseButtons |= messages.flag;
    } else {
        sys.mouseButtons &= ~messages.flag;
    }
    // Pressing the second X button alone gives 0x0040 | 2 << 16 = 0x00020040; the other buttons
    // leave the high word 0.
    uintptr_t wParam = KeyFlags() | (messages.xButton << 16);
    Enqueue(target, down ? messages.down : messages.up, wParam, ClientParam(target));
}

void HostMouseWheel(TWindowHandle window, int notches) {
    TWindowSystem& sys = System();
    if (!FindRecord(window) || notches == 0) return;
    // 273 * 120 = 32760 still fits a signed 16-bit value; 274 notches would give 32880 and read
    // back as negative.
    int delta = std::clamp(notches, -273, 273) * kWheelDelta;  // stays inside 16 bits
    TWindowHandle target = sys.capture && FindRecord(sys.capture) ? sys.capture : window;
    // Going through uint16_t keeps a negative delta from spilling over the upper bits: one notch
    // back is -120, stored as 0xFF88, which WheelDelta turns back into -120.
    uintptr_t wParam = (KeyFlags() & 0xFFFF) | (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16);
    TPoint screen = GetCursorPos();
    Enqueue(target, kMsgMouseWheel, wParam, MakePointParam(screen.x, screen.y));
}

void HostMouseLeave(TWindowHandle window) {
    TWindowSystem& sys = System();
    if (sys.pointerWindow == window) sys.pointerWindow = nullptr;
    if (sys.tracking.hoverWindow == window) sys.tracking.hoverWindow = nullptr;
    // While the window holds the capture the pointer still belongs to it (a drag goes on);
    // the leave is reported when the capture ends.
    if (sys.capture == window) return;
    if (sys.tracking.leaveWindow == window) {
        sys.tracking.leaveWindow = nullptr;
        Enqueue(window, kMsgMouseLeave, 0, 0);
    }
}

TWindowHandle SetCapture(TWindowHandle window) {
    TWindowSystem& sys = System();
    TWindowHandle previous = sys.capture;
    if (!FindRecord(window) || previous == window) return previous;
    // Stored before the old holder is told, so its procedure already finds the new window through
    // GetCapture.
    sys.capture = window;
    sys.backend->SetHostMouseCapture(true);
    if (previous) SendMessage(previous, kMsgCaptureChanged, 0, reinterpret_cast<intptr_t>(window));
    return previous;
}

bool ReleaseCapture() {
    TWindowSystem& sys = System();
    TWindowHandle previous = sys.capture;
    if (!previous) return true;
    // Must come before both calls below: a procedure that releases again then returns at once, and
    // HostMouseLeave would hold the report back while the window still counted as capturing.
    sys.capture = nullptr;
    if (sys.backend) sys.backend->SetHostMouseCapture(false);
    SendMessage(previous, kMsgCaptureChanged, 0, 0);
    if (sys.pointerWindow != previous) HostMouseLeave(previous);
    return true;
}

TWindowHandle GetCapture() { return System().capture; }

}  // namespace os
