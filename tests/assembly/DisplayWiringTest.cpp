// The application and the display layer assembled: frames reach the window, the software
// cursor follows the pointer from the window procedure and from the cursor thread, the pump
// repairs a lost device, and the display goes before the application does.

#include "AssemblyTestSupport.h"

#include <chrono>
#include <thread>

#include "assembly/CursorImage.h"
#include "graphics/DeviceTexture.h"
#include "os/display/PngFile.h"
#include "os/window/ScriptedBackend.h"
#include "os/window/WindowHost.h"

namespace assemblytest {
namespace {

constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlack = 0xFF000000u;

os::TWindowHandle MainWindow(TApplication& application) { return application.GetData()->GetMainWindow(); }

// --- frames and tear-down ---

struct TFrameSeen {
    bool displayStands = false;
    bool fullScreen = true;
    uint32_t presents = 0;
    uint32_t centre = 0;
};
TFrameSeen gFrameSeen;

void DrawThreeFrames(TApplication& application, const char*) {
    application.SetDisplayMode(800, 600, false);
    gFrameSeen.displayStands = Platform().IsDeviceReady();
    gFrameSeen.fullScreen = application.IsFullScreen();
    const uint32_t before = gBackend.load()->GetPresentCount();
    for (int i = 0; i < 3; ++i) DrawFilledFrame(1, 0, 1);
    gFrameSeen.presents = gBackend.load()->GetPresentCount() - before;
    gFrameSeen.centre = FramePixel(400, 300);
}

TEST_F(TAssemblyTest, FramesReachTheWindowAndTheDisplayGoesWhileTheApplicationStands) {
    gFrameSeen = TFrameSeen();
    ASSERT_EQ(Run(&DrawThreeFrames), 0);
    EXPECT_TRUE(gFrameSeen.displayStands);
    EXPECT_FALSE(gFrameSeen.fullScreen);
    EXPECT_EQ(gFrameSeen.presents, 3u);
    EXPECT_EQ(gFrameSeen.centre, kMagenta);
    // The renderer goes first, then the last of the display, with the application and its
    // window still there: the display layer reads the window while it takes itself down.
    EXPECT_TRUE(gRendererGoneAtEnd);
    EXPECT_TRUE(gApplicationStoodAtEnd);
    EXPECT_TRUE(gWindowStoodAtEnd);
    EXPECT_EQ(TRenderer::Peek(), nullptr);
    EXPECT_EQ(GetDisplayHost(), nullptr);
}

// --- the software cursor from mouse messages ---

struct TCursorSeen {
    os::TPoint position{-1, -1};
    int cursorPixels = -1;
    int strayPixels = -1;
    // After a move without a frame: the idle pass shows the cursor where it went.
    int movedPixels = -1;
    int leftBehind = -1;
};
TCursorSeen gCursorSeen;

void MoveThePointerAndDraw(TApplication& application, const char*) {
    application.SetDisplayMode(800, 600, false);
    os::HostMouseMove(MainWindow(application), 100, 100);
    PumpUntilIdle(application);
    gCursorSeen.position = Platform().GetMousePosition();
    DrawFilledFrame(0, 0, 1);
    // The built-in arrow has its hotspot at (2, 2).
    gCursorSeen.cursorPixels = CountOtherThan(TRect(98, 98, 140, 140), kBlue);
    gCursorSeen.strayPixels =
        CountOtherThan(TRect(0, 0, 800, 98), kBlue) + CountOtherThan(TRect(0, 140, 800, 600), kBlue);
    os::HostMouseMove(MainWindow(application), 300, 200);
    PumpUntilIdle(application);
    gCursorSeen.movedPixels = CountOtherThan(TRect(298, 198, 340, 240), kBlue);
    gCursorSeen.leftBehind = CountOtherThan(TRect(0, 0, 800, 198), kBlue);
}

TEST_F(TAssemblyTest, TheArrowIsDrawnWhereThePointerIsInFramesAndBetweenThem) {
    gCursorSeen = TCursorSeen();
    ASSERT_EQ(Run(&MoveThePointerAndDraw), 0);
    EXPECT_EQ(gCursorSeen.position.x, 100);
    EXPECT_EQ(gCursorSeen.position.y, 100);
    EXPECT_GT(gCursorSeen.cursorPixels, 20);
    EXPECT_EQ(gCursorSeen.strayPixels, 0);
    EXPECT_EQ(gCursorSeen.movedPixels, gCursorSeen.cursorPixels);
    EXPECT_EQ(gCursorSeen.leftBehind, 0);
}

// --- the cursor thread ---

struct TThreadSeen {
    bool moved = false;
    int leftBehind = -1;
};
TThreadSeen gThreadSeen;

void LetTheCursorThreadMoveIt(TApplication& application, const char*) {
    application.SetDisplayMode(800, 600, false);
    os::HostMouseMove(MainWindow(application), 100, 100);
    PumpUntilIdle(application);
    DrawFilledFrame(0, 1, 0);
    // The pointer moves on, its message taken away unseen, and no frame is drawn: only the
    // cursor thread can redraw it, and only the pump's idle pass shows what it drew.
    os::HostMouseMove(MainWindow(application), 300, 200);
    os::TMsg move;
    while (os::PeekMessage(move, nullptr, os::kMsgMouseMove, os::kMsgMouseMove, os::kPeekRemove)) {}
    for (int i = 0; i < 600 && !gThreadSeen.moved; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        PumpUntilIdle(application);
        gThreadSeen.moved = CountOtherThan(TRect(298, 198, 340, 240), kGreen) > 20;
    }
    gThreadSeen.leftBehind = CountOtherThan(TRect(0, 0, 800, 198), kGreen);
}

TEST_F(TAssemblyTest, TheCursorThreadRedrawsThePointerBetweenFramesAndLeavesNothingBehind) {
    gThreadSeen = TThreadSeen();
    AddWindowManager();
    ASSERT_EQ(Run(&LetTheCursorThreadMoveIt), 0);
    EXPECT_TRUE(gThreadSeen.moved);
    EXPECT_EQ(gThreadSeen.leftBehind, 0);
}

// --- device loss ---

struct TLossSeen {
    bool readyWhileTaken = true;
    int eventWhileRepairing = 0;
    bool readyAfterPump = false;
    uint32_t frameAfter = 0;
};
TLossSeen gLossSeen;

void LoseTheScreenAndPump(TApplication& application, const char*) {
    application.SetDisplayMode(800, 600, false);
    for (int i = 0; i < 4; ++i) DrawFilledFrame(1, 0, 1);
    // Another program takes the screen: the frame fails and the device is given up.
    System().SetExclusiveModeTaken(true);
    DrawFilledFrame(0, 0, 1);
    gLossSeen.readyWhileTaken = Platform().IsDeviceReady();
    System().SetExclusiveModeTaken(false);
    TEvent event;
    application.GetEvent(event);
    gLossSeen.eventWhileRepairing = event.type;
    gLossSeen.readyAfterPump = Platform().IsDeviceReady();
    DrawFilledFrame(0, 0, 1);
    gLossSeen.frameAfter = FramePixel(400, 300);
}

TEST_F(TAssemblyTest, ThePumpRestoresALostDeviceAndFramesFollow) {
    gLossSeen = TLossSeen();
    ASSERT_EQ(Run(&LoseTheScreenAndPump), 0);
    EXPECT_FALSE(gLossSeen.readyWhileTaken);
    EXPECT_EQ(gLossSeen.eventWhileRepairing, kEventNone);
    EXPECT_TRUE(gLossSeen.readyAfterPump);
    EXPECT_EQ(gLossSeen.frameAfter, kBlue);
}

// --- the frame-rate panel ---

struct TPanelSeen {
    bool panelBlack = false;  // the panel's own black shows beside the text
    bool textRed = false;     // and the overlay's red text is written on it
    uint32_t centre = 0;
};
TPanelSeen gPanelSeen;

void PressAltF1AndDraw(TApplication& application, const char*) {
    application.SetDisplayMode(800, 600, false);
    os::PostMessage(MainWindow(application), os::kMsgSysKeyDown, os::kKeyF1, os::kKeyBitAltContext);
    PumpUntilIdle(application);
    DrawFilledFrame(0, 0, 1);
    const TShownFrame frame = LastFrame();
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 200; ++x) {
            uint32_t pixel = frame.At(x, y);
            gPanelSeen.panelBlack = gPanelSeen.panelBlack || pixel == kBlack;
            gPanelSeen.textRed = gPanelSeen.textRed || pixel == 0xFFFF0000u;
        }
    }
    gPanelSeen.centre = frame.At(400, 300);
}

