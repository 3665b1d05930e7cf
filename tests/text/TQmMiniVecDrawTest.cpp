#include "text/TQmMiniVecDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "support/GoldenImage.h"
#include "MvecImageBuilder.h"
#include "text/BuiltinFont.h"
#include "text/MiniVecMemoryTarget.h"
#include "text/TMiniVecFont.h"

namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

TMvecOutline OutlineOf(const std::vector<std::uint8_t>& bytes) {
    return TMvecOutline{bytes.data(), bytes.data() + bytes.size()};
}

// A rasteriser drawing into a memory picture, with white text on opaque black.
struct TDrawRig {
    explicit TDrawRig(int width = 64, int height = 32) : lines(width, height), draw(&lines) {
        lines.Image().Clear(kOpaqueBlack);
        lines.KeepVertices(true);
        draw.SetColor(1, TVec4(1, 1, 1, 1), 1);
    }
    void Draw(const std::vector<std::uint8_t>& outline, float x, float y, int qx = 0, int qy = 0) {
        draw.Begin(x, y, nullptr);
        draw.DrawGlyph(OutlineOf(outline), qx, qy);
        draw.Flush();
    }
    int Alpha(int x, int y) const { return static_cast<int>(lines.Image().At(x, y) & 0xFF); }

    TMiniVecMemoryLines lines;
    TQmMiniVecDraw draw;
};

// With 4 quarter pixels per unit, a box from y -1.25 to -0.25 units covers the four
// sub-scanlines of the pixel row just above the pen, and x from 0 to n/4 covers n quarters of
// the pen's pixel.
TEST(TQmMiniVecDraw, CoverageLevelsCountSamplesOfFourByFour) {
    struct Case {
        double quarters;  // across
        double rows;      // sub-scanlines, from the bottom of the pixel row up
        int alpha;        // on white drawn opaque over black: the blue channel
    };
    const Case cases[] = {
        {4, 4, 255},  // level 15: 256 * 255 >> 8
        {1, 4, 63},   // 4 samples, level 3: 64 * 255 >> 8
        {2, 2, 63},   // 4 samples
        {1, 1, 15},   // 1 sample, level 0
        {3, 4, 191},  // 12 samples
        {4, 3, 191},
    };
    for (const Case& c : cases) {
        TDrawRig rig;
        rig.draw.mScaleX = rig.draw.mScaleY = 4;
        const double top = -0.25 - c.rows / 4;
        const auto glyph = TOutlineBytes().Box(0, top, c.quarters / 4, -0.25).End().Bytes();
        rig.Draw(glyph, 10, 10);
        EXPECT_EQ(rig.Alpha(10, 9), c.alpha) << c.quarters << " x " << c.rows;
        EXPECT_EQ(rig.Alpha(11, 9), 0) << c.quarters << " x " << c.rows;
        EXPECT_EQ(rig.Alpha(10, 8), 0) << c.quarters << " x " << c.rows;
        EXPECT_EQ(rig.Alpha(10, 10), 0) << c.quarters << " x " << c.rows;
    }
}

TEST(TQmMiniVecDraw, ReplayFromTheRunCacheIsIdenticalAndTakesTheCurrentColours) {
    TMiniVecFont font;
    const auto image = GetBuiltinFontImage();
    ASSERT_TRUE(font.Load(image.data(), image.size()));
    const TMvecOutline g = font.GetGlyphOutline(font.FindGlyph('g'));
    ASSERT_TRUE(g);

    TDrawRig rig(64, 64);
    rig.draw.mScaleX = rig.draw.mScaleY = 3;
    rig.draw.Begin(20.25f, 40, nullptr);
    rig.draw.DrawGlyph(g, 0, 0);
    rig.draw.Flush();
    const std::vector<TMiniVecVertex> first = rig.lines.GetVertices();
    const std::vector<std::uint32_t> firstImage = rig.lines.Image().GetPixels();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(rig.draw.GetRunCache().GetGlyphCount(), 1);

    // The same phase at a whole pixel further on replays: the same runs, moved.
    rig.draw.SetColor(1, TVec4(1, 0, 0, 1), 1);
    rig.draw.Begin(21.25f, 40, nullptr);
    rig.draw.DrawGlyph(g, 4, 0);
    rig.draw.Flush();
    EXPECT_EQ(rig.draw.GetRunCache().GetGlyphCount(), 1);
    const std::vector<TMiniVecVertex>& all = rig.lines.GetVertices();
    ASSERT_EQ(all.size(), 2 * first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        const TMiniVecVertex& replayed = all[first.size() + i];
        EXPECT_EQ(replayed.x, first[i].x + 2) << i;
        EXPECT_EQ(replayed.y, first[i].y) << i;
        EXPECT_EQ(replayed.diffuse & 0xFF000000u, first[i].diffuse & 0xFF000000u) << i;
        EXPECT_EQ(replayed.diffuse & 0x00FFFFFFu, 0x00FF0000u) << i;
    }

    // Another phase or scale is a new glyph.
    rig.draw.Begin(20.5f, 40, nullptr);
    rig.draw.DrawGlyph(g, 0, 0);
    rig.draw.mScaleY = 3.5f;
    rig.draw.DrawGlyph(g, 0, 0);
    rig.draw.Flush();
    EXPECT_EQ(rig.draw.GetRunCache().GetGlyphCount(), 3);

    // Drawn again where it was first drawn, the replay paints the very same picture.
    TDrawRig again(64, 64);
    again.draw.mScaleX = again.draw.mScaleY = 3;
    for (int pass = 0; pass < 2; ++pass) {
        again.lines.Image().Clear(kOpaqueBlack);
        again.draw.Begin(20.25f, 40, nullptr);
        again.draw.DrawGlyph(g, 0, 0);
        again.draw.Flush();
        EXPECT_EQ(again.lines.Image().GetPixels(), firstImage) << pass;
    }
    EXPECT_EQ(again.draw.GetRunCache().GetGlyphCount(), 1);
}

