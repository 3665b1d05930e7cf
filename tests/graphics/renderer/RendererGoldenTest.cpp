// Small scenes drawn through the renderer on the memory display, compared with golden images.

#include "GraphicsTestSupport.h"
#include "support/CaseNames.h"

#include <functional>

namespace graphicstest {
namespace {

constexpr int32_t kSize = 32;

// A 4 x 4 picture: a red, green, blue and white quarter, with a half-transparent column.
std::vector<uint32_t> Checker() {
    std::vector<uint32_t> p(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t colour = y < 2 ? (x < 2 ? 0xFF0000u : 0x00FF00u) : (x < 2 ? 0x0000FFu : 0xFFFFFFu);
            // Alpha sits in the top byte, so the last texel of the first row becomes 0x8000FF00, a
            // half-transparent green.
            p[y * 4 + x] = colour | (x == 3 ? 0x80000000u : 0xFF000000u);
        }
    return p;
}

// Builds the corners around the origin and lets the matrix move them to the centre of the
// rectangle. For 4, 4, 20, 20 the centre is 12, 12 and the corners lie 8 away on each axis.
// Swapped u or v values mirror the picture without changing the corner order.
void DrawQuad(TRenderer& r, float x0, float y0, float x1, float y1, float u0 = 0, float v0 = 0, float u1 = 1,
              float v1 = 1, float alpha = 1, TVec4 colour = TVec4(1, 1, 1, 1), float angle = 0) {
    TLitVertex quad[4];
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
    TVec2 corners[4] = {TVec2(-hw, -hh), TVec2(hw, -hh), TVec2(hw, hh), TVec2(-hw, hh)};
    const TVec2 uv[2] = {TVec2(u0, v0), TVec2(u1, v1)};
    TMat3 m;
    if (angle != 0) m.Rotate(angle);
    // The translation is written after the rotation, so the quad turns about its own centre.
    m.m[2][0] = cx;
    m.m[2][1] = cy;
    BuildTexturedQuad(TVec2(), quad, corners, uv, m, alpha, colour);
    r.DrawVertices(6, TVertexSet::FromLitVertices(quad, 4));
}

// The backdrop every scene starts from: a grey ramp across the frame.
void Backdrop(TRenderer& r) {
    // Eight bars of 4 pixels: red and green climb from 0 to 28 / 32 = 0.875 while blue stays at
    // 0.5.
    for (int x = 0; x < kSize; x += 4) {
        const float g = static_cast<float>(x) / kSize;
        const float colour[4] = {g, g, 0.5f, 1};
        r.FillRect(TRect(x, 0, x + 4, kSize), colour);
    }
}

// The draw callback starts inside an open frame and 2D section with the backdrop drawn. It may
// close both, but must leave a frame open for the test's final EndDraw. A failed ASSERT_TRUE in it
// leaves only the callback, not the test.
struct TScene {
    const char* name;
    std::function<void(TRenderer&, const std::shared_ptr<TSurfaceTexture>&)> draw;
};
// GoogleTest finds this by argument lookup and prints the scene's name instead of its raw bytes.
void PrintTo(const TScene& c, std::ostream* out) { *out << c.name; }

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TRendererGoldenTest : public TGraphicsFixture, public ::testing::WithParamInterface<TScene> {};

TEST_P(TRendererGoldenTest, MatchesItsGoldenImage) {
    TRenderer& r = Open(kSize, kSize);
    Platform().DetectTexelOffset();
    auto picture = TSurfaceTexture::FromPixels(Checker(), 4, 4);
    ASSERT_TRUE(picture);
    // Stays pushed for the whole scene; TearDown destroys the renderer afterwards.
    r.PushClipRect(TRect(0, 0, kSize, kSize));
    ASSERT_TRUE(r.BeginDraw(true));
    ASSERT_TRUE(r.Begin2d());
    Backdrop(r);
    GetParam().draw(r, picture);
    // A scene may return with 2D already ended, as fill_rect_outside_a_frame does.
    if (r.IsIn2d()) r.End2d();
    r.EndDraw(true);
    std::vector<uint32_t> frame;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(mHost->backend->GetLastFrame(frame, w, h));
    ExpectGoldenImage(GetParam().name, frame, w, h);
}

const TScene kScenes[] = {
    {"quad_point_at_texel_offset",
     [](TRenderer& r, const auto& t) {
         r.SetFilterMode(0);
         r.SetTexture(t);
         DrawQuad(r, 4, 4, 20, 20);
     }},
    {"quad_bilinear_scaled_rotated",
     [](TRenderer& r, const auto& t) {
         r.SetFilterMode(1);
         r.SetTexture(t);
         DrawQuad(r, 2, 2, 22, 22);
         // Turns about 22, 22 and overlaps the lower right of the first quad.
         DrawQuad(r, 14, 14, 30, 30, 0, 0, 1, 1, 1, TVec4(1, 1, 1, 1), 0.5f);
     }},
    {"blend_mode_0_alpha",
     [](TRenderer& r, const auto& t) {
         r.SetTexture(t);
         r.SetBlendMode(0);
         // Modes 0, 1 and 2 draw this same quad with the same half alpha, so their images differ
         // by blend mode alone.
         DrawQuad(r, 4, 4, 28, 28, 0, 0, 1, 1, 0.5f);
     }},
    {"blend_mode_1_opaque",
     [](TRenderer& r, const auto& t) {
         r.SetTexture(t);
         r.SetBlendMode(1);
         DrawQuad(r, 4, 4, 28, 28, 0, 0, 1, 1, 0.5f);
     }},
    {"blend_mode_2_additive",
     [](TRenderer& r, const auto& t) {
         r.SetTexture(t);
         r.SetBlendMode(2);
         DrawQuad(r, 4, 4, 28, 28, 0, 0, 1, 1, 0.5f);
     }},
    // Mode 3 takes the source colour away from the backdrop: destination x (1 - source).
    {"blend_mode_3_subtractive",
     [](TRenderer& r, const auto& t) {
         r.SetTexture(t);
         r.SetBlendMode(3);
         // The tint halves the source's red, so the red quarter leaves half of the backdrop's red,
         // while the green and blue quarters take their channel away entirely.
         DrawQuad(r, 4, 4, 28, 28, 0, 0, 1, 1, 1, TVec4(0.5f, 1, 1, 1));
     }},
    {"alpha_mask_render_to_texture",
     [](TRenderer& r, const auto& t) {
         // The mask is drawn outside the frame, then used as the picture of a quad.
         r.End2d();
         r.EndDraw(false);
         auto mask = TSurfaceTexture::Create(16, 16);
         const float blue[4] = {0, 0, 1, 1};
         // Fills the texture directly, before it becomes the render target, so the checker is
         // drawn over blue.
         r.FillRect(TRect(0, 0, 16, 16), blue, mask);
         ASSERT_TRUE(r.BeginRenderToTexture(mask, 4));
         r.Begin2d();
         r.SetFilterMode(0);
         r.SetTexture(t);
         DrawQuad(r, 0, 0, 16, 16);
         r.End2d();
         r.EndRenderToTexture();
         ASSERT_TRUE(r.BeginDraw(true));
         r.Begin2d();
         // The new frame gets its own backdrop, so the mask quad again lies over the ramp.
         Backdrop(r);
         r.SetFilterMode(0);
         r.SetTexture(mask);
         DrawQuad(r, 8, 8, 24, 24);
     }},
    {"mirror_and_source_rect",
     [](TRenderer& r, const auto& t) {
         r.SetFilterMode(0);
         r.SetTexture(t);
         DrawQuad(r, 0, 0, 16, 16, 1, 0, 0, 1);         // mirrored left to right
         DrawQuad(r, 16, 0, 32, 16, 0, 1, 1, 0);        // mirrored top to bottom
         // u from 0.5 to 1 and v from 0 to 0.5 select the two right texels of the two upper rows,
         // each drawn 8 pixels wide.
         DrawQuad(r, 8, 16, 24, 32, 0.5f, 0, 1, 0.5f);  // the top-right quarter only
     }},
    {"viewport_and_clip_scissor",
     [](TRenderer& r, const auto& t) {
         r.SetFilterMode(0);
         r.SetTexture(t);
         r.PushViewport(TRect(8, 8, 28, 28));
         // Neither rectangle contains the other, so the image depends on both the viewport and the
         // clip.
         r.PushClipRect(TRect(4, 12, 24, 24));
         DrawQuad(r, 0, 0, 20, 20);
         r.PopClipRect();
         r.PopViewport();
     }},
    {"fill_rect_inside_a_frame",
     [](TRenderer& r, const auto&) {
         const float halfRed[4] = {1, 0, 0, 0.5f};
         // Starts beyond the frame's top left corner, so only 12 by 12 of its 16 by 16 pixels can
         // show.
         r.FillRect(TRect(-4, -4, 12, 12), halfRed);
         r.PushViewport(TRect(16, 16, 30, 30));
         const float green[4] = {0, 1, 0, 1};
         r.FillRect(TRect(-10, -10, 5, 5), green);
         r.PopViewport();
     }},
    {"fill_rect_outside_a_frame",
     [](TRenderer& r, const auto&) {
         r.End2d();
         r.EndDraw(false);
         const float halfRed[4] = {1, 0, 0, 0.5f};
         r.FillRect(TRect(-4, -4, 12, 12), halfRed);
         r.PushClipRect(TRect(16, 16, 24, 24));
         const float green[4] = {0, 1, 0, 1};
         // Reaches past the clip rect on all four sides, so the image shows how the clip acts on a
         // fill made outside a frame.
         r.FillRect(TRect(10, 10, 30, 30), green);
         r.PopClipRect();
         // Reopens the frame because the test body still calls EndDraw; 2D stays closed.
         ASSERT_TRUE(r.BeginDraw(true));
     }},
    {"line_list",
     [](TRenderer& r, const auto&) {
         TLitVertex lines[6] = {};
         // Each pair of points is one line: a level one, a slanted one and an upright one drawn
         // from bottom to top. The last two change colour along their length.
         const float points[6][2] = {{1, 1}, {30, 1}, {2, 4}, {28, 29}, {16, 30}, {16, 6}};
         const uint32_t colours[6] = {0xFFFF0000u, 0xFFFF0000u, 0xFF00FF00u, 0xFFFFFF00u, 0xFFFFFFFFu, 0xFF0000FFu};
         for (int i = 0; i < 6; ++i) {
             lines[i].x = points[i][0];
             lines[i].y = points[i][1];
             lines[i].z = 0.1f;
             lines[i].diffuse = colours[i];
         }
         r.SetTexture(nullptr);
         r.DrawVertices(2, TVertexSet::FromLitVertices(lines, 6));
     }},
};

// Each entry of kScenes becomes a test, and its name also selects the golden image, so a renamed
// scene needs its image renamed too.
INSTANTIATE_TEST_SUITE_P(Scenes, TRendererGoldenTest, ::testing::ValuesIn(kScenes), TCaseName());

TEST_F(TGraphicsFixture, TexelTestFindsTheOffsetThatLandsTheCornersOnTheirPixels) {
    Open(64, 64);
    Platform().DetectTexelOffset();
    const float found = Platform().GetTexelOffset();
    EXPECT_GE(found, -0.5f);
    EXPECT_LE(found, 0.4f);
    // Drawn at the found offset, the dark corner texel lands on the quad's first pixel.
    TRenderer& r = *TRenderer::GetInstance();
    std::vector<uint32_t> pixels(16 * 16, 0xFFFFFFFFu);
    // Index 0 is the first texel and 255 = 15 * 16 + 15 the last; the rest stay white.
    pixels[0] = 0xFF000000u;
    pixels[255] = 0xFF000000u;
    auto t = TSurfaceTexture::FromPixels(pixels, 16, 16);
    r.PushClipRect(TRect(0, 0, 64, 64));
    ASSERT_TRUE(r.BeginDraw(false));
    r.Begin2d();
    r.SetFilterMode(0);
    r.SetTexture(t);
    // 16 pixels for 16 texels, so each texel should cover exactly one pixel and a wrong offset
    // would shift the dark corners.
    DrawQuad(r, 10, 10, 26, 26);
    r.End2d();
    r.EndDraw(false);
    const std::vector<uint32_t> back = ReadBack();
    EXPECT_EQ(back[10 * 64 + 10] & 0xFFFFFFu, 0u);
    // The quad's right and bottom edges at 26 are exclusive, so its last pixel is 25, 25. The mask
    // drops the top byte and compares colour only.
    EXPECT_EQ(back[25 * 64 + 25] & 0xFFFFFFu, 0u);
    // The right-hand neighbour must be white, which shows that the dark texel covers no second
    // pixel there.
    EXPECT_EQ(back[10 * 64 + 11] & 0xFFFFFFu, 0xFFFFFFu);
}

}  // namespace
}  // namespace graphicstest
