/*
 * Answers the display layer by passing most questions on to the application and its data. The
 * thread that constructs the host counts as the main one, and redraw requests and mouse positions
 * take another path on other threads. A position query on the main thread also stores the client
 * corner, which queries from other threads then reuse.
 */
#include "assembly/ApplicationDisplayHost.h"

#include <cstdio>
#include <cstdlib>

#include "core/Log.h"
#include "core/TTaskList.h"
#include "os/system/Time.h"
#include "os/window/Window.h"
#include "app/PortalBridge.h"
#include "app/TApplication.h"
#include "app/TApplicationData.h"

// The data reference is taken once, so the application must already have its data here, and both
// must outlive the host.
TApplicationDisplayHost::TApplicationDisplayHost(TApplication& application, os::display::TDisplaySystem& system)
    : mApplication(application),
      mData(*application.GetData()),
      mSystem(system),
      mMainThread(std::this_thread::get_id()) {}

os::TWindowHandle TApplicationDisplayHost::GetMainWindow() { return mData.GetMainWindow(); }
os::TWindowHandle TApplicationDisplayHost::GetExternalParent() { return mData.GetExternalParent(); }
bool TApplicationDisplayHost::IsEmbedded() { return mData.IsEmbedded(); }
bool TApplicationDisplayHost::IsTestHost() { return mData.IsTestHost(); }
bool TApplicationDisplayHost::GetMouseScale(float& scale) { return mData.GetMouseScale(scale); }
bool TApplicationDisplayHost::IsActive() { return mData.IsActive(); }
bool TApplicationDisplayHost::IsForeground() { return mData.IsForeground(); }
bool TApplicationDisplayHost::IsPortalWindowedOnly() { return IsBrenlowEdition(); }
bool TApplicationDisplayHost::IsHostControlledPortal() { return IsJwMode(mData.GetCommandLine()); }
void TApplicationDisplayHost::SetDisplayChangedPending() { mData.RaiseDisplayChanged(); }
void TApplicationDisplayHost::AddRestoreTask(TTask* task) { mApplication.AddRestoreTask(task); }

void TApplicationDisplayHost::RunRestoreTasks() {
    if (TTaskList* tasks = mApplication.GetRestoreTaskList()) tasks->RunTasks(0);
}

bool TApplicationDisplayHost::HasWindowManager() { return mData.GetWindowManager() != nullptr; }

void TApplicationDisplayHost::InvalidateWindows() {
    if (OnMainThread()) {
        if (TWindowManagerSeam* manager = mData.GetWindowManager()) manager->RequestRedraw();
        return;
    }
    // The cursor thread may not touch the window manager: a paint message brings the request
    // to the main thread, whose window procedure asks the manager for the redraw.
    if (os::TWindowHandle window = mData.GetMainWindow()) os::PostMessage(window, os::kMsgPaint, 0, 0);
}

bool TApplicationDisplayHost::IsDrawingSuspended() {
    TWindowManagerSeam* manager = mData.GetWindowManager();
    // Without a window manager no movie can be showing, so drawing goes on.
    return manager && manager->IsMovieShowing();
}

bool TApplicationDisplayHost::IsCursorHidden() { return !mData.IsCursorShown(); }

void TApplicationDisplayHost::SetDefaultCursor(int32_t hotspotX, int32_t hotspotY) {
    mData.SetCursor(nullptr, hotspotX, hotspotY);
}

os::TPoint TApplicationDisplayHost::GetMousePosition() {
    os::TWindowHandle window = mData.GetMainWindow();
    if (!window) return {};
    // Other threads skip this and use the stored corner, which stays at 0, 0 until the main thread
    // has asked once.
    if (OnMainThread()) {
        const os::TPoint corner = os::ClientToScreen(window, {0, 0});
        mClientLeft = corner.x;
        mClientTop = corner.y;
    }
    const os::TPoint screen = os::GetCursorPos();
    os::TPoint frame;
    // The pointer is made relative to the client area first: screen 500, 300 with the corner at
    // 100, 50 gives 400, 250, which the display system then converts to frame coordinates.
    mSystem.WindowToFrame(screen.x - mClientLeft, screen.y - mClientTop, frame.x, frame.y);
    return frame;
}

void TApplicationDisplayHost::Sleep(uint32_t ms) { os::SleepMs(ms); }

void TApplicationDisplayHost::Exit(int32_t code) {
    // The display layer ends the process only when it cannot go on (its host window is gone);
    // nothing may run after that, so no destructors run either.
    LogPrintf("The display cannot go on; the program ends with %d", static_cast<int>(code));
    // _Exit need not write out buffered streams, so without this flush the log line above could be
    // lost.
    std::fflush(nullptr);
    std::_Exit(code);
}

// Unlike Exit, this only posts a message and returns; the program ends when its message loop
// handles it.
void TApplicationDisplayHost::PostQuit() { os::PostQuitMessage(0); }
