#include "DisplayTestSupport.h"

#include "os/display/ColorMath.h"
#include "os/display/Raster.h"
#include "os/display/SpanBilinearWide.h"
#include "support/ScopeExit.h"

#include <cmath>
#include <functional>
#include <limits>

namespace displaytest {
namespace {

// How a pattern's texels are covered: all opaque; any alpha; or in runs of five along each row
// of opaque, transparent and any alpha by turns, as pictures with soft edges are.
enum class TAlphas { kOpaque, kMixed, kRuns };

// Distinct, deterministic texels: every one differs from its neighbours.
std::vector<uint32_t> Pattern(int32_t width, int32_t height, TAlphas alphas = TAlphas::kOpaque) {
    std::vector<uint32_t> p(static_cast<size_t>(width) * height);
    uint32_t seed = 12345;
    for (size_t i = 0; i < p.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const size_t x = i % static_cast<size_t>(width), y = i / static_cast<size_t>(width);
        uint32_t alpha = seed << 24;
        if (alphas == TAlphas::kOpaque || (alphas == TAlphas::kRuns && (x / 5 + y) % 3 == 0))
            alpha = 0xFF000000u;
        else if (alphas == TAlphas::kRuns && (x / 5 + y) % 3 == 1)
            alpha = 0;
        p[i] = (seed >> 8) | alpha;
    }
    return p;
}

// A gradient background, so blending shows what it does with the destination; with
// `variedAlpha` its alpha is a gradient too, so blending shows what it does with that.
void PaintBackground(TSurface& s, bool variedAlpha = false) {
    TSurfaceDesc d;
    ASSERT_EQ(s.Lock(nullptr, d, kLockWait), kDisplayOk);
    for (int32_t y = 0; y < d.mHeight; ++y)
        for (int32_t x = 0; x < d.mWidth; ++x) {
            const uint32_t alpha = variedAlpha ? uint32_t(x * 4 + y * 3) : 0xFFu;
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.mSurface) + y * d.mPitch)[x] =
                alpha << 24 | (uint32_t(x * 8) << 16) | (uint32_t(y * 8) << 8) | 0x40;
        }
    s.Unlock(nullptr);
}

using TRasterFixture = TDisplayFixture;

TEST_F(TRasterFixture, QuadAtTexelOffsetMapsTexelsOneToOne) {
    const auto texels = Pattern(16, 16);
    auto texture = MakeTexture(16, 16, texels);
    for (uint32_t filter : {kFilterPoint, kFilterLinear}) {
        SCOPED_TRACE(filter);
        Fill(*mTarget, 0);
        Filter(filter);
        mDevice->SetTexture(0, texture);
        Draw(TPrimitiveType::kTriangleFan, Quad(-0.5f, -0.5f, 15.5f, 15.5f));
        const auto out = ReadTarget();
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const uint32_t want = (x < 16 && y < 16) ? texels[y * 16 + x] : 0;
                ASSERT_EQ(out[y * 32 + x], want) << x << "," << y;
            }
    }
}

TEST_F(TRasterFixture, LitVerticesThroughTheTwoDimensionalProjectionLandLikeScreenVertices) {
    // The engine's 2D projection: pixels from the viewport corner, shifted by the texel offset.
    const float offset = -0.5f;
    TMatrix4 projection = MatrixOrthoOffCenterLH(-offset, 32 - offset, 32 - offset, -offset, 0.1f, 1000.0f);
    projection.m[2][2] = 1;
    projection.m[3][2] = 0;
    mDevice->SetTransform(TTransformState::kProjection, projection);
    const auto texels = Pattern(8, 8);
    mDevice->SetTexture(0, MakeTexture(8, 8, texels));
    struct TLit {
        float x, y, z, reserved;
        uint32_t diffuse, specular;
        float u, v;
    };
    const TLit quad[4] = {{0, 0, 0.1f, 0, 0xFFFFFFFFu, 0, 0, 0},
                          {8, 0, 0.1f, 0, 0xFFFFFFFFu, 0, 1, 0},
                          {8, 8, 0.1f, 0, 0xFFFFFFFFu, 0, 1, 1},
                          {0, 8, 0.1f, 0, 0xFFFFFFFFu, 0, 0, 1}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    Fill(*mTarget, 0);
    ASSERT_EQ(mDevice->BeginScene(), kDisplayOk);
    ASSERT_EQ(mDevice->DrawIndexedPrimitive(TPrimitiveType::kTriangleList, kFvfLitVertex, quad, 4, indices, 6, 0),
              kDisplayOk);
    mDevice->EndScene();
    const auto out = ReadTarget();
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(out[y * 32 + x], (x < 8 && y < 8) ? texels[y * 8 + x] : 0u) << x << "," << y;
}

TEST_F(TRasterFixture, PointAndBilinearMagnification) {
    const std::vector<uint32_t> checker = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,  //
                                           0x80FFFF00, 0xFF000000, 0xFFFF00FF, 0x4000FFFF,  //
                                           0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00,  //
                                           0xFF000000, 0x20FF00FF, 0xFF808080, 0xFFFFFF00};
    mDevice->SetTexture(0, MakeTexture(4, 4, checker));
    for (auto [filter, name] : {std::pair{kFilterPoint, "sample_point"}, std::pair{kFilterLinear, "sample_linear"}}) {
        Fill(*mTarget, 0);
        Filter(filter);
        Draw(TPrimitiveType::kTriangleFan, Quad(-0.5f, -0.5f, 31.5f, 31.5f));
        ExpectGoldenImage(name, ReadTarget(), 32, 32);
    }
}

