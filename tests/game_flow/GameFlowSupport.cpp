#include "GameFlowSupport.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "ProductInfo.h"

#include "app/ApplicationRunner.h"
#include "app/AppSeams.h"
#include "app/TApplicationData.h"
#include "assembly/EngineAssembly.h"
#include "core/DataFolders.h"
#include "core/TTask.h"
#include "os/system/MessageBox.h"
#include "os/window/Window.h"
#include "os/window/WindowBackend.h"
#include "os/window/WindowHost.h"
#include "ui/TText.h"
#include "ui/TWindowManager.h"

void GameMain(TApplication& application, const char* commandLine);

namespace gameflow {
namespace {

// The fake clock moves this much on every idle pass of the pump.
constexpr uint32_t kPassMs = 16;
// A stuck flow ends the run rather than hang the suite.
constexpr uint32_t kRunLimitMs = 30 * 60 * 1000;
// Some waits are for the real world (a reply of the loopback hiscore server), which a loaded
// machine slows while the fake clock runs on: a wait gives up only once this much real time
// has passed as well.
constexpr auto kRealPatience = std::chrono::seconds(15);
// The desktop of the running test (its fixture chooses it).
int gDesktopWidth = 0, gDesktopHeight = 0;

std::atomic<os::display::TMemoryBackend*> gDisplay{nullptr};
TGameFlowTest* gTest = nullptr;

os::TWindowHandle MainWindow() { return TApplication::GetInstance()->GetData()->GetMainWindow(); }

// Where the pointer goes for a pixel of the 800 x 600 picture: in full screen the picture
// fills the desktop's height (or width) and stands in its middle.
os::TPoint ToClient(int x, int y) {
    if (!os::IsWindowFullScreen(MainWindow())) return {x, y};
    const double scale = std::min(gDesktopWidth / 800.0, gDesktopHeight / 600.0);
    const int left = (gDesktopWidth - static_cast<int>(800 * scale + 0.5)) / 2;
    const int top = (gDesktopHeight - static_cast<int>(600 * scale + 0.5)) / 2;
    // The middle of the desktop pixels that show the picture's pixel.
    return {left + static_cast<int>((x + 0.5) * scale), top + static_cast<int>((y + 0.5) * scale)};
}

void CloseMainWindow() { os::PostMessage(MainWindow(), os::kMsgClose, 0, 0); }

}  // namespace

os::display::TMemoryBackend* DisplayBackend() { return gDisplay.load(); }

// Plays the test's steps on the idle pass, one clock step per pass.
class TStepPlayer : public TTask {
public:
    explicit TStepPlayer(TGameFlowTest& test) : mTest(test) {}
    // The idle pass only: the frame's pass runs the application's tasks too, and a clock
    // stepped there as well would move twice as far as a step asks.
    bool IsReady(int pass) override { return pass == 0; }
    bool Run() override {
        // The window is the player's from the start, so the first click is a click and not
        // the one that brings it forward.
        if (mTest.mNow == 0) os::HostFocus(MainWindow(), true);
        const uint32_t pass =
            mNext < mTest.mSteps.size() && mTest.mSteps[mNext].passMs ? mTest.mSteps[mNext].passMs : kPassMs;
        mTest.mTime->Advance(pass);
        mTest.mNow += pass;
        if (mTest.mNow > kRunLimitMs) {
            ADD_FAILURE() << "the steps did not end";
            return Close();
        }
        while (mNext < mTest.mSteps.size()) {
            TGameFlowTest::TStep& step = mTest.mSteps[mNext];
            if (!mStarted) {
                mStarted = true;
                mStartedAt = mTest.mNow;
                mStartedReal = std::chrono::steady_clock::now();
            }
            if (step.ready) {
                if (!step.ready()) {
                    if (mTest.mNow - mStartedAt <= step.limit) return true;
                    if (std::chrono::steady_clock::now() - mStartedReal < kRealPatience) return true;
                    ADD_FAILURE() << "gave up waiting until " << step.what;
                    return Close();
                }
            } else if (mTest.mNow - mStartedAt < step.at) {
                return true;
            }
            if (step.action) step.action();
            ++mNext;
            mStarted = false;
            // A step that waits leaves the rest for later passes.
            if (mNext < mTest.mSteps.size() && (mTest.mSteps[mNext].ready || mTest.mSteps[mNext].at > 0)) return true;
        }
        return Close();
    }

private:
    bool Close() {
        CloseMainWindow();
        return false;
    }

