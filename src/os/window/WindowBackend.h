#pragma once
// What the window layer asks of the host: real windows, host events, clipboard and cursor.
// One backend is installed at a time; the layer keeps the queue, the procedures and the
// window state itself, so both backends behave alike above this line.

#include <cstdint>
#include <memory>
#include <string>

#include "os/window/Window.h"

namespace os {

class TWindowBackend {
public:
    virtual ~TWindowBackend() = default;

    // The layer's clock in milliseconds.
    virtual uint32_t Now() = 0;
    // Handles the host events that are waiting, reporting them through WindowHost.h. When none
    // is waiting, waits at most `maxWaitMs` for one first (0: does not wait).
    virtual void PumpEvents(uint32_t maxWaitMs) = 0;

    virtual bool CreateHostWindow(TWindowHandle window, const TWindowCreateInfo& info) = 0;
    virtual void DestroyHostWindow(TWindowHandle window) = 0;
    // Where the host really put the client area (it may not honour the position asked for).
    virtual bool GetHostWindowRect(TWindowHandle window, TRect& screenRect) = 0;
    virtual void SetHostWindowTitle(TWindowHandle window, const std::string& title) = 0;
    virtual void SetHostWindowRect(TWindowHandle window, const TRect& screenRect) = 0;
    virtual void SetHostWindowStyle(TWindowHandle window, uint32_t style, uint32_t exStyle) = 0;
    virtual void ShowHostWindow(TWindowHandle window, int command) = 0;
    // False when the host would not raise the window.
    virtual bool RaiseHostWindow(TWindowHandle window) = 0;
    // Whether a visible window of another program is above this one.
    virtual bool IsHostWindowCovered(TWindowHandle) { return false; }
    // Makes the window a child of `parent` (ours or another program's), or top-level with null.
    virtual bool ReparentHostWindow(TWindowHandle window, TWindowHandle parent) = 0;
    // The layer gave the window the keyboard focus.
    virtual void FocusHostWindow(TWindowHandle) {}
    // Full screen over the window's monitor, in the mode asked for when the monitor offers it
    // (0 x 0: none), else in the monitor's own; `screenRect` is then what the window covers.
    // Going back needs only the flag: the layer puts the window back where it was.
    virtual bool SetHostFullScreen(TWindowHandle window, bool fullScreen, int32_t modeWidth, int32_t modeHeight,
                                   TRect& screenRect) = 0;
    virtual bool GetDesktopSize(int32_t& width, int32_t& height) = 0;
    // The monitor holding (or nearest to) the window; the desktop at (0, 0) without more.
    virtual bool GetHostMonitorRect(TWindowHandle window, TRect& rect);

    virtual void SetHostMouseCapture(bool captured) = 0;
    virtual void SetHostCursorVisible(bool visible) = 0;
    virtual bool SetClipboardText(const std::string& text) = 0;
    virtual std::string GetClipboardText() = 0;

    // Windows of other programs (a host that embeds us) are reached through the backend; this
    // one knows none. Their handles are numbers the backend chooses, never one of the layer's.
    virtual bool ForeignWindowsReachable() { return false; }
    virtual bool IsForeignWindow(TWindowHandle) { return false; }
    virtual bool GetForeignWindowSize(TWindowHandle, int32_t&, int32_t&) { return false; }
    virtual intptr_t SendForeignMessage(TWindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }
    virtual bool PostForeignMessage(TWindowHandle, uint32_t, uintptr_t, intptr_t) { return false; }
};

// Installs a backend; the windows of the previous one are destroyed and the queue emptied.
// Null leaves the layer without a backend (window creation then fails).
void SetWindowBackend(std::unique_ptr<TWindowBackend> backend);
TWindowBackend* GetWindowBackend();

}  // namespace os