TEST_F(TRasterFixture, BlendModes) {
    std::vector<uint32_t> sprite(8 * 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            sprite[y * 8 + x] =
                (uint32_t(x * 36) << 24) | (uint32_t(255 - y * 30) << 16) | (uint32_t(y * 30) << 8) | 0xC0;
    auto texture = MakeTexture(8, 8, sprite);
    struct TCase {
        const char* name;
        std::function<void(TDisplayFixture&)> setup;
    };
    const TCase cases[] = {
        {"blend_opaque", [](TDisplayFixture&) {}},
        {"blend_alpha", [](TDisplayFixture& f) { f.Blend(kBlendSourceAlpha, kBlendInvSourceAlpha); }},
        {"blend_additive", [](TDisplayFixture& f) { f.Blend(kBlendOne, kBlendOne); }},
        {"blend_additive_alpha", [](TDisplayFixture& f) { f.Blend(kBlendSourceAlpha, kBlendOne); }},
        {"blend_modulate", [](TDisplayFixture& f) { f.Blend(kBlendDestColor, kBlendZero); }},
        {"blend_inverse_colour", [](TDisplayFixture& f) { f.Blend(kBlendZero, kBlendInvSourceColor); }},
        // Opaque drawing whose alpha is the texture factor (the engine's opaque mode).
        {"blend_factor_alpha",
         [](TDisplayFixture& f) {
             f.mDevice->SetRenderState(TRenderState::kTextureFactor, 0x80FFFFFF);
             f.mDevice->SetTextureStageState(0, TTextureStageState::kAlphaOp, kTopSelectArg1);
             f.mDevice->SetTextureStageState(0, TTextureStageState::kAlphaArg1, kTaTextureFactor);
         }},
        // Alpha mask: the texture's alpha replicated into the colour, added by its own alpha.
        {"blend_alpha_mask",
         [](TDisplayFixture& f) {
             f.Blend(kBlendSourceAlpha, kBlendOne);
             f.mDevice->SetTextureStageState(0, TTextureStageState::kColorOp, kTopSelectArg1);
             f.mDevice->SetTextureStageState(0, TTextureStageState::kColorArg1, kTaTexture | kTaAlphaReplicate);
             f.mDevice->SetTextureStageState(0, TTextureStageState::kAlphaOp, kTopSelectArg1);
             f.mDevice->SetTextureStageState(0, TTextureStageState::kAlphaArg1, kTaTextureFactor);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Set2dDefaults();
        mDevice->SetTextureStageState(0, TTextureStageState::kColorOp, kTopModulate);
        mDevice->SetTextureStageState(0, TTextureStageState::kColorArg1, kTaTexture);
        mDevice->SetTextureStageState(0, TTextureStageState::kAlphaArg1, kTaTexture);
        mDevice->SetRenderState(TRenderState::kTextureFactor, 0xFFFFFFFFu);
        Filter(kFilterLinear);
        mDevice->SetTexture(0, texture);
        PaintBackground(*mTarget);
        c.setup(*this);
        Draw(TPrimitiveType::kTriangleFan, Quad(3.5f, 3.5f, 27.5f, 27.5f, 0xE0FFC080));
        ExpectGoldenImage(c.name, ReadTarget(), 32, 32);
    }
}

TEST_F(TRasterFixture, TextureAddressing) {
    const std::vector<uint32_t> texels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,  //
                                          0xFF00FFFF, 0xFFFF00FF, 0xFF000000, 0xFFFFFFFF,  //
                                          0xFF800000, 0xFF008000, 0xFF000080, 0xFF808000,  //
                                          0xFF008080, 0xFF800080, 0xFF404040, 0xFFC0C0C0};
    mDevice->SetTexture(0, MakeTexture(4, 4, texels));
    for (auto [mode, name] : {std::pair{kAddressWrap, "address_wrap"}, std::pair{kAddressMirror, "address_mirror"},
                              std::pair{kAddressClamp, "address_clamp"}}) {
        mDevice->SetTextureStageState(0, TTextureStageState::kAddressU, mode);
        mDevice->SetTextureStageState(0, TTextureStageState::kAddressV, mode);
        Fill(*mTarget, 0);
        Draw(TPrimitiveType::kTriangleFan, Quad(-0.5f, -0.5f, 31.5f, 31.5f, 0xFFFFFFFFu, -1, -1, 2, 2));
        ExpectGoldenImage(name, ReadTarget(), 32, 32);
    }
}

TEST_F(TRasterFixture, DrawingStaysInsideViewportAndTarget) {
    struct TCase {
        TViewport viewport;
        std::vector<TScreenVertex> triangle;
    };
    const TCase cases[] = {
        {{8, 4, 16, 20, 0, 1}, {V(-100, -100, 0xFF00FF00), V(300, -50, 0xFF00FF00), V(-20, 400, 0xFF00FF00)}},
        {{0, 0, 32, 32, 0, 1}, {V(-1e5f, -1e5f, 0xFF00FF00), V(1e5f, -1e5f, 0xFF00FF00), V(0, 1e5f, 0xFF00FF00)}},
        {{31, 31, 1, 1, 0, 1}, {V(-10, -10, 0xFF00FF00), V(100, -10, 0xFF00FF00), V(-10, 100, 0xFF00FF00)}},
    };
    for (const TCase& c : cases) {
        Fill(*mTarget, 0xFF000000u);
        ASSERT_EQ(mDevice->SetViewport(c.viewport), kDisplayOk);
        Draw(TPrimitiveType::kTriangleList, c.triangle);
        const auto out = ReadTarget();
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const bool inside = x >= int32_t(c.viewport.mX) && x < int32_t(c.viewport.mX + c.viewport.mWidth) &&
                                    y >= int32_t(c.viewport.mY) && y < int32_t(c.viewport.mY + c.viewport.mHeight);
                ASSERT_EQ(out[y * 32 + x], inside ? 0xFF00FF00u : 0xFF000000u) << x << "," << y;
            }
    }
    EXPECT_EQ(mDevice->SetViewport({20, 0, 13, 32, 0, 1}), kDisplayErrInvalidParams);
}

// Adds 1 to green per covered pixel, so a pixel drawn twice shows 2.
void CountCoverage(TDisplayFixture& f) {
    f.Fill(*f.mTarget, 0xFF000000u);
    f.Blend(kBlendOne, kBlendOne);
}

TEST_F(TRasterFixture, TrianglesSharingAnEdgeCoverEachPixelOnce) {
    struct TCase {
        float x0, y0, x1, y1;
    };
    const TCase quads[] = {{2, 2, 20, 20},
                           {1.5f, 1.5f, 17.5f, 9.5f},
                           {0.3f, 0.7f, 29.9f, 30.1f},
                           {4.25f, 3.75f, 4.75f, 25.5f},
                           {-3.1f, 5.5f, 40.2f, 6.5f}};
    for (const TCase& q : quads) {
        SCOPED_TRACE(q.x0);
        CountCoverage(*this);
        const uint32_t one = 0xFF000100u;
        // Two triangles split along a diagonal, plus a fan through the centre point.
        Draw(TPrimitiveType::kTriangleList, {V(q.x0, q.y0, one), V(q.x1, q.y0, one), V(q.x1, q.y1, one),
                                             V(q.x0, q.y0, one), V(q.x1, q.y1, one), V(q.x0, q.y1, one)});
        auto out = ReadTarget();
        const float cx = (q.x0 + q.x1) / 2, cy = (q.y0 + q.y1) / 2;
        CountCoverage(*this);
        Draw(TPrimitiveType::kTriangleFan, {V(cx, cy, one), V(q.x0, q.y0, one), V(q.x1, q.y0, one), V(q.x1, q.y1, one),
                                            V(q.x0, q.y1, one), V(q.x0, q.y0, one)});
        auto fan = ReadTarget();
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                // A centre on the left or top edge is inside; on the right or bottom edge it is not.
                const bool inside = x >= q.x0 && x < q.x1 && y >= q.y0 && y < q.y1;
                ASSERT_EQ(out[y * 32 + x], inside ? 0xFF000100u : 0xFF000000u) << x << "," << y;
                ASSERT_EQ(fan[y * 32 + x], out[y * 32 + x]) << "fan " << x << "," << y;
            }
    }
}

