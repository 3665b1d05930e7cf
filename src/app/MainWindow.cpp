// The main window and its window procedure: the procedure turns the host's window
// conditions into pending flags that the event pump reports in a fixed order.
#include "core/Log.h"
#include "app/PortalBridge.h"
#include "app/EmbeddedImages.h"
#include "app/TApplicationData.h"

namespace {

constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 360;
constexpr int kTestHostWidth = 960;
constexpr int kTestHostHeight = 720;
// Hit-test results that would let the user resize or maximise the window.
constexpr intptr_t kHitSize = 4;
constexpr intptr_t kHitMaxButton = 9;
constexpr intptr_t kHitBottomRight = 18;

}  // namespace

bool TApplicationData::CreateMainWindow() {
    // The window was there when the command line was read, but the host may have closed it since.
    // The caller checks the parent again to choose between exit codes -1 and 1.
    if (mExternalParent && !os::IsWindow(mExternalParent)) {
        LogPrintf("Error: mExternalWindowParent is lost, exiting!");
        return false;
    }
    os::TWindowCreateInfo info;
    info.title = "Quenmoor";
    // The program's icon, as the window class carries it.
    info.icon = {kAppIconPixelsWidth, kAppIconPixelsHeight, kAppIconPixels};
    info.x = 0;
    info.y = 0;
    info.width = kWindowWidth;
    info.height = kWindowHeight;
    // In a host the window is a plain child without a frame, visible from the start. On its own it
    // gets a frame but not the visible style, so it stays hidden until something shows it.
    if (mExternalParent) {
        info.style = os::kStyleChild | os::kStyleVisible;
        info.exStyle = 0;
    } else {
        info.style = os::kStyleCaption | os::kStyleSysMenu | os::kStyleThickFrame | os::kStyleMinimizeBox;
        info.exStyle = os::kExStyleAppWindow;
    }
    info.parent = mExternalParent;
    info.procedure = &TApplicationData::WindowProcedure;
    // The static window procedure finds its object through this pointer.
    info.userData = this;
    mMainWindow = os::CreateWindow(info);
    if (!mMainWindow) {
        LogPrintf("Could not create the main window");
        return false;
    }
    // Asked of the finished window, so the host is the parent the window really has.
    SetHostWindow(os::GetParent(mMainWindow));
    if (mTestHost) {
        // kPosNoMove makes the two zeros irrelevant: only the size changes, from 480 x 360 to 960
        // x 720.
        os::SetWindowPos(mMainWindow, 0, 0, kTestHostWidth, kTestHostHeight, os::kPosNoMove | os::kPosNoZOrder);
        os::ShowWindow(mMainWindow, os::kShowNormal);
    }
    os::SetFocus(mMainWindow);
    return true;
}

intptr_t TApplicationData::WindowProcedure(os::TWindowHandle window, uint32_t message, uintptr_t wParam,
                                           intptr_t lParam) {
    auto* data = static_cast<TApplicationData*>(os::GetWindowUserData(window));
    // A message for a window without a stored object gets the default handling instead of reaching
    // through a null pointer.
    return data ? data->HandleMessage(window, message, wParam, lParam)
                : os::DefWindowProc(window, message, wParam, lParam);
}

// Runs inside dispatch, so it only records changes and leaves the reporting to the pump. A case
// that returns has answered the message fully; one that breaks lets the default procedure handle
// it as well.
intptr_t TApplicationData::HandleMessage(os::TWindowHandle window, uint32_t message, uintptr_t wParam,
                                         intptr_t lParam) {
    switch (message) {
        // The quit message posted here reaches the pump through the queue and becomes kEventQuit.
        case os::kMsgDestroy: os::PostQuitMessage(0); return 0;
        case os::kMsgSize: {
            // Other kinds of size change, such as maximising, leave visibility and sound alone.
            if (wParam == os::kSizeMinimized || wParam == os::kSizeRestored) {
                bool visible = wParam == os::kSizeRestored;
                if (mSoundManager) mSoundManager->Enable(visible);
                // Toggled, not set: a minimise and a restore before the pump runs cancel out.
                if (visible != mVisible) {
                    mVisibilityPending = !mVisibilityPending;
                    mVisible = visible;
                }
            }
            break;
        }
        case os::kMsgPaint:
            if (mWindowManager) mWindowManager->RequestRedraw();
            break;
        // Returning without the default handling keeps the window alive, since the default would
        // destroy it; the game gets kEventClose and decides.
        case os::kMsgClose: mClosePending = true; return 0;
        case os::kMsgActivateApp: {
            bool active = wParam == 1;
            if (active != mActive) {
                mActive = active;
                // Set and not toggled, unlike visibility: losing and regaining activation before
                // the pump runs still gives one event, carrying the latest state.
                mActivationPending = true;
                if (mSoundManager) mSoundManager->Enable(active);
            }
            break;
        }
        case os::kMsgSetCursor:
            // The low word of lParam is the hit-test result. Answering 1 over the client area
            // stops the default handling from putting the system arrow back beside the software
            // cursor.
            if ((lParam & 0xFFFF) == os::kHitClient && mDisplay && mDisplay->HidesSystemCursor()) return 1;
            break;
        // Answering 1 claims the background is already erased, so the default does not paint over
        // the picture.
        case os::kMsgEraseBackground: return 1;
        case os::kMsgMouseActivate:
            if (!mEmbedded) OnMouseActivate();
            break;
        case os::kMsgDisplayChange:
            if (!mVisible && mDisplay) mDisplay->OnDesktopModeChange();
            break;
        case os::kMsgNcHitTest: {
            intptr_t hit = os::DefWindowProc(window, message, wParam, lParam);
            // The default answer is worked out first, and only 4 and 9 to 18 are replaced. The
            // thick frame is therefore drawn but offers no resizing, while the title bar still
            // drags the window.
            bool sizing = hit == kHitSize || (hit >= kHitMaxButton && hit <= kHitBottomRight);
            return sizing ? os::kHitNowhere : hit;
        }
        case os::kMsgInitMenuPopup: return 0;
        case os::kMsgMouseMove:
            if (mDisplay) mDisplay->OnMouseMove(os::PointParamX(lParam), os::PointParamY(lParam));
            break;
        case os::kMsgMouseLeave:
            if (mDisplay) mDisplay->HideMouseCursor();
            mHoverArmed = false;
            mMouseLeftPending = true;
            // Leaving uses up the leave request and ends hovering, so both flags are cleared and
            // the next mouse move arms them again. The game learns of it through mMouseLeftPending
            // on a later GetEvent.
            mLeaveArmed = false;
            return 0;
        case os::kMsgUser: OnHostCommand(wParam, lParam); return 1;
        // Passed to the host with its number and parameters unchanged, and answered 1 without
        // default handling.
        case os::kMsgUser + 2: ForwardToHost(message, wParam, lParam); return 1;
        default: break;
    }
    return os::DefWindowProc(window, message, wParam, lParam);
}
