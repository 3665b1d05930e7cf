#pragma once
// Inside the window layer: the state behind Window.h, shared by its source files.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "os/window/WindowBackend.h"

namespace os::detail {

struct TWindowRecord {
    TWindowHandle handle = nullptr;
    TWindowProcedure procedure = nullptr;
    void* userData = nullptr;
    TWindowHandle parent = nullptr;
    std::string title;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    TRect rect;  // the client area on the screen
    bool visible = false;
    bool minimized = false;
    bool fullScreen = false;
    int32_t modeWidth = 0, modeHeight = 0;  // the mode full screen was asked for
    TRect windowedRect;                     // where the window was before it went full screen
    bool paintPending = false;
    TSystemCursor cursor = TSystemCursor::kArrow;
};

struct TMouseTracking {
    TWindowHandle hoverWindow = nullptr;
    uint32_t hoverMs = kHoverDefaultMs;
    uint32_t hoverStart = 0;
    TPoint hoverAnchor;  // client coordinates where the pointer came to rest
    TWindowHandle leaveWindow = nullptr;
};

inline constexpr uint8_t kKeyDownBit = 0x80;
inline constexpr uint8_t kKeyToggleBit = 0x01;

struct TWindowSystem {
    std::unique_ptr<TWindowBackend> backend;

    // Guards the queue, the quit flag and the set of windows: other threads may post.
    std::mutex mutex;
    std::map<uintptr_t, TWindowRecord> windows;
    // Bit 29 set: X11 window ids have their top three bits clear, so the handles of another
    // program's windows (their ids) never meet ours.
    uintptr_t nextId = 0x20000100;
    std::deque<TMsg> queue;
    bool quitPending = false;
    int quitCode = 0;

    uint8_t keys[kKeyCount] = {};       // as of the last key message taken from the queue
    uint8_t asyncKeys[kKeyCount] = {};  // as the host reported them
    uintptr_t mouseButtons = 0;         // kKeyFlag*Button bits held now

    std::atomic<int32_t> cursorX{0};
    std::atomic<int32_t> cursorY{0};
    TWindowHandle pointerWindow = nullptr;  // the window the pointer is over, if any
    TWindowHandle capture = nullptr;
    TMouseTracking tracking;

    TWindowHandle activeWindow = nullptr;
    TWindowHandle focusWindow = nullptr;
    uint32_t lastError = 0;  // GetLastWindowError
    // A press soon after the host activated the window is the click that activated it.
    bool activationClickPending = false;
    uint32_t activatedAt = 0;

    int cursorCount = 0;
    TSystemCursor systemCursor = TSystemCursor::kArrow;
    bool hostCursorVisible = true;
};

TWindowSystem& System();
// Null for no window (or a window of another program).
TWindowRecord* FindRecord(TWindowHandle window);
// Puts the window above the others through the backend; sets lastError when it cannot.
bool RaiseWindow(TWindowHandle window);
// The window now covers `rect`; a new size is repainted and sent as kMsgSize kSizeRestored.
void TakeRect(TWindowRecord& record, const TRect& rect);
uint32_t Now();
// Queues a message stamped with the clock and the pointer; `atFront` puts it before the others.
void Enqueue(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam, bool atFront = false);
// Posts kMsgMouseHover when the pointer has rested long enough.
void CheckHover();
// Milliseconds until the armed hover is due (UINT32_MAX when none is armed).
uint32_t HoverDueIn();
// Forgets the pointer and tracking state that named `window`.
void ForgetMouseWindow(TWindowHandle window);
void ApplyCursorVisibility();

}  // namespace os::detail