TEST_F(TRasterFixture, CullingByWinding) {
    const std::vector<TScreenVertex> clockwise = {V(2, 2), V(20, 2), V(2, 20)};
    const std::vector<TScreenVertex> counter = {V(2, 2), V(2, 20), V(20, 2)};
    struct TCase {
        uint32_t cull;
        bool clockwiseDrawn, counterDrawn;
    };
    for (const TCase& c : {TCase{kCullNone, true, true}, TCase{kCullClockwise, false, true},
                           TCase{kCullCounterClockwise, true, false}}) {
        mDevice->SetRenderState(TRenderState::kCullMode, c.cull);
        Fill(*mTarget, 0);
        Draw(TPrimitiveType::kTriangleList, clockwise);
        EXPECT_EQ(ReadTarget()[5 * 32 + 5] != 0, c.clockwiseDrawn) << c.cull;
        Fill(*mTarget, 0);
        Draw(TPrimitiveType::kTriangleList, counter);
        EXPECT_EQ(ReadTarget()[5 * 32 + 5] != 0, c.counterDrawn) << c.cull;
    }
}

TEST_F(TRasterFixture, LinesGolden) {
    Fill(*mTarget, 0xFF000000u);
    Draw(TPrimitiveType::kLineList,
         {V(1, 1, 0xFFFF0000), V(30, 1, 0xFFFF0000), V(1, 3, 0xFF00FF00), V(30, 28, 0xFF0000FF), V(3, 30, 0xFFFFFFFF),
          V(10, 5, 0xFFFFFF00), V(20.5f, 10.5f, 0xFF00FFFF), V(20.5f, 10.5f, 0xFF00FFFF)});
    Draw(TPrimitiveType::kLineStrip,
         {V(16, 16, 0xFFFF00FF), V(28, 20, 0xFF00FF00), V(24, 30, 0xFFFFFFFF), V(16, 16, 0xFFFF0000)});
    ExpectGoldenImage("lines", ReadTarget(), 32, 32);
}

TEST_F(TRasterFixture, LineStripLightsEveryPixelOnce) {
    CountCoverage(*this);
    const uint32_t one = 0xFF000100u;
    Draw(TPrimitiveType::kLineStrip, {V(2, 2, one), V(25, 9, one), V(12, 29, one), V(12, 15, one), V(2.5f, 15, one)});
    int lit = 0;
    for (uint32_t p : ReadTarget()) {
        ASSERT_TRUE(p == 0xFF000000u || p == 0xFF000100u) << std::hex << p;
        lit += p != 0xFF000000u;
    }
    // Each segment lights the centres along its major axis from its start to before its end:
    // x 2..24, y 9..28, y 15..28, and x 3..11 for the last one, which ends at 2.5.
    EXPECT_EQ(lit, 23 + 20 + 14 + 9);
}

TEST_F(TRasterFixture, HorizontalLineCoversStartToBeforeEnd) {
    struct TCase {
        float x0, x1;
        int first, last;
    };
    for (const TCase& c : {TCase{0, 10, 0, 9}, TCase{10, 0, 0, 9}, TCase{0.5f, 3.5f, 1, 3}, TCase{-5, 2.2f, 0, 2}}) {
        Fill(*mTarget, 0);
        Draw(TPrimitiveType::kLineList, {V(c.x0, 4, 0xFFFFFFFFu), V(c.x1, 4, 0xFFFFFFFFu)});
        const auto out = ReadTarget();
        for (int x = 0; x < 32; ++x) ASSERT_EQ(out[4 * 32 + x] != 0, x >= c.first && x <= c.last) << c.x0 << " " << x;
    }
}

