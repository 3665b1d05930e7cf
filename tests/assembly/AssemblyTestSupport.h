#pragma once
// Runs a main function under the real runner with the engine assembled, the frames going to
// a memory display the test can read, and helpers for reading those frames and driving the
// pump from inside the main function.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "PlatformTestFolder.h"
#include "assembly/EngineAssembly.h"
#include "core/TRect.h"
#include "graphics/DisplayHost.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"
#include "os/display/Display.h"
#include "os/system/MessageBox.h"
#include "app/ApplicationRunner.h"
#include "app/AppSeams.h"
#include "app/TApplication.h"
#include "app/TApplicationData.h"

namespace assemblytest {

// The frames of the main window, and what stood when the display let go of them.
class TRecordingBackend : public os::display::TMemoryBackend {
public:
    using TMemoryBackend::TMemoryBackend;
    ~TRecordingBackend() override;
    bool applicationStoodAtEnd = false;
    bool windowStoodAtEnd = false;
    bool rendererGoneAtEnd = false;
};

inline std::atomic<TRecordingBackend*> gBackend{nullptr};
inline bool gApplicationStoodAtEnd = false;
inline bool gWindowStoodAtEnd = false;
inline bool gRendererGoneAtEnd = false;

inline TRecordingBackend::~TRecordingBackend() {
    TApplication* application = TApplication::GetInstance();
    gApplicationStoodAtEnd = application != nullptr;
    gWindowStoodAtEnd = application && os::IsWindow(application->GetData()->GetMainWindow());
    gRendererGoneAtEnd = TRenderer::Peek() == nullptr && TPlatform::GetInstance() == nullptr;
    gBackend = nullptr;
}

// A window manager that only counts: the cursor thread runs only beside one.
class TCountingWindowManager : public TWindowManagerSeam {
public:
    void RequestRedraw() override { ++gRedraws; }
    static inline std::atomic<int> gRedraws{0};
};

inline os::display::TDisplaySystem& System() { return *GetDisplayHost()->GetDisplaySystem(); }
inline TPlatform& Platform() { return *TPlatform::GetInstance(); }

// The pixel at x, y of the last frame shown; 0 before the first.
// A copy of the last frame shown. Each read copies the whole frame, so a check of many
// pixels reads it once.
struct TShownFrame {
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    bool shown = false;

    // 0 outside the frame.
    uint32_t At(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return pixels[static_cast<size_t>(y) * width + x];
    }
};

inline TShownFrame LastFrame() {
    TShownFrame frame;
    frame.shown = gBackend.load()->GetLastFrame(frame.pixels, frame.width, frame.height);
    return frame;
}

inline uint32_t FramePixel(int32_t x, int32_t y) { return LastFrame().At(x, y); }

// How many pixels of the rectangle in the last frame differ from `colour`.
inline int CountOtherThan(const TRect& rect, uint32_t colour) {
    const TShownFrame frame = LastFrame();
    if (!frame.shown) return -1;
    int count = 0;
    for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, frame.height); ++y)
        for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, frame.width); ++x)
            if (frame.At(x, y) != colour) ++count;
    return count;
}

// One frame filled with the colour (0..1 channels, opaque).
inline bool DrawFilledFrame(float red, float green, float blue, int width = 800, int height = 600) {
    TRenderer& renderer = *TRenderer::GetInstance();
    if (!renderer.BeginDraw(true)) return false;
    const bool in2d = renderer.Begin2d();
    const float colour[4] = {red, green, blue, 1};
    if (in2d) renderer.FillRect(TRect(0, 0, width, height), colour);
    if (in2d) renderer.End2d();
    renderer.EndDraw(true);
    return in2d;
}

// Pumps until the queue is empty (the idle event); false when the application is asked to end.
inline bool PumpUntilIdle(TApplication& application, int limit = 1000) {
    TEvent event;
    for (int i = 0; i < limit; ++i) {
        application.GetEvent(event);
        if (event.type == kEventQuit || event.type == kEventClose) return false;
        if (event.type == kEventIdle) return true;
    }
    return false;
}

class TAssemblyTest : public ::testing::Test {
protected:
    void SetUp() override {
        gApplicationStoodAtEnd = gWindowStoodAtEnd = gRendererGoneAtEnd = false;
        TCountingWindowManager::gRedraws = 0;
        os::SetMessageBoxAutoAnswer(os::TMessageBoxAnswer::kOk);
        InstallEngineSubsystems([](os::TWindowHandle) {
            auto backend = std::make_shared<TRecordingBackend>();
            gBackend = backend.get();
            return backend;
        });
    }
    void TearDown() override {
        SetPlatformFactories(TPlatformFactories());
        ShutdownEngineSubsystems();
        os::ClearMessageBoxAutoAnswer();
    }
    void AddWindowManager() {
        TPlatformFactories factories = GetPlatformFactories();
        factories.windowManager = [] { return std::make_unique<TCountingWindowManager>(); };
        SetPlatformFactories(std::move(factories));
    }
    int Run(TMainFunction main) {
        TStartArguments arguments;
        arguments.commandLine = "";
        arguments.skipSingleInstance = true;
        arguments.executablePath = (mFolder.Root() / "prog" / "game").string();
        std::filesystem::create_directories(mFolder.Root() / "prog");
        return RunApplication(arguments, main);
    }

    PlatformTestFolder mFolder;
};

}  // namespace assemblytest
