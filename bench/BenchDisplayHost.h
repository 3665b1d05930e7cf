/*
 * Stands in for a running application by answering the display layer's questions with fixed
 * values: active, in the foreground, not embedded, no window handles. One in-memory backend is
 * shared by the display system and the host, which sizes its window at construction and later
 * saves the last presented frame from it. Restore tasks wait in a list until RunRestoreTasks runs
 * it.
 */
#pragma once
// The least of an application the display layer needs, for the benchmarks: a window of a
// given size on the memory display.

#include "core/TTaskList.h"
#include "graphics/DisplayHost.h"
#include "os/display/Display.h"

#include <memory>
#include <string>

namespace bench {

class TBenchHost : public TDisplayHost {
public:
    TBenchHost(int32_t width, int32_t height)
        : mBackend(std::make_shared<os::display::TMemoryBackend>()),
          mSystem(std::make_unique<os::display::TDisplaySystem>(mBackend)),
          mWidth(width),
          mHeight(height) {
        mBackend->SetWindowSize(width, height);
    }
    os::display::TDisplaySystem* GetDisplaySystem() override { return mSystem.get(); }
    os::TWindowHandle GetMainWindow() override { return nullptr; }
    os::TWindowHandle GetExternalParent() override { return nullptr; }
    bool IsEmbedded() override { return false; }
    bool IsTestHost() override { return false; }
    bool GetMouseScale(float& scale) override {
        scale = 1.0f;
        return false;
    }
    bool IsActive() override { return true; }
    bool IsForeground() override { return true; }
    bool IsPortalWindowedOnly() override { return false; }
    bool IsHostControlledPortal() override { return false; }
    void SetDisplayChangedPending() override {}
    void AddRestoreTask(TTask* task) override { mTasks.AddTask(task); }
    void RunRestoreTasks() override { mTasks.RunTasks(0); }
    bool HasWindowManager() override { return false; }
    void InvalidateWindows() override {}
    bool IsDrawingSuspended() override { return false; }
    bool IsCursorHidden() override { return false; }
    void SetDefaultCursor(int32_t, int32_t) override {}
    // The pointer rests at the window's centre, (400, 300) for an 800x600 window.
    os::TPoint GetMousePosition() override { return {mWidth / 2, mHeight / 2}; }
    void Sleep(uint32_t) override {}
    void Exit(int32_t) override {}
    void PostQuit() override {}
    // The last frame presented, as a PNG file.
    bool SaveLastFrame(const std::string& path) const { return mBackend->SaveLastFrame(path); }

private:
    // Must stay declared before mSystem: members are built in declaration order, and the system's
    // initialiser takes this pointer. The host keeps its own share for SaveLastFrame.
    std::shared_ptr<os::display::TMemoryBackend> mBackend;
    std::unique_ptr<os::display::TDisplaySystem> mSystem;
    TTaskList mTasks;
    int32_t mWidth, mHeight;
};

}  // namespace bench