// A horizontal line of one colour (how text is drawn) goes to the span loops as one run; its
// pixels must be those of points at each pixel it lights, however it is blended, textured,
// shaded or clipped.
TEST_F(TRasterFixture, HorizontalRunsDrawAsTheirPixelsOneByOne) {
    const auto texels = Pattern(4, 4, TAlphas::kMixed);
    auto texture = MakeTexture(4, 4, texels);
    struct TCase {
        const char* name;
        float x0, x1, y;
        int first, last;
        bool textured, blended, flat;
        TViewport viewport;
    };
    const TViewport all{0, 0, 32, 32, 0, 1};
    const TCase cases[] = {
        {"blended", 0.5f, 29.5f, 4.2f, 1, 29, false, true, false, all},
        {"reversed", 27.25f, 2.75f, 9.6f, 3, 27, false, true, false, all},
        {"opaque", 3, 11, 13, 3, 10, false, false, false, all},
        {"flat", 1, 30, 16, 1, 29, false, true, true, all},
        // The same texel at every pixel, filtered and modulated.
        {"textured", 2, 31, 20, 2, 30, true, true, false, all},
        {"clipped", -40, 90, 24, 5, 20, false, true, false, {5, 0, 16, 32, 0, 1}},
        {"clipped textured", -3.5f, 12.5f, 27, 9, 12, true, false, false, {9, 20, 20, 12, 0, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        mDevice->SetTexture(0, c.textured ? texture : nullptr);
        Filter(kFilterLinear);
        mDevice->SetRenderState(TRenderState::kShadeMode, c.flat ? kShadeFlat : kShadeGouraud);
        if (c.blended)
            Blend(kBlendSourceAlpha, kBlendInvSourceAlpha);
        else
            mDevice->SetRenderState(TRenderState::kAlphaBlendEnable, 0);
        ASSERT_EQ(mDevice->SetViewport(c.viewport), kDisplayOk);
        const uint32_t colour = 0xA0C05030u;
        PaintBackground(*mTarget);
        // The flat shade takes the first end's colour; the second's must not matter.
        Draw(TPrimitiveType::kLineList,
             {V(c.x0, c.y, colour, 0.3f, 0.6f), V(c.x1, c.y, c.flat ? 0x40FF00FFu : colour, 0.3f, 0.6f)});
        const auto line = ReadTarget();
        PaintBackground(*mTarget);
        std::vector<TScreenVertex> points;
        for (int x = c.first; x <= c.last; ++x) points.push_back(V(float(x), c.y, colour, 0.3f, 0.6f));
        Draw(TPrimitiveType::kPointList, points);
        EXPECT_EQ(line, ReadTarget());
    }
    // Ends of two colours shade a gradient, never a run of one.
    mDevice->SetRenderState(TRenderState::kShadeMode, kShadeGouraud);
    mDevice->SetTexture(0, nullptr);
    ASSERT_EQ(mDevice->SetViewport(all), kDisplayOk);
    Fill(*mTarget, 0);
    Draw(TPrimitiveType::kLineList, {V(0, 2, 0xFFFF0000u), V(32, 2, 0xFF0000FFu)});
    const auto gradient = ReadTarget();
    EXPECT_EQ(gradient[2 * 32], 0xFFFF0000u);
    EXPECT_GT(gradient[2 * 32 + 31] & 0xFF, 0xF0u);
}

TEST_F(TRasterFixture, PointsLightTheNearestPixel) {
    Fill(*mTarget, 0);
    Draw(TPrimitiveType::kPointList, {V(3, 4, 0xFFFF0000), V(7.5f, 7.49f, 0xFF00FF00), V(-1, 5), V(40, 40)});
    const auto out = ReadTarget();
    EXPECT_EQ(out[4 * 32 + 3], 0xFFFF0000u);
    EXPECT_EQ(out[7 * 32 + 8], 0xFF00FF00u);
    int lit = 0;
    for (uint32_t p : out) lit += p != 0;
    EXPECT_EQ(lit, 2);
}

TEST_F(TRasterFixture, GouraudAndFlatShading) {
    mDevice->SetTexture(0, nullptr);
    for (auto [mode, name] : {std::pair{kShadeGouraud, "shade_gouraud"}, std::pair{kShadeFlat, "shade_flat"}}) {
        mDevice->SetRenderState(TRenderState::kShadeMode, mode);
        Fill(*mTarget, 0);
        Draw(TPrimitiveType::kTriangleStrip,
             {V(0, 0, 0xFFFF0000), V(32, 0, 0xFF00FF00), V(0, 32, 0xFF0000FF), V(32, 32, 0xFFFFFFFF)});
        ExpectGoldenImage(name, ReadTarget(), 32, 32);
    }
}

TEST_F(TRasterFixture, UnboundTextureSamplesWhite) {
    mDevice->SetTexture(0, nullptr);
    Fill(*mTarget, 0);
    Draw(TPrimitiveType::kTriangleFan, Quad(0, 0, 4, 4, 0x80402010));
    EXPECT_EQ(ReadTarget()[1 * 32 + 1], 0x80402010u);
}

TEST_F(TRasterFixture, AlphaTestSkipsPixelsBelowTheReference) {
    mDevice->SetTexture(0, MakeTexture(2, 1, {0x00FF0000u, 0x01FF0000u}));
    mDevice->SetRenderState(TRenderState::kAlphaTestEnable, 1);
    mDevice->SetRenderState(TRenderState::kAlphaFunc, kCmpGreaterEqual);
    mDevice->SetRenderState(TRenderState::kAlphaRef, 1);
    Fill(*mTarget, 0xFF0000FFu);
    Draw(TPrimitiveType::kTriangleFan, Quad(-0.5f, -0.5f, 1.5f, 0.5f));
    const auto out = ReadTarget();
    EXPECT_EQ(out[0], 0xFF0000FFu);
    EXPECT_EQ(out[1], 0x01FF0000u);
}

TEST_F(TRasterFixture, SixteenBitTargetsGetTheirChannelsTopBits) {
    Open(16, 16, FormatR5G6B5());
    Fill(*mTarget, 0);
    mDevice->SetTexture(0, nullptr);
    Blend(kBlendSourceAlpha, kBlendInvSourceAlpha);
    Draw(TPrimitiveType::kTriangleFan, Quad(0, 0, 8, 8, 0xFFFF8040));
    TSurfaceDesc d;
    ASSERT_EQ(mTarget->Lock(nullptr, d, 0), kDisplayOk);
    EXPECT_EQ(*static_cast<uint16_t*>(d.mSurface), (0x1F << 11) | (0x20 << 5) | 0x08);
    mTarget->Unlock(nullptr);
}

TEST_F(TRasterFixture, BadDrawCallsFailWithoutDrawing) {
    Fill(*mTarget, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    Draw(TPrimitiveType::kTriangleList, {V(nan, 0), V(10, 0), V(0, 10), V(inf, -inf), V(1e30f, 0), V(0, 1e30f)});
    Draw(TPrimitiveType::kLineList, {V(nan, 0), V(10, 0), V(-1e30f, 3), V(1e30f, 3)});
    const auto v = Quad(0, 0, 8, 8);
    ASSERT_EQ(mDevice->BeginScene(), kDisplayOk);
    const uint16_t badIndices[3] = {0, 1, 9};
    EXPECT_EQ(
        mDevice->DrawIndexedPrimitive(TPrimitiveType::kTriangleList, kFvfScreenVertex, v.data(), 4, badIndices, 3, 0),
        kDisplayErrInvalidParams);
    EXPECT_EQ(mDevice->DrawPrimitive(TPrimitiveType::kTriangleList, kFvfXyz | kFvfXyzRhw, v.data(), 3, 0),
              kDisplayErrInvalidVertexFormat);
    EXPECT_EQ(mDevice->DrawPrimitive(static_cast<TPrimitiveType>(9), kFvfScreenVertex, v.data(), 3, 0),
              kDisplayErrInvalidPrimitive);
    EXPECT_EQ(mDevice->DrawPrimitive(TPrimitiveType::kTriangleList, kFvfScreenVertex, nullptr, 3, 0),
              kDisplayErrInvalidParams);
    EXPECT_EQ(mDevice->BeginScene(), kDisplayErrInScene);
    mDevice->EndScene();
    EXPECT_EQ(mDevice->DrawPrimitive(TPrimitiveType::kTriangleList, kFvfScreenVertex, v.data(), 3, 0),
              kDisplayErrNotInScene);
    for (uint32_t p : ReadTarget()) ASSERT_EQ(p, 0u);
}

TEST_F(TRasterFixture, NonFiniteTextureCoordinatesAndMaterialsStillDraw) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    mDevice->SetTexture(0, MakeTexture(4, 4, Pattern(4, 4)));
    for (uint32_t filter : {kFilterPoint, kFilterLinear}) {
        for (uint32_t address : {kAddressClamp, kAddressWrap, kAddressMirror}) {
            Filter(filter);
            mDevice->SetTextureStageState(0, TTextureStageState::kAddressU, address);
            mDevice->SetTextureStageState(0, TTextureStageState::kAddressV, address);
            Fill(*mTarget, 0);
            Draw(TPrimitiveType::kTriangleList,
                 {V(0, 0, 0xFFFFFFFFu, nan, 0), V(20, 0, 0xFFFFFFFFu, inf, -inf), V(0, 20, 0xFFFFFFFFu, 1e30f, nan)});
            Draw(TPrimitiveType::kLineList, {V(0, 25, 0xFFFFFFFFu, nan, inf), V(30, 25, 0xFFFFFFFFu, -inf, 1e30f)});
            Draw(TPrimitiveType::kPointList, {V(5, 28, 0xFFFFFFFFu, nan, nan)});
            const auto out = ReadTarget();
            EXPECT_NE(out[2 * 32 + 2], 0u);
            EXPECT_NE(out[25 * 32 + 10], 0u);
            EXPECT_NE(out[28 * 32 + 5], 0u);
        }
    }
    struct TModelVertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    const TModelVertex triangle[3] = {
        {-1, 1, 0.5f, 0, 0, -1, 0, 0}, {1, 1, 0.5f, 0, 0, -1, 1, 0}, {-1, -1, 0.5f, 0, 0, -1, 0, 1}};
    mDevice->SetRenderState(TRenderState::kLighting, 1);
    TMaterial material;
    material.mAmbient = {nan, inf, -inf, nan};
    material.mDiffuse = {nan, nan, nan, nan};
    mDevice->SetMaterial(material);
    ASSERT_EQ(mDevice->BeginScene(), kDisplayOk);
    EXPECT_EQ(mDevice->DrawPrimitive(TPrimitiveType::kTriangleList, kFvfModelVertex, triangle, 3, 0), kDisplayOk);
    TMatrix4 broken = TMatrix4::Identity();
    broken.m[3][3] = nan;
    mDevice->SetTransform(TTransformState::kWorld, broken);
    EXPECT_EQ(mDevice->DrawPrimitive(TPrimitiveType::kTriangleList, kFvfModelVertex, triangle, 3, 0), kDisplayOk);
    mDevice->EndScene();
}

// A 32x32 target's state for one combination of the seven bits: textured, linear, blending,
// alpha from the texture factor, alpha test, opaque target, and blending by adding.
TRasterState StateFor(int bits, const TSurfaceAccess::TTexels& t) {
    const bool textured = bits & 1, linear = bits & 2, blend = bits & 4, factorAlpha = bits & 8, alphaTest = bits & 16,
               opaqueTarget = bits & 32, additive = bits & 64;
    TRasterState st;
    if (textured)
        st.mSampler = {t.mWords, t.mWidth, t.mHeight, t.mPitchWords, kAddressClamp, kAddressClamp, linear, linear};
    if (factorAlpha) {
        st.mAlphaOp = kTopSelectArg1;
        st.mAlphaArg1 = kTaTextureFactor;
        st.mTextureFactor = 0x9AFFFFFF;
    }
    st.mBlend = blend;
    st.mSourceBlend = kBlendSourceAlpha;
    st.mDestBlend = additive ? kBlendOne : kBlendInvSourceAlpha;
    st.mAlphaTest = alphaTest;
    st.mAlphaFunc = kCmpGreaterEqual;
    st.mAlphaRef = 0x60;
    st.mClipRight = st.mClipBottom = 32;
    if (opaqueTarget) st.mStoreMask = 0x00FFFFFF;
    return st;
}

// Every combination of StateFor's bits that is a state of its own (adding needs blending).
std::vector<int> StateBits() {
    std::vector<int> all;
    for (int bits = 0; bits < 128; ++bits)
        if (!(bits & 64) || (bits & 4)) all.push_back(bits);
    return all;
}

TRasterVertex RasterVertex(float x, float y, float u, float v, float b, float g, float r, float a) {
    TRasterVertex p;
    p.x = x, p.y = y, p.u = u, p.v = v;
    p.c[0] = b, p.c[1] = g, p.c[2] = r, p.c[3] = a;
    return p;
}

// The pixels `draw` leaves on a fresh 32x32 target painted by PaintBackground with varied
// alpha, drawing with `state` aimed at it (a target without alpha where the state stores none).
std::vector<uint32_t> DrawnPixels(TDisplayFixture& fixture, const TRasterState& state,
                                  const std::function<void(const TRasterState&)>& draw) {
    const bool opaqueTarget = state.mStoreMask != 0xFFFFFFFFu;
    auto target = fixture.MakeSurface(32, 32, opaqueTarget ? FormatX8R8G8B8() : FormatA8R8G8B8(), kCapsOffscreenPlain);
    PaintBackground(*target, true);
    TRasterState st = state;
    {
        std::lock_guard<std::mutex> lock(TSurfaceAccess::Mutex(*target));
        st.mTarget = TSurfaceAccess::View(*target);
        draw(st);
    }
    return TDisplayFixture::Read(*target);
}

// The specialised span loops must give the general loop's pixels for every state they take.
TEST_F(TRasterFixture, SpecialisedSpansMatchTheGeneralOne) {
    const auto vertex = RasterVertex;
    struct TShape {
        const char* name;
        TRasterVertex a, b, c;
    };
    const TShape shapes[] = {
        // Rotated, scaled, Gouraud, running off the texture's edges.
        {"rotated", vertex(1.3f, 0.6f, -0.1f, 0.05f, 255, 255, 255, 255),
         vertex(30.2f, 4.1f, 1.2f, 0.3f, 10, 50, 90, 130), vertex(9.7f, 29.4f, 0.4f, 1.1f, 200, 170, 140, 110)},
        // One texel per pixel on texel centres, one flat tint: the unit-step loop.
        {"unit step", vertex(-0.5f, -0.5f, 0, 0, 200, 100, 255, 180), vertex(15.5f, -0.5f, 1, 0, 200, 100, 255, 180),
         vertex(-0.5f, 15.5f, 0, 1, 200, 100, 255, 180)},
        {"unit step white", vertex(2.5f, 1.5f, 0, 0, 255, 255, 255, 255), vertex(18.5f, 1.5f, 1, 0, 255, 255, 255, 255),
         vertex(2.5f, 17.5f, 0, 1, 255, 255, 255, 255)},
        // Magnified with one flat colour.
        {"flat", vertex(0, 0, 0.1f, 0.1f, 90, 180, 45, 200), vertex(31, 2, 0.9f, 0.2f, 90, 180, 45, 200),
         vertex(3, 31, 0.2f, 0.8f, 90, 180, 45, 200)},
        // Minified and mirrored, well past every edge of the texture.
        {"minified", vertex(30.6f, 1.2f, -1.3f, 2.2f, 240, 30, 120, 250),
         vertex(2.1f, 3.7f, 2.4f, -0.9f, 240, 30, 120, 250), vertex(17.9f, 30.3f, 0.6f, 0.4f, 60, 200, 255, 90)},
        // A sliver: spans of every short length, none a whole number of blocks.
        {"sliver", vertex(0.2f, 0.3f, 0.0f, 0.0f, 255, 128, 64, 230),
         vertex(11.7f, 31.6f, 0.3f, 1.0f, 20, 128, 220, 140), vertex(3.4f, 31.2f, 1.0f, 0.8f, 255, 255, 255, 255)},
        // Far outside: 4096 lengths of a 16-texel texture are 2^32 in 16.16, so coordinates cut
        // to 32 bits would land inside it.
        {"far out", vertex(0.5f, 0.5f, 4096.1f, 4096.2f, 255, 255, 255, 255),
         vertex(31.5f, 3.5f, 4096.9f, 4096.3f, 255, 255, 255, 255),
         vertex(4.5f, 30.5f, 4096.4f, 4096.8f, 90, 180, 45, 200)},
    };
    struct TTextureSize {
        int32_t width, height;
    };
    // Textures one texel wide or high have no inside to sample without clamping.
    const TTextureSize sizes[] = {{16, 16}, {1, 9}, {9, 1}, {5, 3}};
    // Both the wide loop and the narrow one that processors without it run.
    for (const TTextureSize& size : sizes) {
        const auto texels = Pattern(size.width, size.height, TAlphas::kMixed);
        auto texture = MakeTexture(size.width, size.height, texels);
        const TSurfaceAccess::TTexels t = TSurfaceAccess::SampleTexels(*texture);
        const TScopeExit restore([] { SetWideSpansEnabled(true); });
        for (const bool wide : {true, false}) {
            SetWideSpansEnabled(wide);
            for (const TShape& shape : shapes) {
                for (const int bits : StateBits()) {
                    // The fast loops with whole batches of rows where the triangle suits them.
                    const auto fast = DrawnPixels(*this, StateFor(bits, t), [&](const TRasterState& st) {
                        RasterTriangle(st, SelectSpanFunction(st), SelectRowSpansFunction(st),
                                       {&shape.a, &shape.b, &shape.c, &shape.a});
                    });
                    const auto general = DrawnPixels(*this, StateFor(bits, t), [&](const TRasterState& st) {
                        RasterTriangle(st, GeneralSpan, shape.a, shape.b, shape.c, shape.a);
                    });
                    ASSERT_EQ(fast, general) << shape.name << " " << bits << (wide ? " wide" : " narrow") << " "
                                             << size.width << "x" << size.height;
                }
            }
        }
    }
}

// Two triangles drawn together, row by row, with the halves of each row that meet drawn as one
// row, must leave the pixels of drawing the first and then the second with the general loop.
TEST_F(TRasterFixture, TrianglePairsDrawAsEachTriangleOnItsOwn) {
    const auto texels = Pattern(16, 16, TAlphas::kMixed);
    auto texture = MakeTexture(16, 16, texels);
    const TSurfaceAccess::TTexels t = TSurfaceAccess::SampleTexels(*texture);
    const auto tinted = [](float x, float y, float u, float v) { return RasterVertex(x, y, u, v, 90, 180, 45, 200); };
    struct TQuad {
        const char* name;
        TRasterVertex a, b, c, d;  // a fan: triangles (a, b, c) and (a, c, d)
    };
    const TQuad quads[] = {
        // A rotated, scaled sprite whose corners run off the texture: most rows meet on the diagonal.
        {"rotated", tinted(14.2f, -3.1f, 0, 0), tinted(34.6f, 13.3f, 1, 0), tinted(17.9f, 34.7f, 1, 1),
         tinted(-2.4f, 18.2f, 0, 1)},
        // Not a parallelogram: each half has its own texture mapping.
        {"trapezoid", tinted(3.3f, 2.2f, -0.2f, 0), tinted(28.4f, 5.9f, 1.3f, 0.1f), tinted(24.1f, 29.6f, 0.9f, 1.2f),
         tinted(9.8f, 25.3f, 0.1f, 0.8f)},
        // Pixel centres exactly on the shared edge and on the corners.
        {"on centres", tinted(2, 2, 0, 0), tinted(29, 2, 1, 0), tinted(29, 29, 1, 1), tinted(2, 29, 0, 1)},
        // One texel per pixel: the halves go to the copying loop one by one.
        {"unit step", tinted(-0.5f, -0.5f, 0, 0), tinted(15.5f, -0.5f, 1, 0), tinted(15.5f, 15.5f, 1, 1),
         tinted(-0.5f, 15.5f, 0, 1)},
        // Halves of different colours, which no single pass can take.
        {"two colours", tinted(1.2f, 1.7f, 0, 0), tinted(30.1f, 3.3f, 1, 0),
         RasterVertex(27.8f, 30.4f, 1, 1, 250, 20, 120, 160), RasterVertex(2.9f, 28.6f, 0, 1, 10, 200, 60, 240)},
        // The second triangle folds back over the first, so the two overlap and blend twice.
        {"overlapping", tinted(2.1f, 3.4f, 0, 0), tinted(30.2f, 6.7f, 1, 0), tinted(8.8f, 29.1f, 0, 1),
         tinted(26.5f, 27.3f, 1, 1)},
        // Texture coordinates past 32 bits in the lower rows only: rows the wide loop cannot
        // take go to the narrow one between rows it takes.
        {"far", tinted(2.3f, 2.1f, 0, 0), tinted(29.6f, 2.4f, 0.01f, 0), tinted(29.2f, 29.7f, 3000, 1),
         tinted(2.2f, 29.4f, 2990, 1)},
        // Half a texel per pixel, far out as in "far", with both halves on one mapping: rows the
        // wide loop cannot take, whose two spans the narrow one draws as one.
        {"far, one mapping", tinted(2.5f, 2.5f, 3000, 0), tinted(30.5f, 2.5f, 3000.875f, 0),
         tinted(30.5f, 30.5f, 3000.875f, 0.875f), tinted(2.5f, 30.5f, 3000, 0.875f)},
        // Thin halves: meeting spans of every short length.
        {"sliver", tinted(0.2f, 0.3f, 0, 0), tinted(5.9f, 1.1f, 1, 0), tinted(12.7f, 31.6f, 1, 1),
         tinted(6.1f, 30.2f, 0, 1)},
    };
    const TScopeExit restore([] { SetWideSpansEnabled(true); });
    for (const bool wide : {true, false}) {
        SetWideSpansEnabled(wide);
        for (const TQuad& quad : quads) {
            for (const int bits : StateBits()) {
                const auto paired = DrawnPixels(*this, StateFor(bits, t), [&](const TRasterState& st) {
                    RasterTrianglePair(st, SelectSpanFunction(st), SelectRowSpansFunction(st),
                                       {&quad.a, &quad.b, &quad.c, &quad.b}, {&quad.a, &quad.c, &quad.d, &quad.c});
                });
                const auto separate = DrawnPixels(*this, StateFor(bits, t), [&](const TRasterState& st) {
                    RasterTriangle(st, GeneralSpan, quad.a, quad.b, quad.c, quad.b);
                    RasterTriangle(st, GeneralSpan, quad.a, quad.c, quad.d, quad.c);
                });
                ASSERT_EQ(paired, separate) << quad.name << " " << bits << (wide ? " wide" : " narrow");
            }
        }
    }
}

// The unit-step loop against the general one for one texture (`opaque`: known to be so).
void UnitStepSpansMatchTheGeneralOneFor(TDisplayFixture& fixture, const TSurfaceAccess::TTexels& t, bool opaque) {
    struct TDiffuse {
        const char* name;
        float b, g, r, a;
    };
    const TDiffuse diffuses[] = {
        {"white", 255, 255, 255, 255}, {"white, translucent", 255, 255, 255, 128}, {"tinted", 200, 100, 255, 180}};
    struct TTweak {
        uint32_t factorAlpha, ref;
    };
    // 256 is the highest reference the device passes on: nothing passes it.
    const TTweak tweaks[] = {{0x9A, 0x60}, {0xFF, 0xFF}, {0x00, 0x01}, {0xFF, 0x100}, {0x01, 0x00}};
    struct TPlacement {
        const char* name;
        float x0, y0, x1, y1, u0, u1;
    };
    // The whole texture, and its middle columns only, so that rows start part way along it;
    // each quad's two halves give rows of every length.
    const TPlacement placements[] = {{"whole", 3.5f, 2.5f, 19.5f, 18.5f, 0, 1},
                                     {"middle", 6.5f, 9.5f, 15.5f, 25.5f, 3 / 16.0f, 12 / 16.0f}};
    for (const TDiffuse& d : diffuses) {
        for (const TPlacement& p : placements) {
            const auto corner = [&](float x, float y, float u, float v) {
                return RasterVertex(x, y, u, v, d.b, d.g, d.r, d.a);
            };
            const TRasterVertex a = corner(p.x0, p.y0, p.u0, 0), b = corner(p.x1, p.y0, p.u1, 0),
                                c = corner(p.x1, p.y1, p.u1, 1), e = corner(p.x0, p.y1, p.u0, 1);
            for (const TTweak& tweak : tweaks) {
                for (const int bits : StateBits()) {
                    if (!(bits & 1)) continue;
                    TRasterState state = StateFor(bits, t);
                    state.mSampler.mOpaque = opaque;
                    state.mTextureFactor = (state.mTextureFactor & 0xFFFFFFu) | tweak.factorAlpha << 24;
                    state.mAlphaRef = tweak.ref;
                    const auto fast = DrawnPixels(fixture, state, [&](const TRasterState& st) {
                        RasterTrianglePair(st, SelectSpanFunction(st), SelectRowSpansFunction(st), {&a, &b, &c, &b},
                                           {&a, &c, &e, &c});
                    });
                    const auto general = DrawnPixels(fixture, state, [&](const TRasterState& st) {
                        RasterTriangle(st, GeneralSpan, a, b, c, b);
                        RasterTriangle(st, GeneralSpan, a, c, e, c);
                    });
                    ASSERT_EQ(fast, general) << d.name << " " << p.name << " factor " << tweak.factorAlpha << " ref "
                                             << tweak.ref << " bits " << bits << (opaque ? " opaque" : "");
                }
            }
        }
    }
}

// Pictures drawn at their own size have a loop of their own, which copies groups of opaque
// texels and skips groups of transparent ones; a picture known to be opaque all over is
// stored without a look at its alpha. Over every state, and every diffuse colour, texture
// factor alpha and alpha reference that change which groups those are, it must leave the
// general loop's pixels.
TEST_F(TRasterFixture, UnitStepSpansMatchTheGeneralOne) {
    for (const TAlphas alphas : {TAlphas::kRuns, TAlphas::kOpaque}) {
        auto texture = MakeTexture(16, 16, Pattern(16, 16, alphas));
        const TSurfaceAccess::TTexels t = TSurfaceAccess::SampleTexels(*texture);
        const bool opaque = TSurfaceAccess::AllOpaque(*texture);
        ASSERT_EQ(opaque, alphas == TAlphas::kOpaque);
        UnitStepSpansMatchTheGeneralOneFor(*this, t, opaque);
        if (HasFatalFailure()) return;
    }
}

// Whether a texture is opaque all over follows its pixels through every way of writing them.
TEST_F(TRasterFixture, TexturesKnowWhetherEveryTexelIsOpaque) {
    std::vector<uint32_t> opaque = Pattern(8, 8);
    std::vector<uint32_t> oneBelow = opaque;
    oneBelow[63] = (oneBelow[63] & 0xFFFFFFu) | 0xFE000000u;
    struct TCase {
        const char* name;
        TPixelFormat format;
        const std::vector<uint32_t>* texels;
        bool expected;
    };
    const TCase cases[] = {
        {"opaque", FormatA8R8G8B8(), &opaque, true},
        {"last texel short of opaque", FormatA8R8G8B8(), &oneBelow, false},
        {"16-bit, alpha in four bits", FormatA4R4G4B4(), &opaque, true},
        {"16-bit, one texel below", FormatA4R4G4B4(), &oneBelow, true},  // 0xFE keeps the top four bits
        {"no alpha stored", FormatX8R8G8B8(), &oneBelow, true},
        {"five-six-five", FormatR5G6B5(), &oneBelow, true},
    };
    for (const TCase& c : cases) {
        auto texture = MakeTexture(8, 8, *c.texels, c.format);
        EXPECT_EQ(TSurfaceAccess::AllOpaque(*texture), c.expected) << c.name;
    }
    // Asked again after a change of pixels: by a lock, a fill, a draw into it.
    auto texture = MakeTexture(8, 8, opaque);
    ASSERT_TRUE(TSurfaceAccess::AllOpaque(*texture));
    TSurfaceDesc desc;
    ASSERT_EQ(texture->Lock(nullptr, desc, kLockWait), kDisplayOk);
    // One texel in the middle of the second row.
    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.mSurface) + desc.mPitch)[4] = 0x80FFFFFFu;
    ASSERT_EQ(texture->Unlock(nullptr), kDisplayOk);
    EXPECT_FALSE(TSurfaceAccess::AllOpaque(*texture)) << "after a lock";
    Fill(*texture, 0xFF102030u);
    EXPECT_TRUE(TSurfaceAccess::AllOpaque(*texture)) << "after a fill";
    Fill(*texture, 0x00102030u);
    EXPECT_FALSE(TSurfaceAccess::AllOpaque(*texture)) << "after a transparent fill";
}