TEST(TQmMiniVecDraw, StrokesLieUnderTheFill) {
    TDrawRig rig(16, 16);
    rig.draw.mScaleX = rig.draw.mScaleY = 4;
    rig.draw.mThickness = {1, 0};
    rig.draw.SetColor(255, TVec4(1, 0, 0, 1), 1);
    // A 4 x 4 pixel box whose edges lie on pixel boundaries, ringed by a one-pixel stroke.
    rig.Draw(TOutlineBytes().Box(0, -4.25, 4, -0.25).End().Bytes(), 6, 12);
    for (int y = 8; y <= 11; ++y) {
        for (int x = 6; x <= 9; ++x) EXPECT_EQ(rig.lines.Image().At(x, y), 0xFFFFFFFFu) << x << "," << y;
    }
    // Around the box, the stroke.
    EXPECT_EQ(rig.lines.Image().At(5, 9), 0xFFFF0000u);
    EXPECT_EQ(rig.lines.Image().At(10, 9), 0xFFFF0000u);
    EXPECT_EQ(rig.lines.Image().At(7, 7), 0xFFFF0000u);
    EXPECT_EQ(rig.lines.Image().At(7, 12), 0xFFFF0000u);
    EXPECT_EQ(rig.lines.Image().At(3, 9), kOpaqueBlack);
    ExpectGoldenImage("stroke_under_fill", rig.lines.Image().GetPixels(), 16, 16);
}

// Glyphs of the built-in font in every style the layout asks for: sizes, sub-pixel phases,
// italic, rotation, an outline, a bold stroke over an outline.
TEST(TQmMiniVecDraw, GlyphStylesMatchTheGoldenPicture) {
    TMiniVecFont font;
    const auto image = GetBuiltinFontImage();
    ASSERT_TRUE(font.Load(image.data(), image.size()));
    TDrawRig rig(220, 120);
    struct Style {
        float scale;
        float x, y;
        bool italic;
        float degrees;
        float outline, bold;
    };
    const Style styles[] = {
        {2, 4, 28, false, 0, 0, 0},       {3, 44.25f, 28, false, 0, 0, 0}, {3, 98.5f, 28.75f, true, 0, 0, 0},
        {3, 160, 28, false, 30, 0, 0},    {3, 4, 80, false, 0, 1.5f, 0},   {3, 60, 80, false, 0, 1, 0.5f},
        {1.25f, 120, 80, false, 0, 0, 0},
    };
    rig.draw.SetColor(255, TVec4(0.9f, 0.2f, 0.1f, 1), 1);
    rig.draw.SetColor(254, TVec4(0.2f, 0.4f, 1, 1), 1);
    for (const Style& st : styles) {
        rig.draw.mScaleX = rig.draw.mScaleY = st.scale;
        rig.draw.mItalic = st.italic;
        const float radians = st.degrees * 3.14159265f / 180;
        rig.draw.mCos = std::cos(radians);
        rig.draw.mSin = std::sin(radians);
        rig.draw.mThickness = {st.outline + st.bold, st.outline > 0 ? st.bold : 0};
        rig.draw.Begin(st.x, st.y, nullptr);
        int pen = 0;
        for (char c : std::string("Rg&")) {
            const int index = font.FindGlyph(static_cast<unsigned char>(c));
            rig.draw.DrawGlyph(font.GetGlyphOutline(index), pen, 0);
            pen += static_cast<int>(std::lround(font.GetAdvance(index) * st.scale));
        }
    }
    rig.draw.Flush();
    ExpectGoldenImage("glyph_styles", rig.lines.Image().GetPixels(), 220, 120);
}

