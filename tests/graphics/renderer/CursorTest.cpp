// The software cursor: its save-under restores the screen exactly, from the main thread and
// from the cursor thread, and it keeps off the front surface when it must.

#include "GraphicsTestSupport.h"

#include "os/system/Mutex.h"

#include <fstream>
#include <random>
#include <regex>
#include <thread>

namespace graphicstest {
namespace {

constexpr int32_t kWidth = 64, kHeight = 48;

// A 7 x 9 arrow-ish picture: a black outline filled with orange, one white pixel inside, and
// transparent beside it.
constexpr uint32_t kClear = 0x00FFFFFFu, kOutline = 0xFF000000u, kFill = 0xFFFF8000u, kWhite = 0xFFFFFFFFu;
// In row y the columns 0 to min(y, 6) are drawn, with the outline at column 0 and on the diagonal.
// Rows 7 and 8 are past the diagonal's end, so there only column 0 is outline. The transparent
// colour is white with alpha 0; a drawing that ignored alpha would show white beside the arrow.
std::vector<uint32_t> CursorPixels() {
    std::vector<uint32_t> p(7 * 9, kClear);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x <= std::min(y, 6); ++x) p[y * 7 + x] = (x == 0 || x == y) ? kOutline : kFill;
    p[6 * 7 + 2] = kWhite;
    return p;
}

// Opens a small display with a known pattern and a cursor, and keeps the cursor-free front surface
// in mScreen as the reference for later reads. Tests that need another display mode skip
// OpenWithCursor, and then mScreen stays empty.
class TCursorTest : public TGraphicsFixture {
public:
    // A windowed display showing a pattern, with the cursor set.
    void OpenWithCursor() {
        TRenderer& r = Open(kWidth, kHeight);
        r.PushClipRect(TRect(0, 0, kWidth, kHeight));
        ASSERT_TRUE(r.BeginDraw(true));
        // Cells of 5 by 3 pixels differ in colour from their neighbours, so background put back in
        // the wrong place shows up. The last column runs from 60 to 65 and is cut by the clip
        // rectangle at 64.
        for (int y = 0; y < kHeight; y += 3)
            for (int x = 0; x < kWidth; x += 5) {
                const float colour[4] = {x / float(kWidth), y / float(kHeight), ((x + y) % 7) / 7.0f, 1};
                r.FillRect(TRect(x, y, x + 5, y + 3), colour);
            }
        r.EndDraw(true);
        // Read before the cursor is set; otherwise the reference could contain the cursor itself.
        mScreen = ReadFront();
        auto texture = TSurfaceTexture::CursorFromPixels(CursorPixels(), 7, 9);
        ASSERT_TRUE(texture);
        // The hot spot is (1, 2): with the mouse at (20, 20) the picture covers columns 19 to 25
        // and rows 18 to 26.
        ASSERT_TRUE(Platform().SetMouseCursor(texture, 1, 2));
    }

    // Changes only the position the host reports. Nothing is drawn until a frame or
    // UpdateMouseCursor picks it up.
    void MoveTo(int32_t x, int32_t y) {
        mHost->mouseX = x;
        mHost->mouseY = y;
    }

    // Every pixel away from the cursor at (x, y) is the screen's own.
    void ExpectScreenOutsideCursor(int32_t x, int32_t y, int step) {
        const std::vector<uint32_t> front = ReadFront();
        int bad = 0;
        for (int32_t py = 0; py < kHeight; ++py)
            for (int32_t px = 0; px < kWidth; ++px) {
                const bool underCursor = px >= x - 1 && px < x - 1 + 7 && py >= y - 2 && py < y - 2 + 9;
                // The count goes up only for changed pixels, and just the first three are
                // reported, so a wholly wrong screen does not flood the output.
                if (!underCursor && front[py * kWidth + px] != mScreen[py * kWidth + px] && ++bad <= 3)
                    ADD_FAILURE() << "step " << step << ": pixel (" << px << ", " << py << ") changed";
            }
    }

