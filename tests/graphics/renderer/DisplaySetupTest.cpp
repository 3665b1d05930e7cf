// The display set-up's decisions and fallbacks, and the device-loss state machine, driven by
// the memory display's fault injection; the log lines and message boxes are the engine's own.

#include "GraphicsTestSupport.h"
#include "support/CaseNames.h"

#include "core/FakeAppTime.h"
#include "core/TAssetManager.h"
#include "os/window/ScriptedBackend.h"
#include "os/window/Window.h"

#include <fstream>

#include "os/window/ScriptedBackend.h"

namespace graphicstest {
namespace {

// One row of the set-up table: the faults, desktop and host state to start from, the display asked
// for, and the outcome. The lines in logs need only appear somewhere in the log. The lists boxes
// and exits and the count quits are compared whole, so an empty list means that none may come,
// apart from the one box text the test filters out.
struct TSetupCase {
    const char* name;
    TDisplayFaults faults;
    int32_t desktopWidth, desktopHeight, desktopBits;
    bool active, foreground;
    const char* marker;  // content of common:display.xml, or null
    int32_t width, height;
    bool fullScreen, quiet;
    bool expectReady, expectFullScreen;
    std::vector<std::string> logs;
    std::vector<std::string> boxes;  // the texts, in order
    std::vector<int32_t> exits;
    int quits;
};
// GoogleTest finds this overload through the type's namespace and prints the name, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const TSetupCase& c, std::ostream* out) { *out << c.name; }

TDisplayFaults NoHardware() {
    TDisplayFaults f;
    f.mHardwareDevice = false;
    return f;
}

// Below the 1024 by 1024 textures the context insists on, so creating it fails.
TDisplayFaults SmallTextures() {
    TDisplayFaults f;
    f.mMaxTextureSize = 512;
    return f;
}

// A 640 by 480 surface at 32 bits takes 1,228,800 bytes, far more than the 1024 granted here.
TDisplayFaults NoVideoMemory() {
    TDisplayFaults f;
    f.mVideoMemoryBytes = 1024;
    return f;
}

// Compared letter for letter to leave this box out of the results, so it has to match the engine's
// text exactly.
const char* const kSorry =
    "Sorry, but this product isn't compatible with your display. Try using a different display, if you have the "
    "option.";

class TDisplaySetupTest : public TGraphicsFixture, public ::testing::WithParamInterface<TSetupCase> {};

TEST_P(TDisplaySetupTest, FollowsTheFallbackChain) {
    const TSetupCase& c = GetParam();
    // The marker has to exist before Start and SetDisplay, so that the low-memory setting can be
    // taken from it.
    if (c.marker) {
        std::ofstream(mFolder / "display.xml") << c.marker;
    }
    Start(c.faults, c.desktopWidth, c.desktopHeight, c.desktopBits);
    mHost->active = c.active;
    mHost->foreground = c.foreground;
    mHost->backend->SetWindowSize(c.width, c.height);
    Platform().SetDisplay(c.width, c.height, c.fullScreen, true, c.quiet, false);
    EXPECT_EQ(Platform().IsDeviceReady(), c.expectReady);
    if (c.expectReady) {
        EXPECT_EQ(Platform().IsFullScreen(), c.expectFullScreen);
    }
    for (const std::string& line : c.logs) EXPECT_TRUE(mLog.Has(line)) << line << "\n" << mLog.Text();
    std::vector<std::string> boxes;
    // The incompatibility box shows only before the first display of the process: whether
    // it comes depends on the tests run before in the same process.
    for (const auto& box : os::TakeAnsweredMessageBoxes())
        if (box.text != kSorry) boxes.push_back(box.text);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(mHost->exits, c.exits);
    EXPECT_EQ(mHost->quits, c.quits);
}

// A window of 640 by 480 fits a 1280 by 1024 desktop, while one of 800 by 600 on a desktop of that
// size is forced to full screen, and so is a window on an 8-bit desktop. Full screen at 123 by 77
// cannot be made and falls back to a window. When both ways fail in the foreground, the host is
// told to quit; in the background the display is marked broken, with no box and no quit. A 4-bit
// desktop exits with -1.
const TSetupCase kSetupCases[] = {
    {"WindowFits", {}, 1280, 1024, 32, true, true, nullptr, 640, 480, false, false, true, false, {}, {}, {}, 0},
    {"PalettisedDesktopForcesFullScreenQuietly",
     {},
     1280,
     1024,
     8,
     true,
     true,
     nullptr,
     640,
     480,
     false,
     false,
     true,
     true,
     {"SetDisplay Forcing Fullscreen (PALLETTED)"},
     {},
     {},
     0},
    {"WindowNotSmallerThanTheDesktop",
     {},
     800,
     600,
     32,
     true,
     true,
     nullptr,
     800,
     600,
     false,
     false,
     true,
     true,
     {"SetDisplay Forcing Fullscreen (SMALL)", "Created screen at 32 bpp."},
     {},
     {},
     0},
    {"SixteenColourDesktopEndsTheProgram",
     {},
     1280,
     1024,
     4,
     true,
     true,
     nullptr,
     640,
     480,
     true,
     false,
     false,
     false,
     {},
     {"DirectX requires that you have your screen set to 256 color mode or higher for any DirectX application to "
      "run. Please go to your control panel and select 256 color mode or install new video drivers to run this "
      "game. Exiting."},
     {-1},
     0},
    {"WindowThenFullScreenFailEndsWithFallbackFailed",
     NoHardware(),
     1280,
     1024,
     32,
     true,
     true,
     nullptr,
     640,
     480,
     false,
     false,
     false,
     false,
     {"TDXContext::Create failed! Could not find a hardware renderer.", "ERROR FALLBACK FAILED"},
     {"Failed to initialize windowed mode. Trying full screen.",
      "Failed to initialize window. Please try running the game again. If that doesn't help, try changing the "
      "screen resolution and color depth. If that fails, then your video card does not support this game."},
     {},
     1},
    {"QuietFullScreenFailureFallsBackToAWindow",
     {},
     1280,
     1024,
     32,
     true,
     true,
     nullptr,
     123,
     77,
     true,
     true,
     true,
     false,
     {"Failed to create screen at 32 bpp.", "Failed to create a DirectDraw device after trying all GUIDs"},
     {},
     {},
     0},
    {"FailureInTheBackgroundMarksTheDisplayBroken",
     NoHardware(),
     1280,
     1024,
     32,
     false,
     false,
     nullptr,
     640,
     480,
     false,
     false,
     false,
     false,
     {"SetDisplay marking DirectX Broken: INACTIVE, BACKGROUND"},
     {},
     {},
     0},
    {"SmallTextureLimitFails",
     SmallTextures(),
     1280,
     1024,
     32,
     false,
     false,
     nullptr,
     640,
     480,
     false,
     false,
     false,
     false,
     {"TDXContext::Create - context does not support 1024x1024 textures! Failing!"},
     {},
     {},
     0},
    {"LowMemoryMarkerMeansFullScreenAtSixteenBits",
     {},
     1280,
     1024,
     32,
     true,
     true,
     "<Settings LowMemoryVideo=\"1\"/>",
     640,
     480,
     false,
     false,
     true,
     true,
     {"Low memory video card setting enabled!", "Created screen at 16 bpp."},
     {},
     {},
     0},
    {"MarkerWithZeroKeepsTheWindowButLogs",
     {},
     1280,
     1024,
     32,
     true,
     true,
     "<Settings LowMemoryVideo=\"0\"/>",
     640,
     480,
     false,
     false,
     true,
     false,
     {"Low memory video card setting enabled!"},
     {},
     {},
     0},
    {"NoVideoMemoryForTheWindowSwitchesToFullScreen",
     NoVideoMemory(),
     1280,
     1024,
     32,
     true,
     true,
     nullptr,
     640,
     480,
     false,
     false,
     false,
     false,
     {"OutOfVideoMemory triggered!", "ERROR FALLBACK FAILED"},
     {"Cannot run in a window: Insufficient video memory. Switching to full screen.",
      "Your video card doesn't have enough memory in the current mode. Changing to another mode. This setting will "
      "be saved so you won't see this box again. This will take less than a minute. Press OK to continue.",
      "Failed to initialize window. Please try running the game again. If that doesn't help, try changing the "
      "screen resolution and color depth. If that fails, then your video card does not support this game."},
     {},
     1},
};

// GoogleTest wants the names made from parameters to be unique and to hold only letters, digits
// and underscores; the name of a new row has to keep to this.
INSTANTIATE_TEST_SUITE_P(Cases, TDisplaySetupTest, ::testing::ValuesIn(kSetupCases), TCaseName());

// Inside a host the display itself stays a window; full screen takes it out of the host's.
TEST_F(TGraphicsFixture, FullScreenLeavesTheHostsWindowAndAWindowGoesBackIntoIt) {
    os::SetWindowBackend(std::make_unique<os::TScriptedBackend>());
    // The window layer owns the backend and this raw pointer only borrows it, so it is good until
    // SetWindowBackend(nullptr) at the end of the test.
    auto* backend = static_cast<os::TScriptedBackend*>(os::GetWindowBackend());
    // Stands for the window of another program, 640 by 480, in which ours begins as a smaller
    // child of 320 by 240. The difference lets the last checks tell whether ours was resized.
    const os::TWindowHandle host = backend->AddForeignWindow(640, 480);
    os::TWindowCreateInfo info;
    info.parent = host;
    info.style = os::kStyleChild | os::kStyleVisible;
    info.width = 320;
    info.height = 240;
    const os::TWindowHandle window = os::CreateWindow(info);
    Start();
    mHost->mainWindow = window;
    mHost->externalParent = host;
    mHost->backend->SetWindowSize(640, 480);

    Platform().SetDisplay(640, 480, true, false, true, false);
    // The parent is checked twice, in the window layer's answer and in the backend's window, since
    // the two could fall out of step.
    EXPECT_EQ(os::GetParent(window), nullptr);
    EXPECT_EQ(backend->HostWindow(window)->parent, nullptr);

    Platform().SetDisplay(640, 480, false, false, true, false);
    EXPECT_EQ(os::GetParent(window), host);
    EXPECT_EQ(backend->HostWindow(window)->parent, host);
    os::TRect rect;
    ASSERT_TRUE(os::GetClientRect(window, rect));
    EXPECT_EQ(rect.right, 640) << "sized to the host's window";
    EXPECT_EQ(rect.bottom, 480);
    EXPECT_TRUE(mHost->exits.empty());
    os::SetWindowBackend(nullptr);
}

using TDeviceLossTest = TGraphicsFixture;

// Draws empty frames. Their number matters to the device-loss tests, because a restore looks at a
// count of working frames, as the log line "Working count too small (1)" shows.
void Frames(TRenderer& r, int count) {
    for (int i = 0; i < count; ++i) {
        r.BeginDraw(true);
        r.EndDraw(true);
    }
}

TEST_F(TDeviceLossTest, SameModeAgainDoesNothing) {
    Open(64, 48);
    // Open has already made this mode, so neither repeat may count as a change.
    const int changes = mHost->displayChanges;
    Platform().SetDisplay(64, 48, false, false, false, false);
    Platform().SetDisplay(64, 48, false, false, false, false);
    EXPECT_EQ(mHost->displayChanges, changes);
}

TEST_F(TDeviceLossTest, LostSurfacesAreRepairedInPlaceOrRecreatedByFrameCount) {
    // After five frames the surfaces are restored and the device stays the same; after one frame
    // the display is made anew with another device. The limit lies somewhere between, and these
    // two rows do not pin it down.
    struct TCase {
        int framesBefore;
        const char* log;
        bool recreated;
    } cases[] = {
        {5, "TRenderer::BeginDraw: DDERR_SURFACELOST on BeginScene", false},
        {1, "TPlatformData::Restore: Working count too small (1). Calling SetDisplay()", true},
    };
    for (const TCase& c : cases) {
        TRenderer& r = Open(64, 48);
        Frames(r, c.framesBefore);
        const auto device = Platform().GetDevice();
        mHost->system->LoseAllSurfaces();
        EXPECT_TRUE(r.BeginDraw(true)) << c.framesBefore;
        r.EndDraw(true);
        EXPECT_TRUE(mLog.Has(c.log)) << c.log;
        EXPECT_EQ(Platform().GetDevice() != device, c.recreated) << c.framesBefore;
        EXPECT_TRUE(Platform().IsDeviceReady());
    }
}

TEST_F(TDeviceLossTest, AnotherProgramOwningTheScreenCostsOneWait) {
    TRenderer& r = Start();
    Platform().SetDisplay(640, 480, true, true, true, false);
    ASSERT_TRUE(Platform().IsDeviceReady());
    Frames(r, 4);
    mHost->system->SetExclusiveModeTaken(true);
    mHost->sleeps.clear();
    EXPECT_FALSE(r.BeginDraw(true));
    r.EndDraw(true);
    // The braces make a list with the single element 500, not a list of 500 entries: the refused
    // frame paused once.
    EXPECT_EQ(mHost->sleeps, std::vector<uint32_t>{500});
    // Given back, the next restore brings the display back.
    mHost->system->SetExclusiveModeTaken(false);
    Platform().Restore();
    EXPECT_TRUE(Platform().IsDeviceReady());
    EXPECT_TRUE(r.BeginDraw(true));
    r.EndDraw(true);
}

TEST_F(TDeviceLossTest, TheBackgroundRefusesFramesAfterAPause) {
    TRenderer& r = Open(32, 32);
    // The host reports the program as inactive while the device itself is untouched: the frame is
    // still refused, after one pause of 200.
    mHost->active = false;
    EXPECT_FALSE(r.BeginDraw(true));
    r.EndDraw(true);
    EXPECT_EQ(mHost->sleeps, std::vector<uint32_t>{200});
}

TEST_F(TDeviceLossTest, OutOfVideoMemorySwitchesOnceAndIsRememberedByTheMarker) {
    TRenderer& r = Open(640, 480);
    Platform().OutOfVideoMemory();
    Platform().OutOfVideoMemory();
    const std::string log = mLog.Text();
    // The second call has to be ignored: the first and last place of the text in the log agree
    // unless it was written more than once.
    EXPECT_EQ(log.find("OutOfVideoMemory triggered!"), log.rfind("OutOfVideoMemory triggered!"));
    // The old display is gone and nothing replaces it until Restore, which finds no DirectDraw
    // object and runs SetDisplay, now in 16-bit full screen.
    EXPECT_FALSE(r.BeginDraw(true));
    Platform().Restore();
    EXPECT_TRUE(mLog.Has("TPlatformData::Restore: mDirectDraw NULL. Calling SetDisplay()"));
    EXPECT_TRUE(mLog.Has("Created screen at 16 bpp."));
    EXPECT_TRUE(Platform().IsFullScreen());
    const auto boxes = os::TakeAnsweredMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Reconfiguring");
    std::ifstream marker(mFolder / "display.xml");
    // The extra parentheses keep this from being read as a function declaration.
    std::string text((std::istreambuf_iterator<char>(marker)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("LowMemoryVideo=\"1\""), std::string::npos) << text;
    // The next run reads it.
    Start();
    // The setting is known right after Start, before this test asks for a display.
    EXPECT_TRUE(Platform().IsLowMemoryVideo());
}

// A new display is shown once at once only when there is something to show: the asset
// manager holds an asset and the window manager draws.
TEST_F(TGraphicsFixture, ANewDisplayIsPresentedOnceOnlyWhileThereIsSomethingToShow) {
    // Only the row with an asset, a window manager and drawing not suspended presents; each other
    // row takes away one of the three.
    struct TCase {
        const char* name;
        bool asset, windowManager, suspended, presents;
    } cases[] = {
        {"NoAssets", false, true, false, false},
        {"AnAssetAndAWindowManager", true, true, false, true},
        {"NoWindowManager", true, false, false, false},
        {"DrawingSuspended", true, true, true, false},
    };
    for (const TCase& c : cases) {
        TAssetManager assets;
        SetAssetManager(&assets);
        // Kept until the end of the round, so the asset cannot disappear before SetDisplay looks
        // for one.
        auto held = std::make_shared<TAsset>();
        if (c.asset) assets.RegisterAsset("held", held);
        Start();
        mHost->windowManager = c.windowManager;
        mHost->drawingSuspended = c.suspended;
        mHost->backend->SetWindowSize(64, 48);
        const uint32_t before = mHost->backend->GetPresentCount();
        Platform().SetDisplay(64, 48, false, false, true, false);
        EXPECT_TRUE(Platform().IsDeviceReady()) << c.name;
        EXPECT_EQ(mHost->backend->GetPresentCount() - before, c.presents ? 1u : 0u) << c.name;
        // The renderer goes first, then the global pointer, and only then does the manager leave
        // scope at the end of the round. In another order the renderer or the pointer could
        // outlast the manager.
        TRenderer::Destroy();
        SetAssetManager(nullptr);
    }
}

// In a host's window: our window is a child of the host's, which must stay; the display
// scales to it; a display that cannot be made is tried again at most once a second.
class TEmbeddedDisplayTest : public TGraphicsFixture {
public:
    void SetUp() override {
        TGraphicsFixture::SetUp();
        os::SetWindowBackend(std::make_unique<os::TScriptedBackend>());
        os::TWindowCreateInfo info;
        info.width = 1000;
        info.height = 750;
        mParent = os::CreateWindow(info);
        info.parent = mParent;
        info.style = os::kStyleChild | os::kStyleVisible;
        mWindow = os::CreateWindow(info);
    }
    void TearDown() override {
        // The fixture shuts down first, while the windows and the backend it may still use exist.
        TGraphicsFixture::TearDown();
        os::SetWindowBackend(nullptr);
    }
    // The default scale of 1.25 turns an 800 by 600 display into 1000 by 750, the size of the
    // parent window. Start leaves a host with no exits on record, which the loop over several
    // cases relies on, so the host's fields are filled in after it.
    TRenderer& StartEmbedded(const TDisplayFaults& faults = {}, int32_t desktopBits = 32, float scale = 1.25f) {
        TRenderer& r = Start(faults, 1280, 1024, desktopBits);
        mHost->embedded = true;
        mHost->mainWindow = mWindow;
        mHost->externalParent = mParent;
        mHost->embeddedScale = scale;
        return r;
    }
    std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const auto& box : os::TakeAnsweredMessageBoxes()) texts.push_back(box.text);
        return texts;
    }
    // Counts how often a text occurs in the whole log, so a test can tell a second attempt from
    // the line left by an earlier one.
    int Count(const std::string& line) {
        const std::string text = mLog.Text();
        int n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    }

