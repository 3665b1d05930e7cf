/*
 * Drives a TRenderer through its frame, 2D, clip, viewport, blend and render-to-texture states and
 * checks the outcome in pixels read back, in device state and in the log. The fixture's Open
 * supplies the renderer at a small size. Drawing normally nests as BeginDraw, Begin2d, draw calls,
 * End2d, EndDraw, and several tests break that order on purpose to pin down what is refused.
 * FillRect is the exception: it also works outside a frame once a clip rectangle has been pushed,
 * which the render-to-texture test relies on to colour the back buffer.
 */
#include "GraphicsTestSupport.h"

#include "core/AppTime.h"

namespace graphicstest {
namespace {

using TRendererTest = TGraphicsFixture;

// The 2D state is a flag, not a nesting count: the refused second Begin2d adds nothing, so the
// first End2d already leaves the state and the next one is the unmatched call that gets logged.
TEST_F(TRendererTest, Begin2dTwiceIsRefusedAndOneEnd2dLeaves) {
    TRenderer& r = Open(64, 48);
    ASSERT_TRUE(r.BeginDraw(true));
    EXPECT_TRUE(r.Begin2d());
    EXPECT_FALSE(r.Begin2d());
    EXPECT_TRUE(mLog.Has("Begin2d called when already in Begin2d state"));
    r.End2d();
    EXPECT_FALSE(r.IsIn2d());
    r.End2d();
    EXPECT_TRUE(mLog.Has("End2d called when not in Begin2d state"));
    r.EndDraw(true);
}

TEST_F(TRendererTest, DrawingOutside2dDrawsNothingAndLogsEveryTime) {
    TRenderer& r = Open(16, 16);
    ASSERT_TRUE(r.BeginDraw(false));
    // Taken after BeginDraw, so the comparison at the end covers just the three draw calls and
    // EndDraw.
    const std::vector<uint32_t> before = ReadBack();
    TLitVertex quad[4];
    TVec2 corners[4] = {TVec2(0, 0), TVec2(16, 0), TVec2(16, 16), TVec2(0, 16)};
    const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
    // The corners span the whole 16 x 16 target, so geometry that got through would not fall
    // outside the pixels compared.
    BuildTexturedQuad(TVec2(), quad, corners, uv, TMat3(), 1, TVec4(1, 1, 1, 1));
    r.DrawVertices(6, TVertexSet::FromLitVertices(quad, 4));
    r.DrawVertices(6, TVertexSet::FromLitVertices(quad, 4));
    const uint16_t indices[3] = {0, 1, 2};
    r.DrawIndexedVertices(4, TVertexSet::FromLitVertices(quad, 4), indices, 3);
    r.EndDraw(false);
    EXPECT_EQ(ReadBack(), before);
    const std::string log = mLog.Text();
    size_t count = 0;
    // Has() could not tell one entry from two, so the matches are counted, each search starting
    // one character past the last hit. The DrawIndexedVertices message does not contain this text
    // and leaves the count at 2.
    for (size_t at = log.find("DrawVertices called when not in Begin2d or Begin3d state"); at != std::string::npos;
         at = log.find("DrawVertices called when not in Begin2d or Begin3d state", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(mLog.Has("DrawIndexedVertices called when not in Begin2d or Begin3d state"));
}

TEST_F(TRendererTest, FrameRateCountsTheIntervalsOfTheRingEveryFifteenthFrame) {
    TRenderer& r = Open(16, 16);
    ResetAppTime();
    // 14 intervals between 15 ticks: a steady 10 ms apart is 100 frames per second.
    for (int frame = 0; frame < 14; ++frame) {
        // Frame n waits for n * 10 ms on the app clock, so the targets run from 0 to 130. They
        // hold only because ResetAppTime came first.
        const uint32_t target = static_cast<uint32_t>(frame) * 10;
        while (GetAppTime() < target) usleep(200);
        r.BeginDraw(false);
        r.EndDraw(false);
        EXPECT_EQ(r.GetFps(), 0.0f) << frame;
    }
    // The fifteenth frame completes the ring and produces the first non-zero rate. Real sleeps
    // overrun by varying amounts, so the test asks for a positive value, not for 100.
    r.BeginDraw(false);
    r.EndDraw(false);
    EXPECT_GT(r.GetFps(), 0.0f);
}

TEST_F(TRendererTest, TheBottomClipRectStaysAndGetClipRectOfAnEmptyStackIsZero) {
    TRenderer& r = Open(32, 32);
    const TRect empty = r.GetClipRect();
    // The bitwise OR of the four edges is zero only when each of them is zero.
    EXPECT_EQ(empty.left | empty.top | empty.right | empty.bottom, 0);
    r.PushClipRect(TRect(1, 2, 30, 31));
    // Popping the last rectangle leaves it in force, so the right edge is still 30. The later push
    // of (5, 5, 10, 10) sits on top of it, and that pop does remove its entry.
    r.PopClipRect();
    EXPECT_EQ(r.GetClipRect().right, 30);
    r.PushClipRect(TRect(5, 5, 10, 10));
    EXPECT_EQ(r.GetClipRect().right, 10);
    r.PopClipRect();
    EXPECT_EQ(r.GetClipRect().left, 1);
    EXPECT_EQ(r.GetClipRect().bottom, 31);
}

TEST_F(TRendererTest, RenderToTextureIsRefusedInsideAFrame) {
    TRenderer& r = Open(32, 32);
    auto target = TSurfaceTexture::Create(16, 16);
    ASSERT_TRUE(target);
    ASSERT_TRUE(r.BeginDraw(true));
    // The refusal must leave the open frame alone, hence the IsDrawing check before EndDraw. Once
    // the frame is closed the same call succeeds, and a second one is refused because render to
    // texture does not nest either.
    EXPECT_FALSE(r.BeginRenderToTexture(target, 0));
    EXPECT_TRUE(r.IsDrawing());
    r.EndDraw(true);
    EXPECT_FALSE(r.IsDrawing());
    EXPECT_TRUE(r.BeginRenderToTexture(target, 0));
    EXPECT_FALSE(r.BeginRenderToTexture(target, 0));
    r.EndRenderToTexture();
    EXPECT_FALSE(r.IsDrawing());
}

// What each kind of render to texture leaves in the texture: a green square drawn into a
// 16 x 16 texture that held half-transparent blue, over a back buffer that held red.
TEST_F(TRendererTest, RenderToTextureKindsStartFromTheBackBufferOrTheTexture) {
    struct TCase {
        int32_t kind;
        uint32_t outside;  // where nothing was drawn
    } cases[] = {
        {0, 0xFFFF0000u},  // the back buffer's pixels, made opaque
        {1, 0xFFFF0000u},  // the back buffer's pixels with their alpha (an opaque back buffer)
        {2, 0xFF0000FFu},  // the texture's own pixels, made opaque
        {3, 0xFF0000FFu},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        TRenderer& r = Open(32, 32);
        const float red[4] = {1, 0, 0, 1};
        // No frame is open here, so without this clip rectangle the red fill would draw nothing.
        r.PushClipRect(TRect(0, 0, 32, 32));
        r.FillRect(TRect(0, 0, 32, 32), red);
        // Alpha 0x80 makes the two sources distinguishable from an opaque result: for kind 2 the
        // untouched blue has to come back with alpha 0xFF.
        auto texture = TSurfaceTexture::FromPixels(std::vector<uint32_t>(16 * 16, 0x800000FFu), 16, 16);
        ASSERT_TRUE(texture);
        ASSERT_TRUE(r.BeginRenderToTexture(texture, c.kind));
        ASSERT_TRUE(r.Begin2d());
        const float green[4] = {0, 1, 0, 1};
        r.FillRect(TRect(4, 4, 8, 8), green);
        r.End2d();
        r.EndRenderToTexture();
        const std::vector<uint32_t> pixels = Read(*texture->GetSurface());
        // Pixels are 0xAARRGGBB in rows of 16. Pixel (5, 5) lies inside the green square, which
        // covers 4 to 7 both ways, and (12, 12) lies outside it.
        EXPECT_EQ(pixels[5 * 16 + 5], 0xFF00FF00u);
        EXPECT_EQ(pixels[12 * 16 + 12], c.outside) << std::hex << pixels[12 * 16 + 12];
    }
}

// Blend modes other than 0 to 3 keep the blend states and put texture stage 0 back to
// texture times diffuse, whatever the mode before left there.
TEST_F(TRendererTest, OtherBlendModesResetTextureStageZero) {
    TRenderer& r = Open(32, 32);
    ASSERT_TRUE(r.BeginDraw(true));
    r.SetBlendMode(2);  // additive, and the stage modulates
    r.SetBlendMode(1);  // blending off, alpha from the texture factor
    TDevice& device = *Platform().GetDevice();
    // An arbitrary factor makes the reset to 0xFFFFFFFF visible. It is set once before the loop,
    // so mode 4 has to replace it, while 17 and -1 start from what the previous pass left.
    device.SetRenderState(TRenderState::kTextureFactor, 0x12345678u);
    for (int32_t mode : {4, 17, -1}) {
        SCOPED_TRACE(mode);
        r.SetBlendMode(mode);
        uint32_t value = 0;
        device.GetRenderState(TRenderState::kAlphaBlendEnable, value);
        EXPECT_EQ(value, 0u) << "blend states unchanged";
        device.GetRenderState(TRenderState::kTextureFactor, value);
        EXPECT_EQ(value, 0xFFFFFFFFu);
        const struct {
            TTextureStageState state;
            uint32_t value;
        } stage[] = {{TTextureStageState::kColorArg1, kTaTexture},
                     {TTextureStageState::kColorOp, kTopModulate},
                     {TTextureStageState::kAlphaArg1, kTaTexture},
                     {TTextureStageState::kAlphaOp, kTopModulate}};
        for (const auto& s : stage) {
            device.GetTextureStageState(0, s.state, value);
            EXPECT_EQ(value, s.value) << static_cast<int>(s.state);
        }
    }
    r.EndDraw(true);
}

TEST_F(TRendererTest, ViewportStackRestoresInOrderAndClampsToTheTarget) {
    TRenderer& r = Open(100, 80);
    int32_t l, t, rt, b;
    r.PushViewport(TRect(10, 10, 50, 50));
    r.PushViewport(TRect(20, 20, 30, 30));
    // Popping the inner viewport brings back the outer one with right edge 50. The second pop
    // empties the stack and returns to the full 100 x 80 target.
    r.PopViewport();
    r.GetViewport(l, t, rt, b);
    EXPECT_EQ(TRect(l, t, rt, b).left, 10);
    EXPECT_EQ(rt, 50);
    r.PopViewport();
    r.GetViewport(l, t, rt, b);
    EXPECT_EQ(rt, 100);
    EXPECT_EQ(b, 80);
    // A viewport past the right edge keeps a one-pixel column at the last pixel.
    r.PushViewport(TRect(150, 0, 200, 80));
    TViewport device;
    ASSERT_EQ(Platform().GetDevice()->GetViewport(device), kDisplayOk);
    EXPECT_EQ(device.mX, 99u);
    EXPECT_EQ(device.mWidth, 1u);
    r.PopViewport();
}

TEST_F(TRendererTest, SetRenderTargetReportsItsFailure) {
    Open(32, 32);
    TPlatform& p = Platform();
    const auto back = p.GetBackBuffer();
    EXPECT_TRUE(p.SetRenderTarget(back, back));
    auto plain = TSurfaceTexture::Create(16, 16);
    ASSERT_TRUE(plain);
    // A texture made without the render-target capability cannot be drawn into.
    EXPECT_FALSE(p.SetRenderTarget(back, plain->GetSurface()));
    EXPECT_TRUE(mLog.Has("Bad viewport in switching render target!"));
    // A failed switch must not leave the platform half changed: both the target rectangle and the
    // device's render target are still those of the 32 x 32 back buffer.
    EXPECT_EQ(p.GetTargetRect().right, 32);
    std::shared_ptr<TSurface> current;
    p.GetDevice()->GetRenderTarget(current);
    EXPECT_EQ(current, back);
}

}  // namespace
}  // namespace graphicstest

namespace graphicstest {
namespace {

TEST_F(TRendererTest, FpsOverlayDrawsItsPanelAndHandsTheTextToTheDrawer) {
    TRenderer& r = Open(320, 64);
    std::vector<std::string> texts;
    r.SetFpsTextDrawer([&](const TString& text) { texts.push_back(text.CStr()); });
    r.PushClipRect(TRect(0, 0, 320, 64));
    const float white[4] = {1, 1, 1, 1};
    r.ToggleFpsDisplay();
    ASSERT_TRUE(r.BeginDraw(true));
    {
        // The inner block ends the 2D scope object before EndDraw is called.
        TBegin2dScope scope;
        // A white background lets the edges of the black panel be tested to the pixel.
        r.FillRect(TRect(0, 0, 320, 64), white);
    }
    r.EndDraw(true);
    ASSERT_EQ(texts.size(), 1u);
    // This is the first frame, and the rate stays zero until the fifteenth.
    EXPECT_EQ(texts[0], "Tessavale Version 4.0.5.1<br>FPS<tab pos='200'>0.000000<br>");
    const std::vector<uint32_t> front = ReadFront();
    // Pixel (299, 39) is the panel's last one. The pixel below it and the pixel to its right are
    // still white, so the panel ends before x 300 and y 40.
    EXPECT_EQ(front[39 * 320 + 299], 0xFF000000u);
    EXPECT_EQ(front[40 * 320 + 299], 0xFFFFFFFFu);
    EXPECT_EQ(front[39 * 320 + 300], 0xFFFFFFFFu);
    r.ToggleFpsDisplay();
    ASSERT_TRUE(r.BeginDraw(true));
    r.EndDraw(true);
    // With the display toggled off, a further frame does not call the drawer, so the count stays
    // at one.
    EXPECT_EQ(texts.size(), 1u);
}

TEST_F(TRendererTest, FillOutsideAFrameNeedsAClipRect) {
    TRenderer& r = Open(16, 16);
    const std::vector<uint32_t> before = ReadBack();
    const float red[4] = {1, 0, 0, 1};
    r.FillRect(TRect(0, 0, 16, 16), red);
    EXPECT_EQ(ReadBack(), before);
    // The fill asks for 16 x 16 but is cut to the 8 x 8 clip: (7, 7) turns red and (8, 8) keeps
    // its old value.
    r.PushClipRect(TRect(0, 0, 8, 8));
    r.FillRect(TRect(0, 0, 16, 16), red);
    const std::vector<uint32_t> after = ReadBack();
    EXPECT_EQ(after[7 * 16 + 7], 0xFFFF0000u);
    EXPECT_EQ(after[8 * 16 + 8], before[8 * 16 + 8]);
}

}  // namespace
}  // namespace graphicstest
