#pragma once
// A fake application for the display layer on the memory display, a fixture that opens a
// display through the renderer, and golden-image comparison.

#include "core/Log.h"
#include "core/DataFolders.h"
#include "core/TTaskList.h"
#include "graphics/DisplayHost.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"
#include "os/display/Display.h"
#include "os/display/PngFile.h"
#include "os/system/MessageBox.h"

#include <gtest/gtest.h>

#include "support/GoldenImage.h"
#include "support/SurfacePixels.h"
#include "support/TempLog.h"
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

namespace graphicstest {

using namespace os::display;

class TFakeHost : public TDisplayHost {
public:
    explicit TFakeHost(const TDisplayFaults& faults = {}, int32_t desktopWidth = 1280, int32_t desktopHeight = 1024,
                       int32_t desktopBits = 32)
        : backend(std::make_shared<TMemoryBackend>(desktopWidth, desktopHeight, desktopBits)),
          system(std::make_unique<TDisplaySystem>(backend, faults)) {}

    TDisplaySystem* GetDisplaySystem() override { return system.get(); }
    os::TWindowHandle GetMainWindow() override { return mainWindow; }
    os::TWindowHandle GetExternalParent() override { return externalParent; }
    bool IsEmbedded() override { return embedded || externalParent != nullptr; }
    bool IsTestHost() override { return false; }
    bool GetMouseScale(float& scale) override {
        scale = embedded ? embeddedScale : 1.0f;
        return embedded;
    }
    bool IsActive() override { return active; }
    bool IsForeground() override { return foreground; }
    bool IsPortalWindowedOnly() override { return false; }
    bool IsHostControlledPortal() override { return false; }
    void SetDisplayChangedPending() override { ++displayChanges; }
    void AddRestoreTask(TTask* task) override { restoreTasks.AddTask(task); }
    void RunRestoreTasks() override { restoreTasks.RunTasks(0); }
    bool HasWindowManager() override { return windowManager; }
    void InvalidateWindows() override { ++invalidations; }
    bool IsDrawingSuspended() override { return drawingSuspended; }
    bool IsCursorHidden() override { return false; }
    void SetDefaultCursor(int32_t, int32_t) override { ++defaultCursors; }
    os::TPoint GetMousePosition() override { return {mouseX.load(), mouseY.load()}; }
    void Sleep(uint32_t ms) override { sleeps.push_back(ms); }
    void Exit(int32_t code) override { exits.push_back(code); }
    void PostQuit() override { ++quits; }

    std::shared_ptr<TMemoryBackend> backend;
    std::unique_ptr<TDisplaySystem> system;
    // Without windows unless a test gives them: the main window, and a host it lives in.
    os::TWindowHandle mainWindow = nullptr;
    os::TWindowHandle externalParent = nullptr;
    bool active = true;
    bool foreground = true;
    bool windowManager = false;
    bool drawingSuspended = false;
    // Living in a host's window (also without one, as far as scaling goes), and the scale
    // between the display and the host's window.
    bool embedded = false;
    float embeddedScale = 1.0f;
    std::atomic<int32_t> mouseX{0}, mouseY{0};
    int displayChanges = 0, invalidations = 0, defaultCursors = 0, quits = 0;
    std::vector<uint32_t> sleeps;
    std::vector<int32_t> exits;
    TTaskList restoreTasks;
};

class TGraphicsFixture : public ::testing::Test {
public:
    void SetUp() override {
        // One folder for the process: the file layer remembers where a name resolved.
        mFolder = std::filesystem::temp_directory_path() / ("tessavale-graphics-" + std::to_string(::getpid()));
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        const std::string root = mFolder.string() + "/";
        SetDataFolders(root.c_str(), root.c_str(), mFolder.string().c_str());
        os::SetMessageBoxAutoAnswer(os::TMessageBoxAnswer::kOk);
        os::TakeAnsweredMessageBoxes();
    }
    void TearDown() override {
        TRenderer::Destroy();
        SetDisplayHost(nullptr);
        mHost.reset();
        os::ClearMessageBoxAutoAnswer();
        std::filesystem::remove_all(mFolder);
    }

    // A renderer on a fresh fake application; the display is not made yet.
    TRenderer& Start(const TDisplayFaults& faults = {}, int32_t desktopWidth = 1280, int32_t desktopHeight = 1024,
                     int32_t desktopBits = 32) {
        TRenderer::Destroy();
        mHost = std::make_unique<TFakeHost>(faults, desktopWidth, desktopHeight, desktopBits);
        SetDisplayHost(mHost.get());
        return *TRenderer::GetInstance();
    }

    // A windowed display of the size, through the display set-up.
    TRenderer& Open(int32_t width, int32_t height, const TDisplayFaults& faults = {}) {
        TRenderer& renderer = Start(faults);
        mHost->backend->SetWindowSize(width, height);
        Platform().SetDisplay(width, height, false, false, true, false);
        return renderer;
    }

    TPlatform& Platform() { return *TPlatform::GetInstance(); }

    static std::vector<uint32_t> Read(TSurface& s, int32_t* width = nullptr, int32_t* height = nullptr) {
        return ReadSurfacePixels(s, width, height);
    }
    std::vector<uint32_t> ReadBack() { return Read(*Platform().GetBackBuffer()); }
    std::vector<uint32_t> ReadFront() { return Read(*Platform().GetContext().GetFrontBuffer()); }

    std::unique_ptr<TFakeHost> mHost;
    std::filesystem::path mFolder;
    TempLog mLog;
};

}  // namespace graphicstest
