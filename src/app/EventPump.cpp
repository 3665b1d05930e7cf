// The event pump: each call reports one pending condition, converts one message, or runs the
// idle work and reports the idle event.
#include "os/system/Time.h"
#include "app/PortalBridge.h"
#include "app/TApplicationData.h"

namespace {

// The top bit of the key state means "down", which makes the signed value negative.
bool KeyDown(int virtualKey) { return os::GetKeyState(virtualKey) < 0; }

// Ctrl and Shift as the queue last saw them, and the message's extended-key bit.
int32_t KeyModifiers(const os::TMsg& msg) {
    int32_t modifiers = 0;
    if (KeyDown(os::kKeyControl)) modifiers |= kModifierCtrl;
    if (KeyDown(os::kKeyShift)) modifiers |= kModifierShift;
    if (msg.lParam & os::kKeyBitExtended) modifiers |= kModifierExtended;
    return modifiers;
}

// Mouse messages carry Shift and Ctrl in their own wParam, so these are read from the message and
// not from the key state as for keys.
int32_t KeyFlagModifiers(uintptr_t keyFlags) {
    int32_t modifiers = 0;
    if (keyFlags & os::kKeyFlagShift) modifiers |= kModifierShift;
    if (keyFlags & os::kKeyFlagControl) modifiers |= kModifierCtrl;
    return modifiers;
}

}  // namespace

// Writes all five fields, so a reused event keeps none of these values from the previous call.
// Coordinates are narrowed to 16 signed bits: -5 stays -5, while 40000 would turn into -25536.
void TApplicationData::MakeEvent(TEvent& event, int32_t type, int32_t x, int32_t y, int32_t param,
                                 int32_t modifiers) const {
    event.type = type;
    event.param = param;
    event.x = static_cast<int16_t>(x);
    event.y = static_cast<int16_t>(y);
    event.modifiers = modifiers;
}

os::TPoint TApplicationData::MousePosition() const {
    // A message is converted before the window procedure sees it, and the procedure is what
    // tells the display layer that the pointer moved: the position is read anew, or a pointer
    // that jumps in one move would be reported where it was before.
    if (mDisplay) return mDisplay->ReadMousePosition();
    // Without a display layer the client position of the pointer is the display position.
    return mMainWindow ? os::ScreenToClient(mMainWindow, os::GetCursorPos()) : os::TPoint{};
}

// The outcome is in `event`; the return value is only the window procedure's answer to a
// dispatched message, and 0 otherwise. Pending flags are tested before the queue and one is
// reported per call, so a second flag waits for the next call and input waits behind them.
intptr_t TApplicationData::GetEvent(TEvent& event) {
    if (IsBrenlowEdition() && mExternalParent && !os::IsWindow(mExternalParent)) {
        MakeEvent(event, kEventQuit);
        return 0;
    }
    SendSessionReady();

    os::TMsg msg;
    // The call does not return while the host pauses the program, unless a quit or a close comes
    // in. Messages are still dispatched, so the window procedure keeps recording changes and host
    // commands still arrive, but input taken here is never turned into events.
    while (IsHostPaused()) {
        os::SleepMs(1);
        if (os::PeekMessage(msg, nullptr, 0, 0, os::kPeekRemove)) {
            if (msg.message == os::kMsgQuit) {
                MakeEvent(event, kEventQuit);
                return 0;
            }
            os::TranslateMessage(msg);
            os::DispatchMessage(msg);
        }
        // A close asked for during the pause is not held back until the host resumes.
        if (mClosePending) {
            mClosePending = false;
            MakeEvent(event, kEventClose);
            return 0;
        }
    }

    if (mDisplay && !mDisplay->IsDeviceReady()) {
        // While the device is lost only a quit message is taken out; the other messages stay
        // queued until the device is back. The caller gets an empty event and keeps control
        // between attempts.
        if (os::PeekMessage(msg, nullptr, os::kMsgQuit, os::kMsgQuit, os::kPeekRemove)) {
            MakeEvent(event, kEventQuit);
            return 0;
        }
        // A hidden window, or one whose change of visibility has not been reported yet, does not
        // try to restore the device.
        if (mVisible && !mVisibilityPending) mDisplay->Restore();
        MakeEvent(event, kEventNone);
        return 0;
    }
    if (mDisplayChangedPending) {
        mDisplayChangedPending = false;
        MakeEvent(event, kEventDisplayChanged);
        return 0;
    }
    // Visibility and activation are both reported as kEventActivate, with 1 or 0 in param. When
    // both are pending, the caller gets two events in two calls, visibility first.
    if (mVisibilityPending) {
        mVisibilityPending = false;
        if (!mVisible && mDisplay) mDisplay->ResetWorkingCount();
        MakeEvent(event, kEventActivate, 0, 0, mVisible ? 1 : 0);
        return 0;
    }
    if (mActivationPending) {
        mActivationPending = false;
        MakeEvent(event, kEventActivate, 0, 0, mActive ? 1 : 0);
        return 0;
    }
    if (mClosePending) {
        mClosePending = false;
        MakeEvent(event, kEventClose);
        return 0;
    }
    if (mMouseLeftPending) {
        mMouseLeftPending = false;
        os::TPoint at = MousePosition();
        MakeEvent(event, kEventMouseLost, at.x, at.y);
        return 0;
    }

    if (os::PeekMessage(msg, nullptr, 0, 0, os::kPeekRemove)) {
        // Conversion comes before dispatch, so flags that the window procedure sets while handling
        // this message are reported by a later call.
        ConvertMessage(msg, event);
        // An embedded program leaves right clicks on its own window to the host.
        bool rightButton = msg.message == os::kMsgRButtonDown || msg.message == os::kMsgRButtonUp;
        // The event stays filled in, but the message is neither translated nor dispatched.
        if (mEmbedded && rightButton && msg.window == mMainWindow) return 0;
        os::TranslateMessage(msg);
        return os::DispatchMessage(msg);
    }

    // Reached only with no flag pending and an empty queue, so steady input puts off all the work
    // below.
    if (mVisible && !mVisibilityPending && DisplayIsFullScreen()) KeepOnTop();
    AnswerOtherCopies();
    if (mSoundManager) mSoundManager->ProcessFinished();
    if (mDisplay) mDisplay->PresentPending();
    mTaskList.RunTasks(0);
    MakeEvent(event, kEventIdle);
    // Waits briefly for input, so that a caller looping on idle events does not keep the processor
    // busy.
    os::WaitForInput(1, false);
    return 0;
}

