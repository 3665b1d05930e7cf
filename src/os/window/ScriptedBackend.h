#pragma once
// A backend without a host, for tests: it plays a list of host events and messages in order
// on a virtual clock, and keeps the clipboard and the window state in memory.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "os/window/WindowBackend.h"
#include "os/window/WindowHost.h"

namespace os {

enum class TScriptedKind {
    kPost,
    kSend,
    kKey,
    kText,
    kMouseMove,
    kMouseButton,
    kWheel,
    kMouseLeave,
    kFocus,
    kMinimize,
    kMove,
    kResize,
    kCloseRequest,
    kExpose,
    kDisplayChange,
    kHostMessage
};

// One step of the script. `time` is the virtual millisecond at which it happens; steps of
// equal time keep their order. A null window means the first window created.
struct TScriptedInput {
    TScriptedKind kind = TScriptedKind::kPost;
    uint32_t time = 0;
    TWindowHandle window = nullptr;
    uint32_t message = 0;  // kPost, kSend, kHostMessage
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    int key = 0;  // kKey
    bool extended = false;
    bool on = false;  // key down, button down, focus gained, minimised
    THostButton button = THostButton::kLeft;
    int32_t x = 0;  // position, size, wheel notches, bits per pixel
    int32_t y = 0;
    int32_t z = 0;
    std::string text;

    TScriptedInput At(uint32_t ms) const;
};

TScriptedInput ScriptPost(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
TScriptedInput ScriptSend(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
TScriptedInput ScriptKey(int virtualKey, bool down, bool extended = false);
TScriptedInput ScriptText(const std::string& utf8);
TScriptedInput ScriptMove(int32_t x, int32_t y);
TScriptedInput ScriptButton(THostButton button, bool down, int32_t x, int32_t y);
TScriptedInput ScriptWheel(int notches);
TScriptedInput ScriptLeave();
TScriptedInput ScriptFocus(bool gained);
TScriptedInput ScriptMinimize(bool minimized);
TScriptedInput ScriptMoveWindow(int32_t x, int32_t y);
TScriptedInput ScriptResize(int32_t width, int32_t height);
TScriptedInput ScriptCloseRequest();
TScriptedInput ScriptExpose();
TScriptedInput ScriptDisplayChange(int32_t bitsPerPixel, int32_t width, int32_t height);
// A message from another program (the host that embeds ours).
TScriptedInput ScriptHostMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

class TScriptedBackend : public TWindowBackend {
public:
    struct THostWindow {
        TRect rect;
        std::string title;
        int32_t iconWidth = 0;  // 0: no icon
        int32_t iconHeight = 0;
        uint32_t iconTopLeft = 0;  // the icon's first pixel
        uint32_t style = 0;
        uint32_t exStyle = 0;
        int lastShowCommand = -1;
        bool fullScreen = false;
        int32_t modeWidth = 0, modeHeight = 0;  // the mode switched to in full screen, 0 x 0: none
        int raised = 0;
        TWindowHandle parent = nullptr;
        bool covered = false;  // another program's window lies above it; raising clears it
    };
    // What this program sent or posted to a window of another program.
    struct TForeignMessage {
        TWindowHandle window = nullptr;
        uint32_t message = 0;
        uintptr_t wParam = 0;
        intptr_t lParam = 0;
        bool sent = false;  // SendMessage rather than PostMessage
    };

    // Adds steps to the script.
    void Play(const std::vector<TScriptedInput>& inputs);
    // Moves the virtual clock on, playing every step that comes due.
    void Advance(uint32_t ms);
    size_t Pending() const { return mScript.size() - mNext; }

    uint32_t Now() override { return mClock; }
    void PumpEvents(uint32_t maxWaitMs) override;
    bool CreateHostWindow(TWindowHandle window, const TWindowCreateInfo& info) override;
    void DestroyHostWindow(TWindowHandle window) override;
    bool GetHostWindowRect(TWindowHandle window, TRect& screenRect) override;
    void SetHostWindowTitle(TWindowHandle window, const std::string& title) override;
    void SetHostWindowRect(TWindowHandle window, const TRect& screenRect) override;
    void SetHostWindowStyle(TWindowHandle window, uint32_t style, uint32_t exStyle) override;
    void ShowHostWindow(TWindowHandle window, int command) override;
    bool RaiseHostWindow(TWindowHandle window) override;
    bool IsHostWindowCovered(TWindowHandle window) override;
    bool ReparentHostWindow(TWindowHandle window, TWindowHandle parent) override;
    bool SetHostFullScreen(TWindowHandle window, bool fullScreen, int32_t modeWidth, int32_t modeHeight,
                           TRect& screenRect) override;
    bool GetDesktopSize(int32_t& width, int32_t& height) override;
    bool GetHostMonitorRect(TWindowHandle window, TRect& rect) override;
    void SetHostMouseCapture(bool captured) override { mCaptured = captured; }
    void SetHostCursorVisible(bool visible) override { mCursorVisible = visible; }
    bool SetClipboardText(const std::string& text) override;
    std::string GetClipboardText() override { return mClipboard; }
    bool ForeignWindowsReachable() override { return mForeignReachable; }
    bool IsForeignWindow(TWindowHandle window) override;
    bool GetForeignWindowSize(TWindowHandle window, int32_t& width, int32_t& height) override;
    intptr_t SendForeignMessage(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    bool PostForeignMessage(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    // A window of another program, `width` x `height`: a host that embeds ours.
    TWindowHandle AddForeignWindow(int32_t width, int32_t height);
    // The other program closes it; our windows inside it go with it.
    void RemoveForeignWindow(TWindowHandle window);
    // Whatever was sent or posted to foreign windows, in order; taken out by the call.
    std::vector<TForeignMessage> TakeForeignMessages();

    // What the layer asked of the host.
    const THostWindow* HostWindow(TWindowHandle window) const;
    // Another program's window comes over this one (or goes away).
    void CoverHostWindow(TWindowHandle window, bool covered);
    bool IsCaptured() const { return mCaptured; }
    bool IsHostCursorVisible() const { return mCursorVisible; }

    // Knobs for failure paths.
    bool mFailCreate = false;
    bool mFailFullScreen = false;
    bool mFailClipboard = false;
    bool mForeignReachable = true;
    bool mFailRaise = false;
    int32_t mDesktopWidth = 1920;
    int32_t mDesktopHeight = 1080;
    // Monitors in screen coordinates; none: one monitor of the desktop's size at (0, 0).
    std::vector<TRect> mMonitors;
    // The sizes a monitor can switch to in full screen besides its own; none: it never switches.
    std::vector<std::pair<int32_t, int32_t>> mModes;

private:
    void PlayDue();
    void Deliver(const TScriptedInput& input);

    // Posting threads stamp their messages with it.
    std::atomic<uint32_t> mClock{0};
    std::vector<TScriptedInput> mScript;
    size_t mNext = 0;
    bool mPlaying = false;
    TWindowHandle mFirstWindow = nullptr;
    std::map<TWindowHandle, THostWindow> mWindows;
    std::map<TWindowHandle, TRect> mForeignWindows;
    // Another program's numbers: bit 29 clear, as X11 ids are, below the layer's own.
    uintptr_t mNextForeign = 0x00600001;
    // Other threads may post to a foreign window.
    std::mutex mForeignMutex;
    std::vector<TForeignMessage> mForeignMessages;
    std::string mClipboard;
    bool mCaptured = false;
    bool mCursorVisible = true;
};

}  // namespace os
