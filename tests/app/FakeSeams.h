/*
 * Stands in for the window manager, sound, display and font drawer that the application gets
 * through its platform factories. InstallFakes clears the trace and the static records, then
 * registers a factory for each fake, so it has to run before anything builds subsystems through
 * them. The fakes write a line or bump a counter as they are built, used and destroyed. Their
 * state is static and outlives them, so a test can choose an answer beforehand and read the
 * records afterwards.
 */
#pragma once
// Stand-ins for the subsystems above the platform: each records what the application asked
// of it in one shared trace, so tests can check the order of construction and tear-down.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/AppSeams.h"
#include "app/TApplication.h"

namespace fakes {

// Lines stay in call order and repeats are kept. Comparison is on the whole text, so a test has to
// spell a line as the fake builds it, sizes included.
struct TTrace {
    std::vector<std::string> lines;
    void Add(const std::string& line) { lines.push_back(line); }
    bool Has(const std::string& line) const {
        for (const std::string& l : lines) {
            if (l == line) return true;
        }
        return false;
    }
    // Position of a line, -1 when absent.
    int IndexOf(const std::string& line) const {
        // The first match wins when a line was added twice. An absent line's -1 is below every
        // real position, so a check that one line comes before another needs Has as well.
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == line) return static_cast<int>(i);
        }
        return -1;
    }
};

// Being inline, the variable is one object for every source that includes the header. No lock
// guards it, so lines have to come from one thread at a time.
inline TTrace gTrace;

class FakeWindowManager : public TWindowManagerSeam {
public:
    FakeWindowManager() { gTrace.Add("window manager"); }
    ~FakeWindowManager() override {
        // The longer line is written when the application instance still exists as the window
        // manager goes, which lets a test tell the two tear-down orders apart.
        gTrace.Add(TApplication::GetInstance() ? "~window manager (application alive)" : "~window manager");
        gAlive = false;
    }
    void CreateWindowScript() override { gTrace.Add("window script"); }
    void SetTranslateLabels(bool translate) override { gTrace.Add(translate ? "translate labels" : "plain labels"); }
    void EnsureRootWindow(int width, int height) override {
        gTrace.Add("root " + std::to_string(width) + "x" + std::to_string(height));
    }
    void RequestRedraw() override { ++gRedraws; }
    bool IsMovieShowing() const override {
        if (!gAlive) gUsedAfterDeath = true;
        return gMovie;
    }
    bool IsInputBlocked() const override { return gInputBlocked; }

    // The atomics may be set or read while another thread queries the fake; gInputBlocked and
    // gRedraws are plain and must not be shared that way.
    static inline std::atomic<bool> gAlive{false};
    static inline std::atomic<bool> gUsedAfterDeath{false};
    static inline std::atomic<bool> gMovie{false};
    static inline bool gInputBlocked = false;
    static inline int gRedraws = 0;
};

class FakeSound : public TSoundSeam {
public:
    FakeSound() { gTrace.Add("sound manager"); }
    ~FakeSound() override { gTrace.Add("~sound manager"); }
    bool Init() override {
        gTrace.Add("sound init");
        return true;
    }
    void Enable(bool enable) override { gTrace.Add(enable ? "sound on" : "sound off"); }
    void ProcessFinished() override { ++gProcessed; }
    void SetHostVolumeFactor(float factor) override { gHostFactor = factor; }
    static inline int gProcessed = 0;
    static inline float gHostFactor = 1.0f;
};

class FakeDisplay : public TDisplaySeam {
public:
    FakeDisplay() {
        gTrace.Add("display");
        gAlive = true;
    }
    ~FakeDisplay() override {
        gTrace.Add("~display");
        gAlive = false;
    }
    bool IsDeviceReady() override { return gDeviceReady; }
    void Restore() override { ++gRestores; }
    bool IsFullScreen() override { return gFullScreen; }
    bool SetFullScreen(bool fullScreen) override {
        gTrace.Add(fullScreen ? "display full screen" : "display windowed");
        gFullScreen = fullScreen;
        return true;
    }
    void ToggleFrameRateDisplay() override { gTrace.Add("frame rate"); }
    bool SetDisplay(int width, int height, bool fullScreen, bool childOfParent) override {
        gTrace.Add("set display " + std::to_string(width) + "x" + std::to_string(height) + (fullScreen ? " full" : "") +
                   (childOfParent ? " child" : ""));
        return true;
    }
    void ClearRootWindow(int width, int height) override {
        gTrace.Add("clear root " + std::to_string(width) + "x" + std::to_string(height));
    }
    void ResetClip(int width, int height) override {
        gTrace.Add("clip " + std::to_string(width) + "x" + std::to_string(height));
    }
    os::TPoint GetMousePosition() override { return gMouse; }
    os::TPoint UpdateMouseCursor(int, int) override {
        if (!gAlive) gUsedAfterDeath = true;
        ++gCursorUpdates;
        return {10, 10};
    }

    static inline std::atomic<bool> gAlive{false};
    static inline std::atomic<bool> gUsedAfterDeath{false};
    static inline std::atomic<int> gCursorUpdates{0};
    static inline bool gDeviceReady = true;
    static inline bool gFullScreen = false;
    static inline int gRestores = 0;
    static inline os::TPoint gMouse{};
};

class FakeFontDrawer : public TFontDrawerSeam {
public:
    FakeFontDrawer() { gTrace.Add("font drawer"); }
    ~FakeFontDrawer() override { gTrace.Add("~font drawer"); }
    void TestRenderPath() override { gTrace.Add("render path"); }
};

// Installs every fake and resets their records.
inline void InstallFakes() {
    // The records are static and would carry over from the test before. The gAlive flags are left
    // alone here, as they follow the making and destroying of the fakes.
    gTrace = TTrace();
    FakeWindowManager::gUsedAfterDeath = false;
    FakeWindowManager::gMovie = false;
    FakeWindowManager::gInputBlocked = false;
    FakeWindowManager::gRedraws = 0;
    FakeDisplay::gUsedAfterDeath = false;
    FakeDisplay::gCursorUpdates = 0;
    FakeDisplay::gDeviceReady = true;
    FakeDisplay::gFullScreen = false;
    FakeDisplay::gRestores = 0;
    FakeDisplay::gMouse = {};
    FakeSound::gProcessed = 0;
    FakeSound::gHostFactor = 1.0f;
    TPlatformFactories factories;
    factories.windowManager = [] {
        // Set by the factory, not by the constructor, so a FakeWindowManager built directly does
        // not count as alive.
        FakeWindowManager::gAlive = true;
        return std::make_unique<FakeWindowManager>();
    };
    factories.soundManager = [] { return std::make_unique<FakeSound>(); };
    factories.display = [] { return std::make_unique<FakeDisplay>(); };
    factories.fontDrawer = [] { return std::make_unique<FakeFontDrawer>(); };
    SetPlatformFactories(factories);
}

// Replaces the fakes' factories with a default-built set; the trace and the counters stay readable
// until the next InstallFakes.
inline void RemoveFakes() { SetPlatformFactories(TPlatformFactories()); }

}  // namespace fakes