// The filter swallows the click that merely activated the window. It is off while a movie is
// showing.
bool TApplicationData::IsClickFilterActive() const {
    return mMouseActivated && !(mWindowManager && mWindowManager->IsMovieShowing());
}

// A press does not end the filter; only a release does. A press that comes kClickFilterMs or more
// after the activation passes even with the filter still set.
bool TApplicationData::PassPress() {
    if (IsClickFilterActive() && GetTime() - mMouseActivateTime < kClickFilterMs) return false;
    return !(mWindowManager && mWindowManager->IsInputBlocked());
}

// The first release clears the filter whether or not it is passed on. After a quick activating
// click, press and release are both dropped and the next click counts in full; if the button is
// held past kClickFilterMs, the release is passed on although its press was dropped.
bool TApplicationData::PassRelease() {
    if (IsClickFilterActive()) {
        mMouseActivated = false;
        if (GetTime() - mMouseActivateTime < kClickFilterMs) return false;
    }
    return !(mWindowManager && mWindowManager->IsInputBlocked());
}

void TApplicationData::TakeMouse() {
    // Inside a host's window the focus is taken explicitly, so that keys follow the click.
    if (mExternalParent) os::SetFocus(mMainWindow);
    // With the capture held, the release is delivered even when the pointer has left the window by
    // then.
    os::SetCapture(mMainWindow);
}

// The extended bit is left out of the Insert test, so both Insert keys can paste;
// Ctrl+Shift+Insert is refused like Insert alone. Only key-down is filtered, the key-up passes.
void TApplicationData::ConvertKey(const os::TMsg& msg, int32_t type, TEvent& event) const {
    int32_t modifiers = KeyModifiers(msg);
    // Insert reaches the game only as Shift+Insert (paste); alone it would toggle overwrite.
    if (type == kEventKeyDown && msg.wParam == os::kKeyInsert && (modifiers & ~kModifierExtended) != kModifierShift) {
        MakeEvent(event, kEventNone);
        return;
    }
    MakeEvent(event, type, 0, 0, static_cast<int32_t>(msg.wParam), modifiers);
}

void TApplicationData::ConvertSysKey(const os::TMsg& msg, TEvent& event) {
    // A system key without the Alt bit, as F10 sends on Windows, is treated as an ordinary key
    // press.
    if (!(msg.lParam & os::kKeyBitAltContext)) {
        ConvertKey(msg, kEventKeyDown, event);
        return;
    }
    if (msg.wParam == os::kKeyReturn) {
        bool jw = IsJwMode(mCommandLine);
        if (mEmbedded && !jw) {
            MakeEvent(event, kEventNone);
            return;
        }
        if (jw) {
            SetFullScreen(!IsFullScreen());
        } else {
            DisplaySetFullScreen(!DisplayIsFullScreen());
        }
        // The mode is read back after the switch, because the display may refuse it; param then
        // tells the mode in force and not the one asked for.
        MakeEvent(event, kEventFullScreenToggled, 0, 0, DisplayIsFullScreen() ? 1 : 0);
        return;
    }
    if (msg.wParam == os::kKeyF1) {
        if (mDisplay) mDisplay->ToggleFrameRateDisplay();
        MakeEvent(event, kEventNone);
        return;
    }
    // Alt is added here because KeyModifiers reports only Ctrl, Shift and the extended bit.
    MakeEvent(event, kEventKeyDown, 0, 0, static_cast<int32_t>(msg.wParam), kModifierAlt | KeyModifiers(msg));
}