// The loops add by source alpha as a saturated sum of the target and the source's share,
// d + s a / 255 rounded; the general loop divides the whole (s a + d 255) / 255. Every value
// of a channel must come out the same.
TEST(TColorMath, AddingBySourceAlphaRoundsAsTheGeneralBlend) {
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t s = 0; s < 256; ++s)
            for (uint32_t d = 0; d < 256; ++d) {
                const uint32_t general = std::min<uint32_t>(255, Div255(s * a + d * 255));
                const uint32_t added = BlendAdd(Pack(s, 0, 0, a), Pack(d, 0, 0, 0)) & 0xFF;
                if (added != general) FAIL() << "source " << s << " alpha " << a << " target " << d;
            }
}

// Every kind of triangle draw call pairs its triangles; each must still draw what the same
// triangles drawn one per call draw.
TEST_F(TRasterFixture, TrianglesOfOneCallDrawAsTheyDoOnePerCall) {
    const auto texels = Pattern(16, 16, TAlphas::kMixed);
    mDevice->SetTexture(0, MakeTexture(16, 16, texels));
    mDevice->SetRenderState(TRenderState::kAlphaBlendEnable, 1);
    mDevice->SetRenderState(TRenderState::kSourceBlend, kBlendSourceAlpha);
    mDevice->SetRenderState(TRenderState::kDestBlend, kBlendInvSourceAlpha);
    mDevice->SetTextureStageState(0, TTextureStageState::kMagFilter, kFilterLinear);
    mDevice->SetTextureStageState(0, TTextureStageState::kMinFilter, kFilterLinear);
    using TVertex = TScreenVertex;
    // A ring of five quads around a centre: fans, strips and lists of up to ten triangles.
    std::vector<TVertex> ring;
    for (int i = 0; i < 11; ++i) {
        const float angle = 0.6f * float(i), radius = (i % 2) ? 13.5f : 7.25f;
        ring.push_back(V(16.3f + radius * std::cos(angle), 15.8f + radius * std::sin(angle), 0xC0A0F0E0u,
                         0.5f + 0.6f * std::cos(angle), 0.5f + 0.6f * std::sin(angle)));
    }
    const TVertex centre = V(16.1f, 16.2f, 0xC0A0F0E0u, 0.5f, 0.5f);
    std::vector<TVertex> fan{centre};
    fan.insert(fan.end(), ring.begin(), ring.end());
    // Each call's triangles as a list, in the order the call draws them.
    auto fanTriangles = [&] {
        std::vector<TVertex> list;
        for (size_t i = 2; i < fan.size(); ++i) list.insert(list.end(), {fan[0], fan[i - 1], fan[i]});
        return list;
    };
    auto stripTriangles = [&] {
        std::vector<TVertex> list;
        for (size_t i = 2; i < ring.size(); ++i) {
            if (i % 2 == 0)
                list.insert(list.end(), {ring[i - 2], ring[i - 1], ring[i]});
            else
                list.insert(list.end(), {ring[i - 1], ring[i - 2], ring[i]});
        }
        return list;
    };
    struct TCall {
        const char* name;
        TPrimitiveType type;
        std::vector<TVertex> vertices, triangles;
    };
    const TCall calls[] = {{"fan", TPrimitiveType::kTriangleFan, fan, fanTriangles()},
                           {"strip", TPrimitiveType::kTriangleStrip, ring, stripTriangles()},
                           {"list", TPrimitiveType::kTriangleList, fanTriangles(), fanTriangles()}};
    for (const TCall& call : calls) {
        PaintBackground(*mTarget);
        ASSERT_EQ(mDevice->BeginScene(), kDisplayOk);
        ASSERT_EQ(mDevice->DrawPrimitive(call.type, kFvfScreenVertex, call.vertices.data(),
                                         static_cast<uint32_t>(call.vertices.size()), 0),
                  kDisplayOk);
        mDevice->EndScene();
        const auto together = Read(*mTarget);
        PaintBackground(*mTarget);
        ASSERT_EQ(mDevice->BeginScene(), kDisplayOk);
        for (size_t i = 0; i < call.triangles.size(); i += 3)
            ASSERT_EQ(mDevice->DrawPrimitive(TPrimitiveType::kTriangleList, kFvfScreenVertex, &call.triangles[i], 3, 0),
                      kDisplayOk);
        mDevice->EndScene();
        EXPECT_EQ(together, Read(*mTarget)) << call.name;
    }
}

}  // namespace
}  // namespace displaytest