TEST_F(TAssemblyTest, AltF1ThroughThePumpShowsTheFrameRatePanel) {
    gPanelSeen = TPanelSeen();
    ASSERT_EQ(Run(&PressAltF1AndDraw), 0);
    EXPECT_TRUE(gPanelSeen.panelBlack);
    EXPECT_TRUE(gPanelSeen.textRed);
    EXPECT_EQ(gPanelSeen.centre, kBlue);
}

// --- Alt+Enter ---

struct TToggleSeen {
    int toFullScreen = -1, toWindow = -1;  // the toggle events' parameters
    bool backendFullScreen = false, backendWindowedAgain = true;
    uint32_t fullScreenFrame = 0;
};
TToggleSeen gToggleSeen;

// The key waits in the queue while the display is not ready yet (on a loaded machine that may
// take many passes), so the pump is driven until the toggle comes or a generous time is up.
int PressAltEnter(TApplication& application) {
    os::PostMessage(MainWindow(application), os::kMsgSysKeyDown, os::kKeyReturn, os::kKeyBitAltContext);
    TEvent event;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        application.GetEvent(event);
        if (event.type == kEventFullScreenToggled) return event.param;
    }
    return -1;
}

void ToggleFullScreenTwice(TApplication& application, const char*) {
    application.SetDisplayMode(800, 600, false);
    gToggleSeen.toFullScreen = PressAltEnter(application);
    gToggleSeen.backendFullScreen = gBackend.load()->IsFullScreen();
    DrawFilledFrame(1, 0, 1);
    gToggleSeen.fullScreenFrame = FramePixel(400, 300);
    gToggleSeen.toWindow = PressAltEnter(application);
    gToggleSeen.backendWindowedAgain = !gBackend.load()->IsFullScreen();
}