    std::vector<uint32_t> mScreen;
};

TEST_F(TCursorTest, RandomWalkLeavesTheScreenBitIdentical) {
    OpenWithCursor();
    std::mt19937 random(7);
    int32_t x = 20, y = 20;
    os::TPoint drawnAt{x, y};
    for (int step = 0; step < 300; ++step) {
        // Steps 49, 99 and so on leap anywhere from 5 pixels before the screen to 4 past its far
        // edge. The others move by at most 3 each way, so the old and new cursor rectangles
        // overlap.
        if (step % 50 == 49) {
            x = static_cast<int32_t>(random() % (kWidth + 10)) - 5;
            y = static_cast<int32_t>(random() % (kHeight + 10)) - 5;
        } else {
            x += static_cast<int32_t>(random() % 7) - 3;
            y += static_cast<int32_t>(random() % 7) - 3;
        }
        MoveTo(x, y);
        const os::TPoint at = Platform().UpdateMouseCursor(x, y);
        EXPECT_EQ(at.x, x);
        EXPECT_EQ(at.y, y);
        // Off the desktop's top or left the cursor is left where it was for the next frame.
        if (x >= 0 && y >= 0) drawnAt = at;
        ExpectScreenOutsideCursor(drawnAt.x, drawnAt.y, step);
    }
    // Hiding puts back the last saved background, so the full screen can be compared with no
    // cursor area left out.
    Platform().HideMouseCursor();
    EXPECT_EQ(ReadFront(), mScreen);
}

TEST_F(TCursorTest, CursorThreadAndFramesNeverLeaveTheCursorBehind) {
    OpenWithCursor();
    TRenderer& r = *TRenderer::GetInstance();
    MoveTo(10, 10);
    Platform().UpdateMouseCursor(10, 10);
    std::atomic<bool> quit{false};
    std::thread cursorThread([&] {
        while (!quit) {
            // The pair (-1, -1) stands for a poll without a position of its own. An answer of -1
            // makes the thread wait 5 ms rather than 1 before the next poll.
            const os::TPoint p = Platform().UpdateMouseCursor(-1, -1);
            std::this_thread::sleep_for(std::chrono::milliseconds(p.x == -1 ? 5 : 1));
        }
    });
    std::mt19937 random(11);
    for (int frame = 0; frame < 40; ++frame) {
        MoveTo(static_cast<int32_t>(random() % kWidth), static_cast<int32_t>(random() % kHeight));
        ASSERT_TRUE(r.BeginDraw(true));
        r.EndDraw(true);
        mHost->system->PresentPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // The thread has to be gone before the cursor is hidden, as a late poll could draw it again.
    quit = true;
    cursorThread.join();
    Platform().HideMouseCursor();
    // The frames draw nothing new, so both surfaces must still hold the pattern, with no trace of
    // the cursor in either.
    EXPECT_EQ(ReadFront(), ReadBack());
    EXPECT_EQ(ReadFront(), mScreen);
}

TEST_F(TCursorTest, TheThreadDrawsOnceWithinSixteenMilliseconds) {
    OpenWithCursor();
    MoveTo(10, 10);
    Platform().UpdateMouseCursor(10, 10);
    MoveTo(30, 30);
    Platform().UpdateMouseCursor(-1, -1);
    // Right after a draw the thread's next poll is skipped: the cursor stays where it was.
    EXPECT_EQ(Platform().GetMousePosition().x, 10);
    ExpectScreenOutsideCursor(10, 10, 0);
}

TEST_F(TCursorTest, TheThreadSkipsWhileTheMutexIsHeld) {
    OpenWithCursor();
    const std::string name = Platform().GetContext().GetCursorMutexName();
    EXPECT_TRUE(std::regex_match(name, std::regex("TDXContextMouseMutex:[0-9a-f]+:[0-9a-f]+:[0-9a-f]+:[0-9a-f]+")))
        << name;
    MoveTo(10, 10);
    Platform().UpdateMouseCursor(10, 10);
    // Longer than the 16 ms interval between draws, so the held mutex is the reason left for the
    // poll to skip.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    MoveTo(30, 30);
    auto mutex = os::OpenNamedMutex(name);
    ASSERT_TRUE(mutex->Lock());
    // The poll runs on a second thread because this one owns the mutex. It is joined before
    // Unlock, so a poll that waited for the mutex would hang here instead of skipping.
    std::thread([&] { Platform().UpdateMouseCursor(-1, -1); }).join();
    mutex->Unlock();
    ExpectScreenOutsideCursor(10, 10, 0);
}

TEST_F(TCursorTest, APendingFullScreenFlipKeepsTheThreadOffTheFrontSurface) {
    TRenderer& r = Start();
    Platform().SetDisplay(640, 480, true, true, true, false);
    ASSERT_TRUE(Platform().IsDeviceReady());
    r.BeginDraw(true);
    r.EndDraw(true);
    auto texture = TSurfaceTexture::CursorFromPixels(CursorPixels(), 7, 9);
    ASSERT_TRUE(Platform().SetMouseCursor(texture, 0, 0));
    const std::vector<uint32_t> before = ReadFront();
    mHost->system->SetFlipPending(true);
    MoveTo(100, 100);
    Platform().UpdateMouseCursor(100, 100);
    std::thread([&] { Platform().UpdateMouseCursor(-1, -1); }).join();
    EXPECT_EQ(ReadFront(), before);
    mHost->system->SetFlipPending(false);
}

// Every back buffer the display set-up can make: the cursor's transparent pixels show the
// screen through, its colours land as they are (white nearly so), from a frame and from the
// cursor thread alike.
struct TFormatCase {
    const char* name;
    int32_t desktopBits;
    bool fullScreen;
    const char* marker;  // common:display.xml
    // The depth the back buffer must come out with; it differs from the desktop's when the marker
    // asks for low memory.
    uint32_t backBits;
};

class TCursorFormatTest : public TCursorTest, public ::testing::WithParamInterface<TFormatCase> {};

TEST_P(TCursorFormatTest, TransparentPixelsShowTheScreen) {
    // Full screen takes a real mode.
    constexpr int32_t kScreenWidth = 640, kScreenHeight = 480;
    const TFormatCase& c = GetParam();
    // Written before Start so that the display set-up finds it. The temporary stream closes at the
    // end of the statement, which flushes the text to the file.
    if (c.marker) std::ofstream(mFolder / "display.xml") << c.marker;
    TRenderer& r = Start({}, 1280, 1024, c.desktopBits);
    mHost->backend->SetWindowSize(kScreenWidth, kScreenHeight);
    Platform().SetDisplay(kScreenWidth, kScreenHeight, c.fullScreen, true, true, false);
    ASSERT_TRUE(Platform().IsDeviceReady());
    TPixelFormat back;
    Platform().GetBackBuffer()->GetPixelFormat(back);
    ASSERT_EQ(back.mBitCount, c.backBits);
    ASSERT_TRUE(r.BeginDraw(true));
    const float grey[4] = {0.25f, 0.5f, 0.75f, 1};
    r.FillRect(TRect(0, 0, kScreenWidth, kScreenHeight), grey);
    r.EndDraw(true);
    mHost->system->PresentPending();
    // One pixel stands for the whole screen, since a single colour fills it.
    const uint32_t screen = ReadFront()[0];
    auto texture = TSurfaceTexture::CursorFromPixels(CursorPixels(), 7, 9);
    ASSERT_TRUE(texture);
    ASSERT_TRUE(Platform().SetMouseCursor(texture, 0, 0));
    const std::vector<uint32_t> picture = CursorPixels();
    // A 16-bit surface cannot hold every 8-bit shade, so the colour expected is the picture's
    // colour sent through the back buffer's format and back.
    const TFormatCodec codec = TFormatCodec::For(back);
    auto expectCursorAt = [&](int32_t x, int32_t y, const char* how) {
        SCOPED_TRACE(how);
        const std::vector<uint32_t> front = ReadFront();
        for (int py = 0; py < 9; ++py)
            for (int px = 0; px < 7; ++px) {
                const uint32_t want = picture[py * 7 + px];
                const uint32_t got = front[(y + py) * kScreenWidth + x + px];
                if (want == kClear)
                    EXPECT_EQ(got, screen) << px << "," << py;
                else if (want == kWhite)
                    EXPECT_TRUE(got != screen && (got & 0xE0E0E0u) == 0xE0E0E0u) << std::hex << got;
                else
                    EXPECT_EQ(got, codec.Decode(codec.Encode(want))) << px << "," << py;
            }
    };
    MoveTo(10, 12);
    ASSERT_TRUE(r.BeginDraw(true));
    r.FillRect(TRect(0, 0, kScreenWidth, kScreenHeight), grey);
    r.EndDraw(true);
    mHost->system->PresentPending();
    expectCursorAt(10, 12, "drawn by the frame");
    MoveTo(30, 20);
    Platform().UpdateMouseCursor(30, 20);
    expectCursorAt(30, 20, "drawn by the mouse message");
}

INSTANTIATE_TEST_SUITE_P(BackBuffers, TCursorFormatTest,
                         ::testing::Values(TFormatCase{"WindowOn32BitDesktop", 32, false, nullptr, 32},
                                           TFormatCase{"WindowOn16BitDesktop", 16, false, nullptr, 16},
                                           TFormatCase{"FullScreen32", 32, true, nullptr, 32},
                                           TFormatCase{"FullScreenLowMemory16", 32, true,
                                                       "<Settings LowMemoryVideo=\"1\"/>", 16}),
                         [](const auto& testParam) { return std::string(testParam.param.name); });

TEST_F(TCursorTest, ACursorPictureFollowsTheBackBufferWhenTheDisplayIsMadeAgain) {
    constexpr int32_t kScreenWidth = 640, kScreenHeight = 480;
    Start({}, 1280, 1024, 32);
    Platform().SetDisplay(kScreenWidth, kScreenHeight, true, true, true, false);
    auto texture = TSurfaceTexture::CursorFromPixels(CursorPixels(), 7, 9);
    ASSERT_TRUE(texture);
    TPixelFormat format;
    texture->GetSurface()->GetPixelFormat(format);
    EXPECT_EQ(format.mBitCount, 32u);
    // The second Start, with the marker in place, stands for a later run, while the texture made
    // under the first display lives on. RestoreSurface must rebuild its surface in the new 16-bit
    // format.
    std::ofstream(mFolder / "display.xml") << "<Settings LowMemoryVideo=\"1\"/>";
    Start({}, 1280, 1024, 32);
    Platform().SetDisplay(kScreenWidth, kScreenHeight, true, true, true, false);
    texture->RestoreSurface();
    texture->GetSurface()->GetPixelFormat(format);
    EXPECT_EQ(format.mBitCount, 16u);
}

class TNoSurface : public TDeviceTexture {
public:
    std::shared_ptr<TSurface> GetSurface() const override { return nullptr; }
    int32_t GetWidth() const override { return 8; }
    int32_t GetHeight() const override { return 8; }
};

TEST_F(TCursorTest, ATextureWithoutASurfaceIsRefused) {
    Open(kWidth, kHeight);
    EXPECT_FALSE(Platform().SetMouseCursor(std::make_shared<TNoSurface>(), 0, 0));
    EXPECT_TRUE(mLog.Has("Cursor surface missing!"));
    // A null texture is accepted, and positions are still answered with no cursor set.
    EXPECT_TRUE(Platform().SetMouseCursor(nullptr, 0, 0));
    EXPECT_EQ(Platform().UpdateMouseCursor(5, 6).x, 5);
}

TEST_F(TCursorTest, TheCursorComesBackAfterTheDisplayIsMadeAgain) {
    OpenWithCursor();
    TRenderer& r = *TRenderer::GetInstance();
    Platform().SetDisplay(kWidth, kHeight, false, true, true, false);
    ASSERT_TRUE(Platform().IsDeviceReady());
    MoveTo(20, 20);
    ASSERT_TRUE(r.BeginDraw(true));
    r.EndDraw(true);
    // The restore task rebuilt the cursor: the frame shows it at the mouse.
    const std::vector<uint32_t> front = ReadFront();
    // With the hot spot at (1, 2), pixel (19, 18) is the picture's top left corner, which is black
    // outline.
    EXPECT_EQ(front[(20 - 2) * kWidth + (20 - 1)], 0xFF000000u);
}

}  // namespace
}  // namespace graphicstest