namespace displaytest {
namespace {

using TDeviceFixture = TDisplayFixture;

TEST_F(TDeviceFixture, DrawingIntoATextureThenDrawingWithIt) {
    auto texture = MakeSurface(8, 8, FormatA8R8G8B8(), kCapsTexture | kCaps3DDevice);
    ASSERT_EQ(mDevice->SetRenderTarget(texture, 0), kDisplayOk);
    TViewport port;
    mDevice->GetViewport(port);
    EXPECT_EQ(port.mWidth, 8u);
    ASSERT_EQ(mDevice->BeginScene(), kDisplayOk);
    ASSERT_EQ(mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF102030u, 1.0f, 0), kDisplayOk);
    const TDisplayRect corner{0, 0, 2, 2};
    ASSERT_EQ(mDevice->Clear(1, &corner, kClearTarget, 0x80FF0000u, 1.0f, 0), kDisplayOk);
    mDevice->EndScene();
    ASSERT_EQ(mDevice->SetRenderTarget(mTarget, 0), kDisplayOk);
    mDevice->SetTexture(0, texture);
    Fill(*mTarget, 0);
    Draw(TPrimitiveType::kTriangleFan, Quad(-0.5f, -0.5f, 7.5f, 7.5f));
    const auto out = ReadTarget();
    EXPECT_EQ(out[0], 0x80FF0000u);
    EXPECT_EQ(out[3 * 32 + 3], 0xFF102030u);
    // A plain surface without the 3D capability cannot be drawn into.
    EXPECT_EQ(mDevice->SetRenderTarget(MakeSurface(8, 8, FormatA8R8G8B8(), kCapsOffscreenPlain), 0),
              kDisplayErrInvalidParams);
}

TEST_F(TDeviceFixture, ZBuffersAreKeptButNotTested) {
    auto z = MakeSurface(32, 32, FormatZBuffer16(), kCapsZBuffer);
    ASSERT_TRUE(z);
    ASSERT_EQ(mTarget->AddAttachedSurface(z), kDisplayOk);
    std::shared_ptr<TSurface> attached;
    ASSERT_EQ(mTarget->GetAttachedSurface({kCapsZBuffer, 0}, attached), kDisplayOk);
    EXPECT_EQ(attached, z);
    EXPECT_EQ(mTarget->AddAttachedSurface(MakeSurface(16, 16, FormatZBuffer16(), kCapsZBuffer)),
              kDisplayErrInvalidParams);
    mDevice->SetRenderState(TRenderState::kZEnable, 1);
    Fill(*mTarget, 0);
    // The second, farther triangle still draws: depth is not compared.
    Draw(TPrimitiveType::kTriangleFan, Quad(0, 0, 8, 8, 0xFFFF0000));
    std::vector<TScreenVertex> far = Quad(0, 0, 8, 8, 0xFF00FF00);
    for (auto& v : far) v.z = 0.9f;
    Draw(TPrimitiveType::kTriangleFan, far);
    EXPECT_EQ(ReadTarget()[0], 0xFF00FF00u);
    EXPECT_EQ(mTarget->DeleteAttachedSurface(0, z.get()), kDisplayOk);
    EXPECT_EQ(mTarget->GetAttachedSurface({kCapsZBuffer, 0}, attached), kDisplayErrNotFound);
}

TEST_F(TDeviceFixture, ModelVerticesAreLitByAmbientAndEmissive) {
    struct TModelVertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    // Identity transforms map (-1..1) onto the viewport.
    const TModelVertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0},
                                  {1, 1, 0.5f, 0, 0, -1, 1, 0},
                                  {1, -1, 0.5f, 0, 0, -1, 1, 1},
                                  {-1, -1, 0.5f, 0, 0, -1, 0, 1}};
    mDevice->SetRenderState(TRenderState::kLighting, 1);
    mDevice->SetRenderState(TRenderState::kAmbient, 0xFF808080u);
    TMaterial material;
    material.mDiffuse = {1, 1, 1, 1};
    material.mAmbient = {1, 0.5f, 0, 1};
    material.mEmissive = {0, 0, 0.25f, 0};
    mDevice->SetMaterial(material);
    mDevice->SetTexture(0, nullptr);
    Fill(*mTarget, 0);
    ASSERT_EQ(mDevice->BeginScene(), kDisplayOk);
    ASSERT_EQ(mDevice->DrawPrimitive(TPrimitiveType::kTriangleFan, kFvfModelVertex, quad, 4, 0), kDisplayOk);
    mDevice->EndScene();
    const auto out = ReadTarget();
    // red 0.5 x 1, green 0.5 x 0.5, blue 0.25 emissive; alpha from the diffuse colour.
    EXPECT_EQ(out[16 * 32 + 16], 0xFF804040u);
    EXPECT_EQ(out[0], 0xFF804040u);
    EXPECT_EQ(out[31 * 32 + 31], 0xFF804040u);
}

}  // namespace
}  // namespace displaytest