TEST_F(TAssemblyTest, AltEnterSwitchesTheDisplayBetweenWindowAndFullScreen) {
    gToggleSeen = TToggleSeen();
    ASSERT_EQ(Run(&ToggleFullScreenTwice), 0);
    EXPECT_EQ(gToggleSeen.toFullScreen, 1);
    EXPECT_TRUE(gToggleSeen.backendFullScreen);
    EXPECT_EQ(gToggleSeen.fullScreenFrame, kMagenta);
    EXPECT_EQ(gToggleSeen.toWindow, 0);
    EXPECT_TRUE(gToggleSeen.backendWindowedAgain);
}

// --- full screen over a desktop larger than the picture ---

struct TFullScreenCase {
    int32_t desktopWidth, desktopHeight;
    os::TPoint client;  // where the pointer is on the full-screen window
    os::TPoint frame;   // the picture's pixel there
};
struct TFullScreenSeen {
    bool fullScreen = false;
    os::TRect covered, windowed;
    os::TPoint pointer{-9, -9};
    bool moveReached = false;
};
TFullScreenCase gFullScreenCase;
TFullScreenSeen gFullScreenSeen;

void StartFullScreenAndPoint(TApplication& application, const char*) {
    application.SetDisplayMode(800, 600, true);
    gFullScreenSeen.fullScreen = application.IsFullScreen();
    const os::TWindowHandle window = MainWindow(application);
    os::GetWindowRect(window, gFullScreenSeen.covered);
    DrawFilledFrame(0, 0, 1);
    os::HostMouseMove(window, gFullScreenCase.client.x, gFullScreenCase.client.y);
    TEvent event;
    for (int i = 0; i < 100 && event.type != kEventIdle; ++i) {
        application.GetEvent(event);
        if (event.type == kEventMouseMove) {
            gFullScreenSeen.moveReached = true;
            gFullScreenSeen.pointer = {event.x, event.y};
        }
    }
    application.SetFullScreen(false);
    os::GetWindowRect(window, gFullScreenSeen.windowed);
}