TEST(TQmMiniVecDraw, AnOutlineBeyondTheEdgeCapacityIsDrawnWhole) {
    // 300 one-pixel bars, two pixels apart: 600 edges that are not horizontal.
    TOutlineBytes bars;
    for (int i = 0; i < 300; ++i) bars.Box(0.5 * i, -5.0 / 16, 0.5 * i + 0.25, -1.0 / 16);
    TDrawRig rig(620, 4);
    rig.draw.mScaleX = rig.draw.mScaleY = 16;
    rig.Draw(bars.End().Bytes(), 0, 2);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(rig.Alpha(2 * i, 1), 255) << i;
        ASSERT_EQ(rig.Alpha(2 * i + 1, 1), 0) << i;
    }
}

TEST(TQmMiniVecDraw, RunsAreCutAtTheCoverageRowsEnds) {
    // A bar 4000 pixels wide (32 pixels per unit) centred on the pen.
    TDrawRig rig(8, 8);
    rig.draw.mScaleX = rig.draw.mScaleY = 128;
    rig.Draw(TOutlineBytes().Box(-62.5, -0.25, 62.5, -0.0078125).End().Bytes(), 5000, 4);
    ASSERT_FALSE(rig.lines.GetVertices().empty());
    for (const TMiniVecVertex& v : rig.lines.GetVertices()) {
        EXPECT_GE(v.x, 5000 - 1600);
        EXPECT_LE(v.x, 5000 + 1601);
    }
}

// Damaged streams end the glyph where they stop; what was read is drawn, and the glyph's runs
// in the cache end, so a replay gives the same lines.
TEST(TQmMiniVecDraw, DamagedOutlinesStopWhereTheyStop) {
    const auto box = TOutlineBytes().Box(0, -2.25, 2, -0.25).Bytes();
    auto with = [&](std::initializer_list<std::uint8_t> tail) {
        std::vector<std::uint8_t> bytes = box;
        bytes.insert(bytes.end(), tail);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> outline;
        bool draws;
    };
    const Case cases[] = {
        {"no end command", box, true},
        {"an unknown command", with({9, 5, 0, 0, 0, 0, 8}), true},
        {"cut inside a line", with({5, 1}), true},
        {"cut before the first command ends", {5, 0}, false},
        {"only the end", {8}, false},
        {"a line without a move", TOutlineBytes().Fill(1).Line(3, -3).Line(0, -3).Line(0, 0).End().Bytes(), true},
    };
    for (const Case& c : cases) {
        TDrawRig rig(16, 16);
        rig.draw.mScaleX = rig.draw.mScaleY = 4;
        rig.Draw(c.outline, 4, 8);
        const int lines = rig.lines.GetLineCount();
        EXPECT_EQ(lines > 0, c.draws) << c.what;
        rig.Draw(c.outline, 4, 8);
        EXPECT_EQ(rig.lines.GetLineCount(), 2 * lines) << c.what;
        EXPECT_EQ(rig.draw.GetRunCache().GetGlyphCount(), 1) << c.what;
    }
}

TEST(TQmMiniVecDraw, SettingsOutOfRangeDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float scaleX, scaleY, thickness, cos, sin, x;
    };
    const Case cases[] = {
        {"no width", 0, 4, 0, 1, 0, 4},
        {"scale not a number", nan, 4, 0, 1, 0, 4},
        {"endless scale", 4, inf, 0, 1, 0, 4},
        {"huge scale", 4, 1.0e6f, 0, 1, 0, 4},
        {"huge width", 1.0e7f, 4, 0, 1, 0, 4},
        {"endless stroke", 4, 4, inf, 1, 0, 4},
        {"rotation not a number", 4, 4, 0, nan, nan, 4},
        // The stroke's offsets overflow to endless and undefined points.
        {"a stroke at a vanishing scale", 1.0e-38f, 1.0e-38f, 2, 1, 0, 4},
    };
    for (const Case& c : cases) {
        TDrawRig rig(16, 16);
        rig.draw.mScaleX = c.scaleX;
        rig.draw.mScaleY = c.scaleY;
        rig.draw.mThickness = {c.thickness, 0};
        rig.draw.mCos = c.cos;
        rig.draw.mSin = c.sin;
        rig.Draw(TOutlineBytes().Box(0, -2, 2, 0).End().Bytes(), c.x, 8);
        EXPECT_EQ(rig.lines.GetLineCount(), 0) << c.what;
    }
    // A pen position that is no number lands somewhere but faults nowhere.
    TDrawRig rig(16, 16);
    rig.draw.mScaleX = rig.draw.mScaleY = 4;
    rig.Draw(TOutlineBytes().Box(0, -2, 2, 0).End().Bytes(), nan, -inf);
}