    TGameFlowTest& mTest;
    size_t mNext = 0;
    bool mStarted = false;
    uint32_t mStartedAt = 0;
    std::chrono::steady_clock::time_point mStartedReal;
};

namespace {

void PlayedGameMain(TApplication& application, const char* commandLine) {
    application.AddTask(new TStepPlayer(*gTest));
    GameMain(application, commandLine);
}

}  // namespace

void TGameFlowTest::SetUp() {
    std::filesystem::create_directories(ProgramFolder());
    std::filesystem::create_directory_symlink(TEST_ASSETS_DIR, ProgramFolder() / "assets");
    std::filesystem::copy_file(std::filesystem::path(TEST_PROGRAM_DIR) / "hiscoreserver.txt",
                               ProgramFolder() / "hiscoreserver.txt");
    // The game starts full screen, as on a player's first start, over the fixture's desktop.
    gDesktopWidth = mDesktopWidth;
    gDesktopHeight = mDesktopHeight;
    auto host = std::make_unique<os::TScriptedBackend>();
    host->mDesktopWidth = gDesktopWidth;
    host->mDesktopHeight = gDesktopHeight;
    os::SetWindowBackend(std::move(host));
    os::SetMessageBoxAutoAnswer(os::TMessageBoxAnswer::kOk);
    InstallEngineSubsystems([](os::TWindowHandle) {
        auto backend = std::make_shared<os::display::TMemoryBackend>(gDesktopWidth, gDesktopHeight);
        gDisplay = backend.get();
        return backend;
    });
    mTime = std::make_unique<FakeAppTime>(1000);
    gTest = this;
}

void TGameFlowTest::TearDown() {
    gTest = nullptr;
    SetPlatformFactories(TPlatformFactories());
    ShutdownEngineSubsystems();
    os::SetWindowBackend(nullptr);
    os::ClearMessageBoxAutoAnswer();
    mTime.reset();
    gDisplay = nullptr;
}

int TGameFlowTest::Run() {
    TStartArguments arguments;
    arguments.commandLine = "";
    arguments.skipSingleInstance = true;
    arguments.version = GameProductInfo();
    arguments.executablePath = (ProgramFolder() / "tessavale").string();
    mNow = 0;
    const int exitCode = RunApplication(arguments, &PlayedGameMain);
    mSteps.clear();
    return exitCode;
}

void TGameFlowTest::Add(std::function<void()> action, uint32_t delay) {
    TStep step;
    step.at = delay;
    step.action = std::move(action);
    mSteps.push_back(std::move(step));
}

void TGameFlowTest::Wait(uint32_t ms) { Add(nullptr, ms); }

void TGameFlowTest::WaitUntil(const std::string& what, std::function<bool()> condition, uint32_t limitMs,
                              uint32_t passMs) {
    TStep step;
    step.ready = std::move(condition);
    step.limit = limitMs;
    step.passMs = passMs;
    step.what = what;
    mSteps.push_back(std::move(step));
}

void TGameFlowTest::Move(int x, int y) {
    // One jump, as a test driver moves the pointer.
    Add([x, y] {
        const os::TPoint at = ToClient(x, y);
        os::HostMouseMove(MainWindow(), at.x, at.y);
    });
    Wait(15);
}

void TGameFlowTest::Button(os::THostButton button, bool down, int x, int y) {
    Add([=] {
        const os::TPoint at = ToClient(x, y);
        os::HostMouseButton(MainWindow(), button, down, at.x, at.y);
    });
    Wait(30);
}

void TGameFlowTest::Click(int x, int y) {
    Move(x, y);
    Button(os::THostButton::kLeft, true, x, y);
    Button(os::THostButton::kLeft, false, x, y);
    Wait(60);
}

void TGameFlowTest::Key(int virtualKey, bool down) {
    Add([=] { os::HostKey(MainWindow(), virtualKey, false, down, false); });
    Wait(30);
}

void TGameFlowTest::Press(int virtualKey) {
    Key(virtualKey, true);
    Key(virtualKey, false);
}

void TGameFlowTest::Type(const std::string& text) {
    for (char c : text) {
        Add([c] { os::HostText(MainWindow(), std::string(1, c)); });
        Wait(30);
    }
}

void TGameFlowTest::Do(std::function<void()> action) { Add(std::move(action)); }

void TGameFlowTest::Capture(const std::string& name) {
    // The pointer is the host's business: it stays out of the pictures.
    auto presented = std::make_shared<uint32_t>(0);
    Add([presented] {
        TApplication::GetInstance()->ShowCursor(false);
        if (TWindowManager* manager = TWindowManager::GetInstance()) manager->Invalidate();
        *presented = DisplayBackend()->GetPresentCount();
    });
    WaitUntil("a frame for " + name, [presented] { return DisplayBackend()->GetPresentCount() > *presented; });
    Add([this, name] {
        TFrame frame;
        DisplayBackend()->GetLastFrame(frame.pixels, frame.width, frame.height);
        mCaptured[name] = std::move(frame);
    });
}

TWindow* TGameFlowTest::Find(const std::string& name) const {
    TWindowManager* manager = TWindowManager::GetInstance();
    for (TWindow* w = manager ? manager->GetTopModal() : nullptr; w; w = w->GetParent())
        if (TWindow* found = w->FindChild(name.c_str(), -1)) return found;
    return nullptr;
}

std::string TGameFlowTest::TextOf(const std::string& name) const {
    TText* text = FindAs<TText>(name);
    return text ? text->GetText().CStr() : "";
}

bool TGameFlowTest::IsShown(const std::string& name) const {
    TWindow* window = Find(name);
    return window && window->IsEffectivelyEnabled();
}

int TGameFlowTest::ModalDepth() const {
    TWindowManager* manager = TWindowManager::GetInstance();
    return manager ? static_cast<int>(manager->GetModalStack().size()) : 0;
}

std::filesystem::path TGameFlowTest::UserFolder() const {
    char folder[4096];
    GetUserDataFolder(false, GameProductInfo().productName.CStr(), folder, sizeof folder);
    return folder;
}

std::string TGameFlowTest::LogText() const {
    std::ifstream in(UserFolder() / "logfile.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace gameflow
