#pragma once
// The display layer's view of the application: its window, activity, restore tasks, window
// manager and cursor, answered from the application and its data. The cursor thread asks
// some of these too (activity, the mouse scale and position, drawing-suspended, redraws), so
// those read only what is safe from another thread.

#include <atomic>
#include <thread>

#include "graphics/DisplayHost.h"

class TApplication;
class TApplicationData;

class TApplicationDisplayHost : public TDisplayHost {
public:
    // Made on the main thread, which is the one that may touch the window.
    TApplicationDisplayHost(TApplication& application, os::display::TDisplaySystem& system);

    os::display::TDisplaySystem* GetDisplaySystem() override { return &mSystem; }
    os::TWindowHandle GetMainWindow() override;
    os::TWindowHandle GetExternalParent() override;
    bool IsEmbedded() override;
    bool IsTestHost() override;
    bool GetMouseScale(float& scale) override;
    bool IsActive() override;
    bool IsForeground() override;
    bool IsPortalWindowedOnly() override;
    bool IsHostControlledPortal() override;
    void SetDisplayChangedPending() override;
    void AddRestoreTask(TTask* task) override;
    void RunRestoreTasks() override;
    bool HasWindowManager() override;
    void InvalidateWindows() override;
    bool IsDrawingSuspended() override;
    bool IsCursorHidden() override;
    void SetDefaultCursor(int32_t hotspotX, int32_t hotspotY) override;
    os::TPoint GetMousePosition() override;
    void Sleep(uint32_t ms) override;
    void Exit(int32_t code) override;
    void PostQuit() override;

private:
    bool OnMainThread() const { return std::this_thread::get_id() == mMainThread; }

    TApplication& mApplication;
    TApplicationData& mData;
    os::display::TDisplaySystem& mSystem;
    std::thread::id mMainThread;
    // The client area's top-left corner on the screen, as the main thread last read it: the
    // window layer's placement belongs to the main thread, the pointer's screen position not.
    std::atomic<int32_t> mClientLeft{0}, mClientTop{0};
};
