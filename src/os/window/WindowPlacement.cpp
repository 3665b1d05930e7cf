// Position, size, style, title and full screen of a window, the desktop and the clipboard.

#include "os/window/WindowSystem.h"

namespace os {

namespace detail {

// Touches neither activation nor focus; SetForegroundWindow adds those. The two error codes let a
// caller tell a missing window from a host that refused.
bool RaiseWindow(TWindowHandle window) {
    TWindowSystem& sys = System();
    if (!FindRecord(window)) {
        sys.lastError = kWindowErrInvalidHandle;
        return false;
    }
    if (!sys.backend->RaiseHostWindow(window)) {
        sys.lastError = kWindowErrRaiseRefused;
        return false;
    }
    return true;
}

// Stores a new client rectangle and announces it only when the size differs. From {0, 0, 640,
// 480}, {10, 10, 650, 490} is a silent move, while {0, 0, 800, 600} marks a paint and sends
// kMsgSize. The send comes last because the procedure may destroy the window; callers must look
// the record up again before using it afterwards.
void TakeRect(TWindowRecord& record, const TRect& rect) {
    const bool resized = rect.right - rect.left != record.rect.right - record.rect.left ||
                         rect.bottom - rect.top != record.rect.bottom - record.rect.top;
    record.rect = rect;
    if (!resized) return;
    record.paintPending = true;
    SendMessage(record.handle, kMsgSize, kSizeRestored, MakePointParam(rect.right - rect.left, rect.bottom - rect.top));
}

}  // namespace detail

using namespace detail;

bool GetWindowRect(TWindowHandle window, TRect& rect) {
    TWindowRecord* record = FindRecord(window);
    if (!record) return false;
    rect = record->rect;
    return true;
}

bool GetClientRect(TWindowHandle window, TRect& rect) {
    TWindowRecord* record = FindRecord(window);
    if (!record) {
        // No record means the handle may belong to another program. The backend is tested for null
        // here, as no record vouches for one being installed.
        TWindowBackend* backend = GetWindowBackend();
        int32_t width = 0, height = 0;
        if (!window || !backend || !backend->GetForeignWindowSize(window, width, height)) return false;
        rect = {0, 0, width, height};
        return true;
    }
    rect = {0, 0, record->rect.right - record->rect.left, record->rect.bottom - record->rect.top};
    return true;
}

bool SetWindowPos(TWindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
    TWindowRecord* record = FindRecord(window);
    if (!record) return false;
    TRect rect = record->rect;
    // Moving carries the current size along, so the size step below can start from the final
    // corner. {100, 100, 300, 200} sent to (10, 20) at 640 x 480 passes through {10, 20, 210, 120}
    // and ends as {10, 20, 650, 500}.
    if (!(flags & kPosNoMove)) rect = {x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
    if (!(flags & kPosNoSize)) {
        // Refused before the host or the record has changed. Zero is allowed, and with kPosNoSize
        // the arguments are not looked at.
        if (width < 0 || height < 0) return false;
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
    }
    System().backend->SetHostWindowRect(window, rect);
    TakeRect(*record, rect);
    // TakeRect may have run a procedure that destroyed the window, hence the fresh lookup.
    if ((flags & kPosShowWindow) && FindRecord(window)) ShowWindow(window, kShowShow);
    // False here does not undo the move: the new rectangle is already in place when the raise
    // fails.
    if (!(flags & kPosNoZOrder) && !RaiseWindow(window)) return false;
    return true;
}

bool SetParent(TWindowHandle window, TWindowHandle parent) {
    TWindowRecord* record = FindRecord(window);
    // The parent may be a window of another program, so IsWindow is asked rather than FindRecord.
    if (!record || parent == window || (parent && !IsWindow(parent))) return false;
    if (record->parent == parent) return true;
    // The record changes only after the host agrees, so a refusal keeps the old parent.
    if (!System().backend->ReparentHostWindow(window, parent)) return false;
    record->parent = parent;
    return true;
}

bool ForeignWindowsReachable() {
    TWindowBackend* backend = GetWindowBackend();
    return backend && backend->ForeignWindowsReachable();
}

bool SetWindowStyle(TWindowHandle window, uint32_t style, uint32_t exStyle) {
    TWindowRecord* record = FindRecord(window);
    if (!record) return false;
    record->style = style;
    record->exStyle = exStyle;
    System().backend->SetHostWindowStyle(window, style, exStyle);
    return true;
}

uint32_t GetWindowStyle(TWindowHandle window) {
    TWindowRecord* record = FindRecord(window);
    return record ? record->style : 0;
}

uint32_t GetWindowExStyle(TWindowHandle window) {
    TWindowRecord* record = FindRecord(window);
    return record ? record->exStyle : 0;
}

bool SetWindowTitle(TWindowHandle window, const std::string& title) {
    TWindowRecord* record = FindRecord(window);
    if (!record) return false;
    record->title = title;
    System().backend->SetHostWindowTitle(window, title);
    return true;
}

bool IsWindowVisible(TWindowHandle window) {
    TWindowRecord* record = FindRecord(window);
    return record && record->visible;
}

bool IsIconic(TWindowHandle window) {
    TWindowRecord* record = FindRecord(window);
    return record && record->minimized;
}

bool SetWindowFullScreen(TWindowHandle window, bool fullScreen, int32_t modeWidth, int32_t modeHeight) {
    TWindowRecord* record = FindRecord(window);
    if (!record) return false;
    // Windowed state is always recorded as mode 0 x 0, so a repeated request to leave matches
    // below whatever mode the caller passes.
    if (!fullScreen) modeWidth = modeHeight = 0;
    if (record->fullScreen == fullScreen && record->modeWidth == modeWidth && record->modeHeight == modeHeight)
        return true;
    TRect covered;
    if (!System().backend->SetHostFullScreen(window, fullScreen, modeWidth, modeHeight, covered)) return false;
    const TRect before = record->rect;
    const bool wasFullScreen = record->fullScreen;
    // State is updated before TakeRect so that a procedure handling kMsgSize already sees the new
    // full-screen flag.
    record->fullScreen = fullScreen;
    record->modeWidth = modeWidth;
    record->modeHeight = modeHeight;
    if (fullScreen) {
        // Saved only on the way in from windowed state. Switching from 800 x 600 to 1024 x 768
        // while full screen must not overwrite the place to return to.
        if (!wasFullScreen) record->windowedRect = before;
        TakeRect(*record, covered);
    } else {
        // The backend's leave call does not restore the position, so the saved rectangle is sent
        // to the host as well as recorded.
        System().backend->SetHostWindowRect(window, record->windowedRect);
        TakeRect(*record, record->windowedRect);
    }
    return true;
}

bool IsWindowFullScreen(TWindowHandle window) {
    TWindowRecord* record = FindRecord(window);
    return record && record->fullScreen;
}

bool GetDesktopSize(int32_t& width, int32_t& height) {
    TWindowBackend* backend = GetWindowBackend();
    return backend && backend->GetDesktopSize(width, height);
}

bool GetMonitorRect(TWindowHandle window, TRect& rect) {
    return FindRecord(window) && System().backend->GetHostMonitorRect(window, rect);
}

// Default for backends without monitor data. GetDesktopSize here is the backend's own virtual
// method, not the free function; a 1920 x 1080 desktop gives {0, 0, 1920, 1080}.
bool TWindowBackend::GetHostMonitorRect(TWindowHandle, TRect& rect) {
    int32_t width = 0, height = 0;
    if (!GetDesktopSize(width, height)) return false;
    rect = {0, 0, width, height};
    return true;
}

// Text without a zero byte passes whole, since find then returns npos and substr takes everything.
bool SetClipboardText(const std::string& text) {
    TWindowBackend* backend = GetWindowBackend();
    // Clipboard text ends at its first zero byte, whichever host holds it.
    return backend && backend->SetClipboardText(text.substr(0, text.find('\0')));
}

// Empty text and a missing backend look the same to the caller.
std::string GetClipboardText() {
    TWindowBackend* backend = GetWindowBackend();
    return backend ? backend->GetClipboardText() : std::string();
}

}  // namespace os
