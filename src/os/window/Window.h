#pragma once
// Windows, their message queue and their window procedures. Every call belongs to the main
// thread, except PostMessage, PostQuitMessage and GetCursorPos, which any thread may call.
// A backend (WindowBackend.h) must be installed before the first window is created.

#include <cstdint>
#include <string>

#include "os/window/Messages.h"
#include "os/window/VirtualKeys.h"
#include "os/window/WindowTypes.h"

namespace os {

// Window styles (our own bits). A popup has no frame; the others describe a framed window.
inline constexpr uint32_t kStyleCaption = 0x0001;
inline constexpr uint32_t kStyleSysMenu = 0x0002;
inline constexpr uint32_t kStyleThickFrame = 0x0004;
inline constexpr uint32_t kStyleMinimizeBox = 0x0008;
inline constexpr uint32_t kStylePopup = 0x0010;
inline constexpr uint32_t kStyleChild = 0x0020;
inline constexpr uint32_t kStyleVisible = 0x0040;
inline constexpr uint32_t kExStyleTopmost = 0x0001;
inline constexpr uint32_t kExStyleAppWindow = 0x0002;

// A window's icon: 0xAARRGGBB words, rows `width` words apart.
struct TWindowIcon {
    int32_t width = 0;
    int32_t height = 0;
    const uint32_t* pixels = nullptr;  // the caller's; the host copies what it keeps
};

struct TWindowCreateInfo {
    std::string title;
    TWindowIcon icon;  // none when it has no pixels
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;  // the client area
    int32_t height = 0;
    uint32_t style = kStyleCaption | kStyleSysMenu | kStyleMinimizeBox;
    uint32_t exStyle = 0;
    TWindowHandle parent = nullptr;
    TWindowProcedure procedure = nullptr;  // null: every message gets the default handling
    void* userData = nullptr;
};

// --- windows ---
TWindowHandle CreateWindow(const TWindowCreateInfo& info);  // null on failure
// Sends kMsgDestroy, drops the window's queued messages and its capture. False for no window.
bool DestroyWindow(TWindowHandle window);
// True for a window of this program and for a live window of another one (a host that
// embeds us, named by its handle number).
bool IsWindow(TWindowHandle window);
TWindowHandle GetParent(TWindowHandle window);
// Makes the window a child of `parent` (a window of ours or of another program), or with null
// a top-level window again. False for no window, a parent that is gone, or a host that refuses.
bool SetParent(TWindowHandle window, TWindowHandle parent);
// Whether windows of other programs can be reached at all (the backend has a window server
// that other programs share); a "-wnd=" host needs it.
bool ForeignWindowsReachable();
void* GetWindowUserData(TWindowHandle window);
void SetWindowUserData(TWindowHandle window, void* data);
// The handle as a number, and back (command lines carry window handles in hexadecimal).
uintptr_t WindowHandleToNumber(TWindowHandle window);
TWindowHandle WindowHandleFromNumber(uintptr_t number);

// --- the message queue ---
inline constexpr uint32_t kPeekNoRemove = 0;
inline constexpr uint32_t kPeekRemove = 1;
// Takes (or looks at) the first queued message for `window` (null: any window and the thread's
// own messages) whose number lies in [first, last] (both 0: any number). kMsgQuit comes once
// nothing else matches, a kMsgPaint after that while a window needs painting. Host input is
// collected first; sent messages reach their procedures during the call.
bool PeekMessage(TMsg& msg, TWindowHandle window, uint32_t first, uint32_t last, uint32_t remove);
// Waits for a message like PeekMessage with removal; false when it is kMsgQuit.
bool GetMessage(TMsg& msg, TWindowHandle window, uint32_t first, uint32_t last);
// Queues a message for `window` (null: the thread's own message). False for no window.
bool PostMessage(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// kMsgQuit with the exit code comes out of the queue once it holds nothing else.
void PostQuitMessage(int exitCode);
// Key messages post their character message (kMsgChar, or kMsgSysChar with Alt) for Back
// Space, Tab, Enter and Escape; kMsgTextInput becomes the character of its byte. The
// character comes out of the queue next. True when a character was made.
bool TranslateMessage(const TMsg& msg);
// Hands the message to its window's procedure and returns its result (0 for no window).
intptr_t DispatchMessage(const TMsg& msg);
// Calls the window's procedure at once and returns its result (0 for no window).
intptr_t SendMessage(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// What a window procedure passes on for messages it leaves to the layer: Alt+F4 closes, a
// close destroys, a paint validates, the client area sets the window's cursor.
intptr_t DefWindowProc(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Waits at most `ms` milliseconds while host events are handled and sent messages delivered.
// With `wakeOnInput`, returns true as soon as a message has been queued; otherwise the wait
// always lasts its full time and returns false.
bool WaitForInput(uint32_t ms, bool wakeOnInput);
// Milliseconds on the layer's clock, the time stamps of messages (virtual under the scripted
// backend).
uint32_t GetMessageClock();

// --- painting ---
void InvalidateWindow(TWindowHandle window);
void ValidateWindow(TWindowHandle window);  // what BeginPaint/EndPaint leave behind

// --- keyboard ---
// State of a key as of the last key message taken from the queue: bit 15 (negative) while
// down, bit 0 toggled by each press. Unknown codes read as up.
int16_t GetKeyState(int virtualKey);
// State of a key as the host reports it now, ahead of the queue.
int16_t GetAsyncKeyState(int virtualKey);

// --- mouse ---
// Mouse messages go to the capturing window wherever the pointer is. Returns the previous
// capture; the window losing the capture is sent kMsgCaptureChanged with the new one.
TWindowHandle SetCapture(TWindowHandle window);
bool ReleaseCapture();
TWindowHandle GetCapture();
inline constexpr uint32_t kTrackHover = 0x01;
inline constexpr uint32_t kTrackLeave = 0x02;
inline constexpr uint32_t kTrackCancel = 0x80000000;
inline constexpr uint32_t kHoverDefault = 0xFFFFFFFF;  // the layer's hover time, 400 ms
inline constexpr uint32_t kHoverDefaultMs = 400;
// Arms a single kMsgMouseHover (the pointer rests within a 4 x 4 pixel square for the hover
// time) and/or a single kMsgMouseLeave (the pointer leaves the client area; posted at once
// when it is outside already). With kTrackCancel, disarms them. False for no window.
bool TrackMouseEvent(TWindowHandle window, uint32_t flags, uint32_t hoverMs = kHoverDefault);
// The pointer in screen coordinates, as the main thread last saw it; safe from any thread.
TPoint GetCursorPos();
TPoint ClientToScreen(TWindowHandle window, TPoint point);
TPoint ScreenToClient(TWindowHandle window, TPoint point);
// The host cursor is shown while the count is at least 0 and the cursor set is the arrow.
int ShowCursor(bool show);
enum class TSystemCursor { kNone, kArrow };
void SetSystemCursor(TSystemCursor cursor);
// The cursor DefWindowProc sets for the client area (kArrow unless changed).
void SetWindowCursor(TWindowHandle window, TSystemCursor cursor);
bool IsCursorVisible();

// --- placement and state ---
bool GetWindowRect(TWindowHandle window, TRect& rect);  // screen coordinates of the client area
// (0, 0, width, height); also for a window of another program.
bool GetClientRect(TWindowHandle window, TRect& rect);
inline constexpr uint32_t kPosNoSize = 0x0001;
inline constexpr uint32_t kPosNoMove = 0x0002;
inline constexpr uint32_t kPosNoZOrder = 0x0004;
inline constexpr uint32_t kPosNoActivate = 0x0010;
inline constexpr uint32_t kPosShowWindow = 0x0040;
// Moves and sizes the client area; a new size is sent as kMsgSize. Without kPosNoZOrder the
// window also goes above every other window (false, with kWindowErrRaiseRefused, when the
// host refuses).
bool SetWindowPos(TWindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
bool SetWindowStyle(TWindowHandle window, uint32_t style, uint32_t exStyle);
uint32_t GetWindowStyle(TWindowHandle window);
uint32_t GetWindowExStyle(TWindowHandle window);
bool SetWindowTitle(TWindowHandle window, const std::string& title);
// Show commands.
inline constexpr int kShowHide = 0;
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowShow = 5;
inline constexpr int kShowMinimize = 6;
inline constexpr int kShowRestore = 9;
// Minimising sends kMsgSize kSizeMinimized, restoring kSizeRestored. Returns whether the
// window was visible before.
bool ShowWindow(TWindowHandle window, int command);
bool IsWindowVisible(TWindowHandle window);
bool IsIconic(TWindowHandle window);
// Raises the window and gives it the keyboard; activation changes are sent as kMsgActivateApp.
// False when there is no such window or the host refused to raise it (GetLastWindowError).
bool SetForegroundWindow(TWindowHandle window);
TWindowHandle GetForegroundWindow();
// Makes the window the program's active one (the keyboard goes to it) without raising it.
bool SetActiveWindow(TWindowHandle window);
// Whether a visible window of another program lies above this one in the stacking order.
bool IsWindowCovered(TWindowHandle window);
TWindowHandle SetFocus(TWindowHandle window);  // returns the previous focus
TWindowHandle GetFocus();
// Covers the monitor that holds the window with the client area, or goes back to the place
// and size it had before. A monitor that offers the mode `modeWidth` x `modeHeight` switches
// to it; otherwise the window takes the monitor's own size (and the display scales its picture
// to it). Leaving full screen sends kMsgSize when the size changes, as entering it does.
bool SetWindowFullScreen(TWindowHandle window, bool fullScreen, int32_t modeWidth = 0, int32_t modeHeight = 0);
bool IsWindowFullScreen(TWindowHandle window);
bool GetDesktopSize(int32_t& width, int32_t& height);
// The full rectangle of the monitor that holds the window (the one nearest to it when it
// lies on none), in screen coordinates.
bool GetMonitorRect(TWindowHandle window, TRect& rect);

// --- errors ---
inline constexpr uint32_t kWindowErrNone = 0;
inline constexpr uint32_t kWindowErrInvalidHandle = 0x578;
inline constexpr uint32_t kWindowErrRaiseRefused = 0x5;
// The reason the last failing call of the raising functions gave.
uint32_t GetLastWindowError();

// --- clipboard ---
bool SetClipboardText(const std::string& text);
std::string GetClipboardText();  // "" when there is none

}  // namespace os