TEST(TQmMiniVecDraw, TargetOutputPaintsWhatTheLinesPaint) {
    const auto glyph = TOutlineBytes().Fill(1).Move(0, -4).Line(3.3, -0.5).Line(-1, 0).Line(0, -4).End().Bytes();
    TDrawRig lines(16, 16);
    lines.draw.mScaleX = lines.draw.mScaleY = 4;
    lines.Draw(glyph, 5.5f, 10);

    auto target = std::make_shared<TMiniVecMemoryTarget>(16, 16);
    target->Image().Clear(kOpaqueBlack);
    TDrawRig rig(16, 16);
    rig.draw.mScaleX = rig.draw.mScaleY = 4;
    rig.draw.Begin(5.5f, 10, target);
    EXPECT_TRUE(target->IsLocked());
    rig.draw.DrawGlyph(OutlineOf(glyph), 0, 0);
    rig.draw.Flush();
    EXPECT_FALSE(target->IsLocked());
    EXPECT_EQ(rig.lines.GetLineCount(), 0);
    EXPECT_EQ(rig.lines.GetTargetDoneCount(), 1);
    EXPECT_EQ(target->Image().GetPixels(), lines.lines.Image().GetPixels());

    // Copying writes the ramp's colour and alpha as they are.
    auto copy = std::make_shared<TMiniVecMemoryTarget>(16, 16);
    rig.draw.mCopyPixels = true;
    rig.draw.Begin(5.5f, 10, copy);
    rig.draw.DrawGlyph(OutlineOf(glyph), 0, 0);
    rig.draw.Flush();
    const std::uint32_t inside = copy->Image().At(6, 8);
    EXPECT_EQ(inside, 0xFFFFFFFFu);

    // A target that cannot be locked takes nothing and is let go.
    auto locked = std::make_shared<TMiniVecMemoryTarget>(16, 16);
    locked->SetLockFails(true);
    rig.draw.Begin(5.5f, 10, locked);
    rig.draw.DrawGlyph(OutlineOf(glyph), 0, 0);
    rig.draw.Flush();
    EXPECT_EQ(locked->Image().At(6, 8), 0u);
    EXPECT_EQ(rig.lines.GetLineCount(), 0);
}

TEST(TQmMiniVecDraw, TargetOutputReachesTheLastColumnAndNoFurther) {
    auto target = std::make_shared<TMiniVecMemoryTarget>(8, 4);
    TDrawRig rig(8, 4);
    rig.draw.mScaleX = rig.draw.mScaleY = 4;
    rig.draw.mCopyPixels = true;
    rig.draw.Begin(-2, 2, target);
    rig.draw.DrawGlyph(OutlineOf(TOutlineBytes().Box(0, -1.25, 20, -0.25).End().Bytes()), 0, 0);
    rig.draw.Flush();
    for (int x = 0; x < 8; ++x) EXPECT_EQ(target->Image().At(x, 1), 0xFFFFFFFFu) << x;
    EXPECT_EQ(target->Image().At(0, 0), 0u);
    EXPECT_EQ(target->Image().At(0, 2), 0u);
}

TEST(TQmMiniVecDraw, AGlyphsOwnColoursLeaveTheTextColourToTheGlyphsAfterIt) {
    TDrawRig rig(24, 16);
    rig.draw.mScaleX = rig.draw.mScaleY = 4;
    const auto red = TOutlineBytes().NewPath().Color(255, 0, 0).Box(0, -1.25, 2, -0.25).End().Bytes();
    const auto plain = TOutlineBytes().Box(0, -1.25, 2, -0.25).End().Bytes();
    const auto drawBoth = [&](float y) {
        rig.draw.Begin(2, y, nullptr);
        rig.draw.DrawGlyph(OutlineOf(red), 0, 0);
        rig.draw.DrawGlyph(OutlineOf(plain), 40, 0);
        rig.draw.Flush();
    };
    drawBoth(4);
    EXPECT_EQ(rig.lines.Image().At(2, 3), 0xFFFF0000u);
    EXPECT_EQ(rig.lines.Image().At(12, 3), 0xFFFFFFFFu);
    // A quarter pixel lower both are drawn from the spans the first drawing left, in the same
    // colours: three of the box's four sub-scanlines fall in the row above the pen.
    drawBoth(12.25f);
    EXPECT_EQ(rig.lines.Image().At(2, 11), 0xFFBF0000u);
    EXPECT_EQ(rig.lines.Image().At(12, 11), 0xFFBFBFBFu);
}

}  // namespace