// A first start in full screen covers the whole desktop with the picture, scaled and centred,
// and the pointer on the desktop is on the picture's pixel under it; going back to a window
// gives an 800 x 600 window in the middle of the desktop.
TEST_F(TAssemblyTest, FullScreenCoversTheDesktopAndTheMouseLandsOnThePicture) {
    const TFullScreenCase cases[] = {
        {1024, 768, {287, 579}, {224, 452}},
        {1024, 768, {1023, 0}, {799, 0}},
        {1280, 1024, {640, 32}, {400, 0}},
        {1280, 1024, {1279, 991}, {799, 599}},
    };
    for (const TFullScreenCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.desktopWidth) + "x" + std::to_string(c.desktopHeight));
        auto host = std::make_unique<os::TScriptedBackend>();
        host->mDesktopWidth = c.desktopWidth;
        host->mDesktopHeight = c.desktopHeight;
        os::SetWindowBackend(std::move(host));
        InstallEngineSubsystems([&c](os::TWindowHandle) {
            auto backend = std::make_shared<TRecordingBackend>(c.desktopWidth, c.desktopHeight);
            gBackend = backend.get();
            return backend;
        });
        gFullScreenCase = c;
        gFullScreenSeen = TFullScreenSeen();
        ASSERT_EQ(Run(&StartFullScreenAndPoint), 0);
        os::SetWindowBackend(nullptr);
        EXPECT_TRUE(gFullScreenSeen.fullScreen);
        EXPECT_EQ(gFullScreenSeen.covered.left, 0);
        EXPECT_EQ(gFullScreenSeen.covered.top, 0);
        EXPECT_EQ(gFullScreenSeen.covered.right, c.desktopWidth);
        EXPECT_EQ(gFullScreenSeen.covered.bottom, c.desktopHeight);
        EXPECT_TRUE(gFullScreenSeen.moveReached);
        EXPECT_EQ(gFullScreenSeen.pointer.x, c.frame.x);
        EXPECT_EQ(gFullScreenSeen.pointer.y, c.frame.y);
        EXPECT_EQ(gFullScreenSeen.windowed.left, (c.desktopWidth - 800) / 2);
        EXPECT_EQ(gFullScreenSeen.windowed.top, (c.desktopHeight - 600) / 2);
        EXPECT_EQ(gFullScreenSeen.windowed.right - gFullScreenSeen.windowed.left, 800);
        EXPECT_EQ(gFullScreenSeen.windowed.bottom - gFullScreenSeen.windowed.top, 600);
    }
}

// --- placement ---

os::TRect gWindowSeen;

void OpenAWindow(TApplication& application, const char*) {
    application.SetDisplayMode(800, 600, false);
    os::GetWindowRect(application.GetData()->GetMainWindow(), gWindowSeen);
}

// The first monitor lies left of the one that holds the new window at (0, 0): the window is
// centred on the one it is on.
TEST_F(TAssemblyTest, AWindowIsCentredOnTheMonitorThatHoldsIt) {
    auto backend = std::make_unique<os::TScriptedBackend>();
    backend->mDesktopWidth = 3200;
    backend->mMonitors = {{-1280, 0, 0, 1024}, {0, 0, 1920, 1080}};
    os::SetWindowBackend(std::move(backend));
    gWindowSeen = {};
    ASSERT_EQ(Run(&OpenAWindow), 0);
    os::SetWindowBackend(nullptr);
    EXPECT_EQ(gWindowSeen.left, (1920 - 800) / 2);
    EXPECT_EQ(gWindowSeen.top, (1080 - 600) / 2);
    EXPECT_EQ(gWindowSeen.right - gWindowSeen.left, 800);
}

