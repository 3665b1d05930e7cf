// Text drawn the way the program draws it: layouts through the glyph rasteriser into the
// renderer's line lists or into textures, on the memory display, calibrated by the probe the
// first display mode runs.

#include "graphics/renderer/GraphicsTestSupport.h"
#include "assembly/FontDrawerSeam.h"
#include "assembly/TextRendering.h"
#include "text/MiniVecMemoryTarget.h"
#include "text/TQmMiniVecDraw.h"
#include "text/TTextLayout.h"
#include "text/TextEnvironment.h"

namespace graphicstest {
namespace {

// The golden image layout_through_renderer is drawn from this text, so changing it means that
// image has to change too.
const char* const kSample = "Ag <b>Bold</b> <i>wavy</i>";

// Layouts go back through TTextLayout::Destroy rather than delete, so a plain unique_ptr would
// release them the wrong way.
struct TLayoutDeleter {
    void operator()(TTextLayout* layout) const { TTextLayout::Destroy(layout); }
};
using TLayoutPtr = std::unique_ptr<TTextLayout, TLayoutDeleter>;

TLayoutPtr MakeLayout(const char* text, int size, const TVec4& colour) {
    return TLayoutPtr(TTextLayout::Create(TString(text), 200, 60, 0, TString(), size, colour));
}

// Compares colour only and ignores the top byte, so 0xFF202040 and 0x00202040 count as the same
// pixel. Each comparison adds 0 or 1.
int CountLit(const std::vector<uint32_t>& pixels, uint32_t background) {
    int lit = 0;
    for (uint32_t p : pixels) lit += (p & 0xFFFFFFu) != (background & 0xFFFFFFu);
    return lit;
}

// Tests of the probe itself call Open and run Calibrate on a rasteriser of their own. Tests that
// draw text call OpenWithText, which also installs the text environment that mSeam keeps alive.
class TextRenderingTest : public TGraphicsFixture {
public:
    void TearDown() override {
        // As a member of the derived class the seam would otherwise outlive the base TearDown, so
        // it is dropped while the display still stands. Resetting it is harmless when a test never
        // made one or has already dropped it.
        mSeam.reset();
        TGraphicsFixture::TearDown();
    }

    // A windowed display of the size with the font drawer the first display mode makes.
    TRenderer& OpenWithText(int32_t width, int32_t height) {
        TRenderer& r = Open(width, height);
        mSeam = CreateFontDrawerSeam();
        mSeam->TestRenderPath();
        // Stays pushed for the rest of the test; nothing here pops it.
        r.PushClipRect(TRect(0, 0, width, height));
        return r;
    }

    // One presented frame: a backdrop, then `draw` in 2D mode; the frame as shown.
    std::vector<uint32_t> Frame(TRenderer& r, const std::function<void()>& draw, uint32_t* width = nullptr,
                                uint32_t* height = nullptr) {
        EXPECT_TRUE(r.BeginDraw(true));
        EXPECT_TRUE(r.Begin2d());
        const float backdrop[4] = {0.1f, 0.1f, 0.3f, 1};
        // Larger than the displays opened here, so one fill covers any of them. Callers take pixel
        // 0 of the frame as the background, which holds as long as their text starts away from the
        // top left corner.
        r.FillRect(TRect(0, 0, 4096, 4096), backdrop);
        draw();
        // The callback may have left 2D mode itself, so it is ended only if still on.
        if (r.IsIn2d()) r.End2d();
        r.EndDraw(true);
        std::vector<uint32_t> frame;
        int32_t w = 0, h = 0;
        EXPECT_TRUE(mHost->backend->GetLastFrame(frame, w, h));
        if (width) *width = static_cast<uint32_t>(w);
        if (height) *height = static_cast<uint32_t>(h);
        return frame;
    }