// Every `break` in the switch leads to the empty event and false at the end. GetEvent does not use
// the result; it dispatches the message either way, apart from an embedded program's right clicks.
bool TApplicationData::ConvertMessage(const os::TMsg& msg, TEvent& event) {
    os::TPoint at;
    switch (msg.message) {
        case os::kMsgPaint:
            // Without this the window would stay marked as needing a paint and the message would
            // come again and again.
            os::ValidateWindow(mMainWindow);
            mHoverArmed = false;
            MakeEvent(event, kEventRedraw);
            return true;
        case os::kMsgQuit: MakeEvent(event, kEventQuit); return true;
        case os::kMsgKeyDown: ConvertKey(msg, kEventKeyDown, event); return true;
        case os::kMsgSysKeyDown: ConvertSysKey(msg, event); return true;
        case os::kMsgKeyUp: ConvertKey(msg, kEventKeyUp, event); return true;
        case os::kMsgChar: ConvertKey(msg, kEventChar, event); return true;
        case os::kMsgMouseMove:
            at = MousePosition();
            MakeEvent(event, kEventMouseMove, at.x, at.y);
            // A tracking request is good for one notice. The flags keep each move from asking
            // again, and a request that failed leaves its flag false, so the next move retries.
            if (!mHoverArmed) mHoverArmed = os::TrackMouseEvent(mMainWindow, os::kTrackHover, os::kHoverDefault);
            if (!mLeaveArmed) mLeaveArmed = os::TrackMouseEvent(mMainWindow, os::kTrackLeave);
            return true;
        case os::kMsgLButtonDown:
        case os::kMsgRButtonDown:
        case os::kMsgMButtonDown: {
            if (!PassPress()) break;
            TakeMouse();
            at = MousePosition();
            int32_t modifiers = KeyFlagModifiers(msg.wParam);
            if (msg.message == os::kMsgLButtonDown) {
                MakeEvent(event, kEventMouseDown, at.x, at.y, 0, modifiers);
            } else {
                // param tells the kEventMouseButton events apart: 0 and 1 are right up and down, 2
                // and 3 middle up and down, 4 and 5 the extra buttons, 6 and 7 the wheel away and
                // towards the user. The left button has event types of its own.
                MakeEvent(event, kEventMouseButton, at.x, at.y, msg.message == os::kMsgRButtonDown ? 1 : 3, modifiers);
            }
            return true;
        }
        case os::kMsgLButtonUp:
        case os::kMsgRButtonUp:
            if (!PassRelease()) break;
            os::ReleaseCapture();
            at = MousePosition();
            if (msg.message == os::kMsgLButtonUp) {
                MakeEvent(event, kEventMouseUp, at.x, at.y);
            } else {
                MakeEvent(event, kEventMouseButton, at.x, at.y, 0);
            }
            return true;
        case os::kMsgMButtonUp:
            if (IsClickFilterActive()) mMouseActivated = false;
            if (!PassPress()) break;
            os::ReleaseCapture();
            at = MousePosition();
            MakeEvent(event, kEventMouseButton, at.x, at.y, 2);
            return true;
        case os::kMsgMouseWheel: {
            if (!PassPress()) break;
            at = MousePosition();
            // The wheel's signed distance is in the upper 16 bits and the key flags in the lower.
            // A step of 120 gives 0x00780000, which passes the test; -120 gives 0xFF880000,
            // negative as a signed number, so it counts as towards the user.
            bool away = static_cast<int32_t>(static_cast<uint32_t>(msg.wParam)) >= 0x10000;
            MakeEvent(event, kEventMouseButton, at.x, at.y, away ? 6 : 7, KeyFlagModifiers(msg.wParam & 0xFFFF));
            return true;
        }
        case os::kMsgXButtonDown: {
            if (!PassPress()) break;
            TakeMouse();
            int32_t param = (msg.wParam & os::kKeyFlagXButton1) ? 4 : (msg.wParam & os::kKeyFlagXButton2) ? 5 : 0;
            if (!param) break;
            at = MousePosition();
            MakeEvent(event, kEventMouseButton, at.x, at.y, param);
            return true;
        }
        case os::kMsgXButtonUp:
            // Not an event, but the capture its press took must not stay behind.
            if (os::GetCapture() == mMainWindow) os::ReleaseCapture();
            break;
        case os::kMsgCaptureChanged:
            // lParam names the window that now has the capture; when that is the main window
            // itself, nothing was lost.
            if (reinterpret_cast<os::TWindowHandle>(msg.lParam) == mMainWindow) break;
            MakeEvent(event, kEventMouseLost, 0, 0);
            return true;
        case os::kMsgMouseHover:
            // Armed again at once, so a pointer that stays at rest keeps producing hover events.
            mHoverArmed = os::TrackMouseEvent(mMainWindow, os::kTrackHover, os::kHoverDefault);
            at = MousePosition();
            MakeEvent(event, kEventMouseHover, at.x, at.y);
            return true;
        default: break;
    }
    MakeEvent(event, kEventNone);
    return false;
}