// --- cursor pictures ---

struct TPictureSeen {
    std::vector<uint32_t> pixels;
    bool missingRefused = false;
    bool damagedRefused = false;
};
TPictureSeen gPictureSeen;

std::vector<uint32_t> ReadSurface(os::display::TSurface& surface, int32_t width, int32_t height) {
    using namespace os::display;
    std::vector<uint32_t> out;
    TSurfaceDesc desc;
    if (Failed(surface.Lock(nullptr, desc, kLockWait | kLockReadOnly))) return out;
    const TFormatCodec codec = TFormatCodec::For(desc.mPixelFormat);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            out.push_back(
                codec.Decode(codec.Load(static_cast<uint8_t*>(desc.mSurface) + y * desc.mPitch + x * codec.mBytes)));
    surface.Unlock(nullptr);
    return out;
}

void LoadPictures(TApplication& application, const char*) {
    application.SetDisplayMode(800, 600, false);
    if (auto texture = LoadCursorImage("picture.png")) gPictureSeen.pixels = ReadSurface(*texture->GetSurface(), 5, 1);
    gPictureSeen.missingRefused = LoadCursorImage("none.png") == nullptr;
    gPictureSeen.damagedRefused = LoadCursorImage("damaged.png") == nullptr;
}

TEST_F(TAssemblyTest, CursorPicturesTurnTransparencyIntoTheKeyAndKeepWhiteVisible) {
    gPictureSeen = TPictureSeen();
    // The program's assets, in place before the file layer lists them at start-up.
    const std::filesystem::path assets = mFolder.Root() / "prog" / "assets";
    std::filesystem::create_directories(assets);
    // Clear, half-clear, opaque white, opaque red, nearly clear red.
    const uint32_t picture[5] = {0x00000000u, 0x80102030u, 0xFFFFFFFFu, 0xFFFF0000u, 0x7FFF0000u};
    ASSERT_TRUE(os::WritePng((assets / "picture.png").string(), picture, 5, 1, 5 * 4));
    PlatformTestFolder::Write(assets / "damaged.png", "\x89PNG\r\n\x1a\nnot really");
    ASSERT_EQ(Run(&LoadPictures), 0);
    // White keeps to the screen's colours one step of blue below the key.
    const std::vector<uint32_t> expected = {0xFFFFFFFFu, 0xFF102030u, 0xFFFFFFFEu, 0xFFFF0000u, 0xFFFFFFFFu};
    EXPECT_EQ(gPictureSeen.pixels, expected);
    EXPECT_TRUE(gPictureSeen.missingRefused);
    EXPECT_TRUE(gPictureSeen.damagedRefused);
}

// --- the program's own backend ---

struct TSdlSeen {
    bool displayStands = false;
    bool framesBegun = false;
};
TSdlSeen gSdlSeen;

void DrawIntoTheSdlWindow(TApplication& application, const char*) {
    application.SetDisplayMode(800, 600, false);
    gSdlSeen.displayStands = Platform().IsDeviceReady();
    gSdlSeen.framesBegun = DrawFilledFrame(1, 0, 1) && DrawFilledFrame(0, 0, 1);
    PumpUntilIdle(application);
}

TEST_F(TAssemblyTest, TheProgramsBackendPresentsIntoTheMainWindow) {
    gSdlSeen = TSdlSeen();
    InstallEngineSubsystems();
    ASSERT_EQ(Run(&DrawIntoTheSdlWindow), 0);
    EXPECT_TRUE(gSdlSeen.displayStands);
    EXPECT_TRUE(gSdlSeen.framesBegun);
}

}  // namespace
}  // namespace assemblytest
