// Dispatching and sending messages to window procedures, and the handling a procedure leaves
// to the layer.

#include "os/window/WindowSystem.h"

namespace os {

using namespace detail;

// A message without a known window is dropped with 0; a window without a procedure gets the
// default handling.
intptr_t DispatchMessage(const TMsg& msg) {
    TWindowRecord* record = FindRecord(msg.window);
    if (!record) return 0;
    if (!record->procedure) return DefWindowProc(msg.window, msg.message, msg.wParam, msg.lParam);
    return record->procedure(msg.window, msg.message, msg.wParam, msg.lParam);
}

// Calls the procedure directly, bypassing the queue, and returns its answer. A handle without a
// record goes to the backend, as a window of someone else.
intptr_t SendMessage(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    TWindowRecord* record = FindRecord(window);
    if (!record) {
        TWindowBackend* backend = GetWindowBackend();
        return window && backend ? backend->SendForeignMessage(window, message, wParam, lParam) : 0;
    }
    if (!record->procedure) return DefWindowProc(window, message, wParam, lParam);
    return record->procedure(window, message, wParam, lParam);
}

intptr_t DefWindowProc(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    TWindowRecord* record = FindRecord(window);
    if (!record) return 0;
    switch (message) {
        case kMsgSysKeyDown:
            // Alt+F4 becomes a system command, then a close message, then the destruction of the
            // window. Both steps are sent through SendMessage, so the window's own procedure can
            // stop the chain by not passing a message on.
            if (wParam == static_cast<uintptr_t>(kKeyF4) && (lParam & kKeyBitAltContext)) {
                SendMessage(window, kMsgSysCommand, kSysCommandClose, 0);
            }
            return 0;
        case kMsgSysCommand:
            // The low four bits of the command are ignored in the comparison.
            if ((wParam & 0xFFF0) == kSysCommandClose) SendMessage(window, kMsgClose, 0, 0);
            return 0;
        case kMsgClose: DestroyWindow(window); return 0;
        // Without this the paint would stay due and TakePaint would report it again and again.
        case kMsgPaint: record->paintPending = false; return 0;
        case kMsgEraseBackground: return 1;
        case kMsgMouseActivate: return kMouseActivate;
        case kMsgNcHitTest: {
            TPoint point{PointParamX(lParam), PointParamY(lParam)};
            const TRect& r = record->rect;
            // The right and bottom edges lie outside: with left 0 and right 100, x = 99 is inside
            // and x = 100 is not.
            bool inside = point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
            return inside ? kHitClient : kHitNowhere;
        }
        case kMsgSetCursor:
            // The low 16 bits hold the hit-test code; outside the client area the cursor is left
            // alone.
            if ((lParam & 0xFFFF) == kHitClient) {
                SetSystemCursor(record->cursor);
                return 1;
            }
            return 0;
        default: return 0;
    }
}

}  // namespace os
