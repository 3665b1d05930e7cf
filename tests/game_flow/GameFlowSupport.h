#pragma once
// Runs the real game under the real runner, as a player would meet it: the built assets (its
// scripts, texts, pictures and sounds) beside a program folder of the test's own, the memory
// display, a scripted window host and a fake clock. A test lists steps (clicks, keys, waits,
// checks, pictures kept for golden images); a task on the idle pass plays them on the fake
// clock, and the window closes after the last.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeAppTime.h"
#include "PlatformTestFolder.h"
#include "app/TApplication.h"
#include "os/display/MemoryBackend.h"
#include "os/window/ScriptedBackend.h"
#include "ui/TWindow.h"

namespace gameflow {

// A frame the display showed.
struct TFrame {
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
};

class TGameFlowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // --- the steps, played in order ---
    // Waits on the fake clock.
    void Wait(uint32_t ms);
    // Waits until the condition holds (checked on every pass); fails the test after `limitMs`.
    // A long wait may let the clock move `passMs` on each pass, so fewer frames are drawn.
    void WaitUntil(const std::string& what, std::function<bool()> condition, uint32_t limitMs = 20000,
                   uint32_t passMs = 0);
    // Moves the pointer there, presses and lets go of the left button, in client pixels.
    void Click(int x, int y);
    void Move(int x, int y);
    void Button(os::THostButton button, bool down, int x, int y);
    void Key(int virtualKey, bool down);
    void Press(int virtualKey);
    void Type(const std::string& text);
    void Do(std::function<void()> action);
    // Keeps the next frame shown after this step under the name.
    void Capture(const std::string& name);

    // Plays the steps, then closes the window; the exit code of the runner. The steps are used
    // up: a second Run starts the game again with the steps added since.
    int Run();

    // --- what the steps may look at ---
    // The window of that name in the top dialog (or below it), null when there is none.
    TWindow* Find(const std::string& name) const;
    template <class T>
    T* FindAs(const std::string& name) const {
        return WindowCast<T>(Find(name));
    }
    // The text window's text, "" when there is none of that name.
    std::string TextOf(const std::string& name) const;
    bool IsShown(const std::string& name) const;
    int ModalDepth() const;
    // The text of the log file so far.
    std::string LogText() const;

    // The folder the program runs in (its assets beside it) and the user's data folder.
    std::filesystem::path ProgramFolder() const { return mFolder.Root() / "prog"; }
    std::filesystem::path UserFolder() const;

    std::map<std::string, TFrame> mCaptured;
    uint32_t mNow = 0;  // the fake application time the steps have reached
    // The desktop the game starts on, larger than its picture unless a fixture says otherwise
    // before SetUp.
    int mDesktopWidth = 1024, mDesktopHeight = 768;

private:
    friend class TStepPlayer;
    struct TStep {
        std::function<bool()> ready;  // null: due at `at`
        uint32_t at = 0;
        uint32_t limit = 0;
        uint32_t passMs = 0;
        std::string what;
        std::function<void()> action;
    };
    void Add(std::function<void()> action, uint32_t delay = 0);

    PlatformTestFolder mFolder;
    std::unique_ptr<FakeAppTime> mTime;
    std::vector<TStep> mSteps;
};

// The display's frames, for the player's checks.
os::display::TMemoryBackend* DisplayBackend();

}  // namespace gameflow