    // A rasteriser over the renderer, calibrated through the real probe.
    static TQmMiniVecDraw::TSpanOffsets Calibrate(int* batch = nullptr) {
        TRendererLineSink lines;
        TQmMiniVecDraw draw(&lines);
        TRendererProbe probe;
        draw.TestRenderPath(probe);
        if (batch) *batch = draw.GetBatchSize();
        return draw.GetSpanOffsets();
    }
    // The first two offsets are the same for a measured and a fallback result; only c tells them
    // apart, 0 when the probe could measure and 0.25 when it could not.
    static void ExpectOffsets(const TQmMiniVecDraw::TSpanOffsets& offsets, float c) {
        EXPECT_FLOAT_EQ(offsets.a, -0.75f);
        EXPECT_FLOAT_EQ(offsets.b, -0.75f);
        EXPECT_FLOAT_EQ(offsets.c, c);
    }

    std::unique_ptr<TFontDrawerSeam> mSeam;
};

TEST_F(TextRenderingTest, ProbeFindsTheSoftwareDeviceOffsetsAndLeavesTheRendererAsItWas) {
    TRenderer& r = Open(800, 600);
    // The probe is drawn over whatever the screen held.
    const float white[4] = {1, 1, 1, 1};
    r.PushClipRect(TRect(0, 0, 800, 600));
    r.FillRect(TRect(0, 0, 800, 600), white);
    // Makes sure the white really arrived; otherwise the probe would run over an unknown screen
    // and the test would prove less than it claims.
    ASSERT_EQ(ReadBack()[0] & 0xFFFFFFu, 0xFFFFFFu);
    int32_t before[4], after[4];
    r.GetViewport(before[0], before[1], before[2], before[3]);

    int batch = 0;
    ExpectOffsets(Calibrate(&batch), 0.0f);
    EXPECT_EQ(batch, 256);

    EXPECT_FALSE(r.IsIn2d());
    EXPECT_FALSE(r.IsDrawing());
    EXPECT_EQ(r.GetTexture(), nullptr);
    r.GetViewport(after[0], after[1], after[2], after[3]);
    EXPECT_EQ(std::vector<int32_t>(before, before + 4), std::vector<int32_t>(after, after + 4));
    // The state checks above see only how things ended. A Begin2d or End2d called at the wrong
    // moment on the way shows up only in the log.
    EXPECT_FALSE(mLog.Has("Begin2d called")) << mLog.Text();
    EXPECT_FALSE(mLog.Has("End2d called")) << mLog.Text();
    // The renderer still draws frames.
    EXPECT_TRUE(r.BeginDraw(true));
    r.EndDraw(true);
}

TEST_F(TextRenderingTest, ProbeInsideAFrameFallsBackAndLeavesTheFrameAlone) {
    TRenderer& r = Open(800, 600);
    ASSERT_TRUE(r.BeginDraw(true));
    // Nothing could be measured: the offsets are the fallback ones.
    ExpectOffsets(Calibrate(), 0.25f);
    // The probe must not close a frame it did not open: the EndDraw below belongs to the BeginDraw
    // of this test.
    EXPECT_TRUE(r.IsDrawing());
    EXPECT_FALSE(r.IsIn2d());
    r.EndDraw(true);
}

// An application inside a host window one and a half times its size.
class TEmbeddedHost : public TFakeHost {
public:
    bool GetMouseScale(float& scale) override {
        scale = 1.5f;
        return true;
    }
};

TEST_F(TextRenderingTest, FontDrawerInstallsTheCalibratedEnvironmentAndTakesItAway) {
    OpenWithText(800, 600);
    TTextEnvironment* environment = GetTextEnvironment();
    ASSERT_NE(environment, nullptr);
    ASSERT_NE(environment->GetFontCache(), nullptr);
    ASSERT_NE(environment->GetMiniVecDraw(), nullptr);
    EXPECT_FLOAT_EQ(environment->GetMiniVecDraw()->GetSpanOffsets().c, 0.0f);
    EXPECT_FLOAT_EQ(environment->GetWindowScale(), 1.0f);
    TEmbeddedHost embedded;
    SetDisplayHost(&embedded);
    EXPECT_FLOAT_EQ(environment->GetWindowScale(), 1.5f);
    // The embedded host lives on this stack frame and was handed over as a raw pointer, so the
    // fixture's host is put back before it goes away. The environment follows the host current at
    // each call, hence 1 and then 1.5 without being rebuilt.
    SetDisplayHost(mHost.get());
    mSeam.reset();
    EXPECT_EQ(GetTextEnvironment(), nullptr);
}

TEST_F(TextRenderingTest, LayoutDrawnThroughTheRendererMatchesItsGoldenImage) {
    TRenderer& r = OpenWithText(160, 48);
    TLayoutPtr layout = MakeLayout(kSample, 20, TVec4(1, 0.9f, 0.5f, 1));
    ASSERT_TRUE(layout);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> frame = Frame(
        r, [&] { layout->Draw(TRect(4, 6, 160, 48), 1, 0, 1, nullptr); }, &w, &h);
    // Fails on a blank frame even if the golden image were blank as well. Pixel 0 lies outside the
    // layout's rectangle, which starts at (4, 6).
    EXPECT_GT(CountLit(frame, frame[0]), 150);
    ExpectGoldenImage("layout_through_renderer", frame, static_cast<int32_t>(w), static_cast<int32_t>(h));
}

TEST_F(TextRenderingTest, ScreenTextFollowsTheViewport) {
    TRenderer& r = OpenWithText(160, 48);
    TLayoutPtr layout = MakeLayout(kSample, 20, TVec4(1, 1, 1, 1));
    ASSERT_TRUE(layout);
    const std::vector<uint32_t> moved = Frame(r, [&] {
        // Both frames aim at the same place: the rectangle (0, 0, 140, 38) moved by the viewport's
        // origin (20, 10) is (20, 10, 160, 48), the one used without a viewport below.
        r.PushViewport(TRect(20, 10, 160, 48));
        layout->Draw(TRect(0, 0, 140, 38), 1, 0, 1, nullptr);
        r.PopViewport();
    });
    const std::vector<uint32_t> placed = Frame(r, [&] { layout->Draw(TRect(20, 10, 160, 48), 1, 0, 1, nullptr); });
    // Two blank frames would also be equal, so text has to be there first.
    EXPECT_GT(CountLit(placed, placed[0]), 150);
    EXPECT_TRUE(moved == placed);
}

TEST_F(TextRenderingTest, TextIntoATextureGivesTheMemoryTargetsPixels) {
    TRenderer& r = OpenWithText(160, 48);
    constexpr int kWidth = 100, kHeight = 30;
    auto texture = TSurfaceTexture::Create(kWidth, kHeight);
    ASSERT_TRUE(texture);
    const float fill[4] = {0.2f, 0.4f, 0.6f, 1};
    r.FillRect(TRect(0, 0, kWidth, kHeight), fill, texture);
    int32_t tw = 0, th = 0;
    // The background is read back instead of worked out from the floats, so the memory image
    // starts from exactly the value the surface stored. The width is kept because the surface's
    // rows may be longer than kWidth.
    const uint32_t background = Read(*texture->GetSurface(), &tw, &th)[0];

    // The screen strip the renderer clears after target output starts out white.
    const float white[4] = {1, 1, 1, 1};
    r.FillRect(TRect(0, 0, 160, 48), white);

    TLayoutPtr layout = MakeLayout(kSample, 18, TVec4(1, 0.5f, 0.25f, 1));
    ASSERT_TRUE(layout);
    const int invalidations = mHost->invalidations;
    layout->Draw(TRect(2, 3, kWidth, kHeight), 1, 0, 1, std::make_shared<TTextureTarget>(texture));
    // Compared with the count taken just before, since the set-up may have caused invalidations of
    // its own.
    EXPECT_EQ(mHost->invalidations, invalidations + 1);
    auto memory = std::make_shared<TMiniVecMemoryTarget>(kWidth, kHeight);
    memory->Image().Clear(background);
    layout->Draw(TRect(2, 3, kWidth, kHeight), 1, 0, 1, memory);
    EXPECT_FALSE(memory->IsLocked());

    // Reading it locks the texture again: the draw unlocked it.
    const std::vector<uint32_t> drawn = Read(*texture->GetSurface());
    const std::vector<uint32_t>& expected = memory->Image().GetPixels();
    ASSERT_GT(CountLit(expected, background), 100);
    int mismatches = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Each image is indexed by its own row length. With a surface 128 wide, pixel (5, 2)
            // would be at 2 * 128 + 5 = 261 there and at 2 * 100 + 5 = 205 in the memory image.
            const uint32_t got = drawn[static_cast<size_t>(y) * tw + x],
                           want = expected[static_cast<size_t>(y) * kWidth + x];
            // Compares all 32 bits, top byte included. Only the first five differences are
            // reported, which is enough to fail the test without flooding the output.
            if (got != want && ++mismatches <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", memory " << want;
        }

    const std::vector<uint32_t> back = ReadBack();
    EXPECT_EQ(back[0] & 0xFFFFFFu, 0u);
    // Index 3 * 160 + 159 is the last pixel of the fourth row and 4 * 160 the first of the fifth,
    // so the cleared strip is exactly four rows high at the left edge and the white below it
    // survives.
    EXPECT_EQ(back[3 * 160 + 159] & 0xFFFFFFu, 0u);
    EXPECT_EQ(back[4 * 160] & 0xFFFFFFu, 0xFFFFFFu);
}

// A texture whose device surface is gone (released for a restore, or never made).
class TSurfacelessTexture : public TDeviceTexture {
public:
    // The size stays a plausible 64 by 64, so only the null surface can tell the target that there
    // is nothing to draw on.
    std::shared_ptr<TSurface> GetSurface() const override { return nullptr; }
    int32_t GetWidth() const override { return 64; }
    int32_t GetHeight() const override { return 64; }
};

TEST_F(TextRenderingTest, TextureWithoutASurfaceTakesNoText) {
    OpenWithText(160, 48);
    TTextureTarget target(std::make_shared<TSurfacelessTexture>());
    TMiniVecPixels pixels;
    EXPECT_FALSE(target.Lock(&pixels));
    // Unlocking after a failed Lock has to be harmless.
    target.Unlock();
    TLayoutPtr layout = MakeLayout(kSample, 18, TVec4(1, 1, 1, 1));
    // There is no result to check: the draw passes by returning normally although its target
    // cannot be locked.
    layout->Draw(TRect(0, 0, 64, 64), 1, 0, 1,
                 std::make_shared<TTextureTarget>(std::make_shared<TSurfacelessTexture>()));
}

TEST_F(TextRenderingTest, FrameRateOverlayDrawsItsFigureInTheBuiltInFont) {
    TRenderer& r = OpenWithText(320, 48);
    r.ToggleFpsDisplay();
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> frame = Frame(
        r, [] {}, &w, &h);
    ExpectGoldenImage("frame_rate_overlay", frame, static_cast<int32_t>(w), static_cast<int32_t>(h));
    int red = 0;
    // Counts pure red pixels brighter than 0x40: 0x410000 counts, 0x400000 does not. The backdrop
    // has green and blue in it, so it never counts.
    for (uint32_t p : frame) red += (p & 0xFF0000u) > 0x400000u && (p & 0xFFFFu) == 0;
    EXPECT_GT(red, 100);

    // Without the font drawer the overlay keeps its box and loses its text.
    mSeam.reset();
    const std::vector<uint32_t> bare = Frame(r, [] {});
    red = 0;
    for (uint32_t p : bare) red += (p & 0xFF0000u) > 0x400000u && (p & 0xFFFFu) == 0;
    EXPECT_EQ(red, 0);
    // The backdrop is not black, so a black corner shows that the box is still drawn.
    EXPECT_EQ(bare[0] & 0xFFFFFFu, 0u);
}

}  // namespace
}  // namespace graphicstest
