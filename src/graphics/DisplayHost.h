#pragma once
// What the display layer asks of the application. The application data implements this and
// hands it over with SetDisplayHost before the renderer is first used; tests hand over a fake.
// Each call is one the display set-up, frame loop or software cursor makes into the
// application: its window, embedding, activity, pending-event flag, restore tasks, window
// manager, cursor and process control.

#include "os/display/DisplaySystem.h"
#include "os/window/WindowTypes.h"

#include <cstdint>

class TTask;

class TDisplayHost {
public:
    virtual ~TDisplayHost() = default;

    // The display device chosen at start-up (SDL for the program, memory for tests).
    virtual os::display::TDisplaySystem* GetDisplaySystem() = 0;
    virtual os::TWindowHandle GetMainWindow() = 0;
    // The host window of an embedded application ("-wnd=", or the own window in test-host
    // mode); null otherwise.
    virtual os::TWindowHandle GetExternalParent() = 0;
    virtual bool IsEmbedded() = 0;
    virtual bool IsTestHost() = 0;
    // Writes the mouse scale factor (1 unless embedded); returns whether embedded.
    virtual bool GetMouseScale(float& scale) = 0;
    // The application's active flag (activation messages) and whether its window is in front.
    virtual bool IsActive() = 0;
    virtual bool IsForeground() = 0;
    // The portal editions: one that always runs windowed and quiet, and the host-controlled mode.
    virtual bool IsPortalWindowedOnly() = 0;
    virtual bool IsHostControlledPortal() = 0;

    // Raised when the display was re-created: the event pump skips one pass.
    virtual void SetDisplayChangedPending() = 0;
    // The application's restore-task list: the list takes the task; a pass runs every task.
    virtual void AddRestoreTask(TTask* task) = 0;
    virtual void RunRestoreTasks() = 0;

    // The window manager: whether it exists, a full redraw, and its drawing-suspended flag
    // (a movie plays), read without a lock.
    virtual bool HasWindowManager() = 0;
    virtual void InvalidateWindows() = 0;
    virtual bool IsDrawingSuspended() = 0;

    // Whether the application hides its cursor; setting the application's cursor image with
    // no texture (the built-in arrow) and a hotspot.
    virtual bool IsCursorHidden() = 0;
    virtual void SetDefaultCursor(int32_t hotspotX, int32_t hotspotY) = 0;
    // The pointer in the display's pixels: the window's client area, full-screen scaling undone.
    virtual os::TPoint GetMousePosition() = 0;

    virtual void Sleep(uint32_t ms) = 0;
    // Ends the process with the code; a test host records it and returns.
    virtual void Exit(int32_t code) = 0;
    // Posts the quit message to the main thread's queue.
    virtual void PostQuit() = 0;
};

// The application's host; null until set.
void SetDisplayHost(TDisplayHost* host);
TDisplayHost* GetDisplayHost();