    os::TWindowHandle mParent = nullptr;
    os::TWindowHandle mWindow = nullptr;
};

TEST_F(TEmbeddedDisplayTest, TheBackBufferIsScaledToTheHostsWindow) {
    StartEmbedded();
    mHost->backend->SetWindowSize(1000, 750);
    Platform().SetDisplay(800, 600, false, true, true, false);
    ASSERT_TRUE(Platform().IsDeviceReady());
    TSurfaceDesc desc;
    Platform().GetBackBuffer()->GetSurfaceDesc(desc);
    EXPECT_EQ(desc.mWidth, 1000);
    EXPECT_EQ(desc.mHeight, 750);
    int32_t width = 0, height = 0;
    // Starts true so that the false expected below must have been written by the call.
    bool fullScreen = true;
    Platform().GetDisplaySize(width, height, fullScreen);
    EXPECT_EQ(width, 800) << "drawing still works in the display's own pixels";
    EXPECT_FALSE(fullScreen);
    os::TRect rect;
    os::GetClientRect(mWindow, rect);
    EXPECT_EQ(rect.right, 1000) << "our window fills the host's";
    EXPECT_EQ(os::GetWindowStyle(mWindow), os::kStyleChild | os::kStyleVisible);
    EXPECT_TRUE(mHost->exits.empty());
}

TEST_F(TEmbeddedDisplayTest, ADisplayTheHostCannotShowEndsTheProgramWithABox) {
    // At scale 1.6 the 800 by 600 display becomes 1280 by 960, as wide as the 1280 by 1024
    // desktop, and is refused. A lost parent is only logged, while the other two rows show a box.
    struct TCase {
        const char* name;
        int32_t desktopBits;
        float scale;
        bool parentGone;
        const char* box;  // or the log line when no box comes
    } cases[] = {
        {"ParentGone", 32, 1.0f, true, "Error: mExternalWindowParent is lost, exiting!"},
        {"PalettisedDesktop", 8, 1.0f, false,
         "You cannot run this application when your video mode is 8 bits or less. Change your display settings "
         "and run again."},
        {"TooLargeOnceScaled", 32, 1.6f, false,
         "You cannot run this application at your current screen resolution. Change your display settings and "
         "run again."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartEmbedded({}, c.desktopBits, c.scale);
        // A handle number that belongs to no window created here, so the parent counts as lost.
        if (c.parentGone) mHost->externalParent = os::WindowHandleFromNumber(0x7FFF0);
        Platform().SetDisplay(800, 600, false, true, true, false);
        EXPECT_FALSE(Platform().IsDeviceReady());
        // The host records the exit code instead of ending the process, so the test can go on and
        // ask for a display again.
        EXPECT_EQ(mHost->exits, std::vector<int32_t>{-1});
        const std::vector<std::string> boxes = Boxes();
        if (c.parentGone) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_TRUE(mLog.Has(c.box));
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        }
        // Whatever asks for a display afterwards ends the program as well.
        Platform().SetDisplay(640, 480, false, true, true, false);
        EXPECT_EQ(mHost->exits.size(), 2u);
    }
}

TEST_F(TEmbeddedDisplayTest, AFailedDisplayIsTriedAgainAtMostOnceASecond) {
    // The clock moves only through Advance. The attempt at 5000 fails, the call at 5999 is turned
    // away, and the one at 6000 tries again, so a call turned away does not start the wait over.
    FakeAppTime time(5000);
    TDisplayFaults faults;
    faults.mMaxTextureSize = 512;  // every attempt fails
    StartEmbedded(faults);
    const std::string attempt = "context does not support 1024x1024 textures";
    Platform().SetDisplay(800, 600, false, true, true, false);
    EXPECT_EQ(Count(attempt), 1);
    time.Advance(999);
    Platform().SetDisplay(800, 600, false, true, true, false);
    EXPECT_EQ(Count(attempt), 1) << "within the second: no attempt";
    time.Advance(1);
    Platform().SetDisplay(800, 600, false, true, true, false);
    EXPECT_EQ(Count(attempt), 2);
    EXPECT_TRUE(mHost->exits.empty()) << "in a host's window a failure is no reason to end";
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace graphicstest
