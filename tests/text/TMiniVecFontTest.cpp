/*
 * Checks that a font image is either loaded into consistent metrics, code lookup and outlines, or
 * refused as a whole with a stated fault. Images are built in memory from box glyphs, so the
 * expected numbers follow from the boxes; the built-in font serves for a lookup check over many
 * codes. The damage and truncation tests start from one good image and spoil copies of it. After a
 * refusal the font must answer like an empty one, and the next good load must clear the fault.
 */
#include "text/TMiniVecFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "support/TempLog.h"
#include "text/BuiltinFont.h"
#include "text/mvec/MvecValidator.h"
#include "MvecImageBuilder.h"

namespace {

// A small font with known metrics: 'W' reaches 20 units up, 'g' 6 down, '_' deeper than 'g'
// (which must not count), one glyph too tall and one too deep for the padded line box, and a
// code above 2^31 (compared unsigned).
std::vector<TTestGlyph> SmallFont() {
    // The box arguments are code, left, right, top, bottom and advance, with y growing downwards,
    // so a top of -20 means 20 units up. The codes ascend as unsigned numbers, which the loader
    // demands, and a glyph's place in this list is its index in the font. The damage cases below
    // address records 0, 1, 2 and 6 by that index, so reordering the list changes what they test.
    return {
        BoxGlyph('A', 0, 14, -20, 0, 15),      BoxGlyph('W', -0.5, 18, -20, 0, 18.5), BoxGlyph('_', 0, 12, 2, 9, 12),
        BoxGlyph('g', 1, 11, -10, 6, 12),      BoxGlyph(0xC9, 0, 14, -28, 0, 15),  // É: above 20 + 0.1875 × 26
        BoxGlyph(0x100, 0, 14, -10, 10, 15),  // Ā drawn deep: below 6 + 0.0625 × 26
        BoxGlyph(0x80000000u, 0, 4, -4, 0, 5),
    };
}

TEST(TMiniVecFont, LineMetricsComeFromWAndTheDeepestAsciiGlyph) {
    TMiniVecFont font;
    const auto image = BuildMvecImage(SmallFont());
    ASSERT_TRUE(font.Load(image.data(), image.size()));
    EXPECT_FLOAT_EQ(font.GetAscent(), 20);
    EXPECT_FLOAT_EQ(font.GetDescent(), 6);  // '_' reaches 9 but is left out
    // 26 is the line height, ascent 20 plus descent 6. The padding is therefore 4.875 units above
    // and 1.625 below.
    EXPECT_FLOAT_EQ(font.GetLinePadding(true), 0.1875f * 26);
    EXPECT_FLOAT_EQ(font.GetLinePadding(false), 0.0625f * 26);
    EXPECT_FLOAT_EQ(TMiniVecFont::GetGlyphBoxFraction(), 0.8f);
    EXPECT_FALSE(font.IsBold());
    EXPECT_FLOAT_EQ(font.GetStrokeFactor(), 1.0f);
}

TEST(TMiniVecFont, GlyphsBeyondThePaddedLineBoxAreShrunkToFit) {
    TMiniVecFont font;
    const auto image = BuildMvecImage(SmallFont());
    ASSERT_TRUE(font.Load(image.data(), image.size()));
    // The limits are 24.875 up and 7.625 down. A glyph inside them keeps scale 1, and one beyond
    // is scaled by limit over reach: 24.875 / 28 is about 0.888 for 0xC9, and 7.625 / 10 = 0.7625
    // for 0x100. The underscore does not count for the descent but is still shrunk, to 7.625 / 9.
    const float paddedAscent = 20 + 0.1875f * 26, paddedDescent = 6 + 0.0625f * 26;
    struct {
        unsigned code;
        float scale;
    } const cases[] = {
        {'A', 1},
        {'W', 1},
        {'g', 1},
        {'_', paddedDescent / 9},
        {0xC9, paddedAscent / 28},
        {0x100, paddedDescent / 10},
        {0x80000000u, 1},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(font.GetGlyphScale(font.FindGlyph(c.code)), c.scale, 1e-6) << std::hex << c.code;
    }
}

TEST(TMiniVecFont, FindGlyphSearchesCodesUnsigned) {
    TMiniVecFont font;
    const auto glyphs = SmallFont();
    const auto image = BuildMvecImage(glyphs);
    ASSERT_TRUE(font.Load(image.data(), image.size()));
    ASSERT_EQ(font.GetGlyphCount(), static_cast<int>(glyphs.size()));
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        EXPECT_EQ(font.FindGlyph(glyphs[i].code), static_cast<int>(i)) << std::hex << glyphs[i].code;
        EXPECT_EQ(font.GetGlyphCode(static_cast<int>(i)), glyphs[i].code);
    }
    // These fall before the first code, between neighbours and after the last one. The values
    // around 0x80000000 matter most: compared as signed, that code would sort before 'A' and the
    // search would go astray.
    for (unsigned absent : {0u, unsigned{'B'}, unsigned{'X'}, 0xFFu, 0x7FFFFFFFu, 0x80000001u, 0xFFFFFFFFu}) {
        EXPECT_EQ(font.FindGlyph(absent), -1) << std::hex << absent;
    }
}

// ASCII codes are looked up in a table, the others searched: both find what a walk over the
// glyphs finds.
TEST(TMiniVecFont, FindGlyphFindsEveryCodeOfTheBuiltInFont) {
    TMiniVecFont font;
    const auto image = GetBuiltinFontImage();
    ASSERT_TRUE(font.Load(image.data(), image.size()));
    for (unsigned code = 0; code < 0x2200; ++code) {
        int expected = -1;
        // The walk stops at the first match and leaves -1 when the code is absent, the same answer
        // FindGlyph gives.
        for (int i = 0; i < font.GetGlyphCount() && expected < 0; ++i) {
            if (font.GetGlyphCode(i) == code) expected = i;
        }
        ASSERT_EQ(font.FindGlyph(code), expected) << std::hex << code;
    }
}

TEST(TMiniVecFont, GlyphAccessorsInFontUnitsAndNeutralOutsideTheTable) {
    TMiniVecFont font;
    const auto image = BuildMvecImage(SmallFont());
    ASSERT_TRUE(font.Load(image.data(), image.size()));
    const int w = font.FindGlyph('W');
    EXPECT_FLOAT_EQ(font.GetXMin(w), -0.5f);
    EXPECT_FLOAT_EQ(font.GetXMax(w), 18);
    EXPECT_FLOAT_EQ(font.GetAdvance(w), 18.5f);
    // -1 is what FindGlyph returns for an absent code, so its result can go straight into the
    // accessors. The neutral scale is 1, not 0, because it is a factor.
    for (int outside : {-1, font.GetGlyphCount(), 1 << 20}) {
        EXPECT_EQ(font.GetAdvance(outside), 0);
        EXPECT_EQ(font.GetXMin(outside), 0);
        EXPECT_EQ(font.GetXMax(outside), 0);
        EXPECT_EQ(font.GetGlyphScale(outside), 1);
        EXPECT_EQ(font.GetGlyphCode(outside), 0u);
        EXPECT_FALSE(font.GetGlyphOutline(outside));
    }
}

TEST(TMiniVecFont, OutlineIsTheGlyphsOwnStreamBoundedByTheImage) {
    // 'o' goes in last, so its stream takes up the tail of the image. That is why its length can
    // be compared exactly, and why image size minus stream size finds it in the caller's buffer.
    TTestGlyph curve{'o', 0, 10, -10, 0, 11, {}};
    curve.outline = TOutlineBytes().Fill(1).Move(0, -5).Quad(0, -10, 5, -10).Line(0, -5).End().Bytes();
    const auto image = BuildMvecImage({BoxGlyph('W', 0, 18, -20, 0, 18), curve});
    TMiniVecFont font;
    ASSERT_TRUE(font.Load(image.data(), image.size()));

    const TMvecOutline outline = font.GetGlyphOutline(font.FindGlyph('o'));
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline.end - outline.begin, static_cast<std::ptrdiff_t>(curve.outline.size()));
    EXPECT_EQ(std::memcmp(outline.begin, curve.outline.data(), curve.outline.size()), 0);
    // The font keeps its own copy: the caller's buffer may go away.
    EXPECT_NE(outline.begin, image.data() + (image.size() - curve.outline.size()));
    EXPECT_EQ(font.GetGlyphOutline(font.FindGlyph('o')).begin, outline.begin);
}

TEST(TMiniVecFont, EmptyFontFindsNothing) {
    const auto image = BuildMvecImage({});
    TMiniVecFont font;
    // A font without glyphs loads although its line box has no height; the height check refuses
    // only fonts that have glyphs.
    ASSERT_TRUE(font.Load(image.data(), image.size()));
    EXPECT_EQ(font.GetGlyphCount(), 0);
    EXPECT_EQ(font.FindGlyph('W'), -1);
    EXPECT_EQ(font.GetAscent(), 0);
    EXPECT_EQ(font.GetDescent(), 0);
}

TEST(TMiniVecFont, WithoutWTheTallestAsciiGlyphGivesTheAscent) {
    TempLog log;
    const auto image = BuildMvecImage({BoxGlyph('a', 0, 9, -11, 0, 10), BoxGlyph('k', 0, 9, -17, 0, 10),
                                       BoxGlyph('p', 0, 9, -11, 5, 10), BoxGlyph(0xC5, 0, 14, -26, 0, 15)});
    TMiniVecFont font;
    ASSERT_TRUE(font.Load(image.data(), image.size()));
    EXPECT_FLOAT_EQ(font.GetAscent(), 17);  // 'k'; Å (above ASCII) does not count
    EXPECT_FLOAT_EQ(font.GetDescent(), 5);
    // A missing 'W' is logged, but the load still succeeds.
    EXPECT_TRUE(log.Has("no 'W'"));
}

// A line box that is empty or upside down can never draw: the loader refuses it and says why,
// and the strict check that the font tools run finds the same fault, so a tool never writes a
// font the engine would refuse.
TEST(TMiniVecFont, MetricsThatCanNeverDrawAreRefused) {
    // Only ASCII glyphs shape the line box, so the tall 0x100 does not rescue a 'W' whose top lies
    // at 4, which gives an ascent of -4. An ascent of 0 is accepted as long as something reaches
    // below the baseline: with 'p' down to 5 the height is 5.
    struct {
        const char* what;
        std::vector<TTestGlyph> glyphs;
        const char* fault;  // null: loads
    } const cases[] = {
        {"no ASCII at all", {BoxGlyph(0xE9, 0, 9, -11, 3, 10)}, "no height"},
        {"only a blank", {BoxGlyph(' ', 0, 0, 0, 0, 5), BoxGlyph(0x2014, 0, 9, -4, -3, 10)}, "no height"},
        {"'W' below the baseline", {BoxGlyph('W', 0, 9, 4, 8, 10), BoxGlyph(0x100, 0, 9, -20, 20, 10)}, "negative (-4"},
        {"'W' on the baseline, 'p' below it", {BoxGlyph('W', 0, 9, 0, 0, 10), BoxGlyph('p', 0, 9, 0, 5, 10)}, nullptr},
        {"only a descender", {BoxGlyph('p', 0, 9, 0, 5, 10)}, nullptr},
        {"no glyphs", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempLog log;
        const auto image = BuildMvecImage(c.glyphs);
        TMiniVecFont font;
        // The checker returns the fault as text, empty for a good image, so it can be compared
        // word for word with the loader's fault.
        const std::string checked = ValidateMvecFont(image.data(), image.size());
        if (!c.fault) {
            EXPECT_TRUE(font.Load(image.data(), image.size()));
            EXPECT_EQ(font.GetLoadFault(), "");
            EXPECT_EQ(checked, "");
            continue;
        }
        EXPECT_FALSE(font.Load(image.data(), image.size()));
        EXPECT_EQ(font.GetGlyphCount(), 0);
        EXPECT_NE(font.GetLoadFault().find(c.fault), std::string::npos) << font.GetLoadFault();
        EXPECT_TRUE(log.Has("Font refused (" + std::to_string(image.size()) + " bytes): " + font.GetLoadFault()));
        EXPECT_EQ(checked, font.GetLoadFault());
    }
}

TEST(TMiniVecFont, DamagedImagesAreRefusedWithALogLine) {
    const auto good = BuildMvecImage(SmallFont());
    using TDamage = std::function<void(std::vector<std::uint8_t>&)>;
    // Each entry spoils its own copy of the good image. The last two entries change the low byte
    // of the second record's code: codes must rise strictly, so a repeated 'A' is refused just
    // like a wrong order.
    struct {
        const char* what;
        TDamage damage;
    } const cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"magic only", [](auto& b) { b.resize(4); }},
        {"header cut", [](auto& b) { b.resize(kMvecHeaderSize - 1); }},
        {"wrong magic", [](auto& b) { b[3] = '3'; }},
        {"record table cut", [](auto& b) { b.resize(kMvecHeaderSize + kMvecRecordSize * 3 + 5); }},
        {"count beyond the table",
         [](auto& b) {
             // The count is little-endian, so these two bytes make it at least 65535, far more
             // records than the image holds.
             b[4] = 0xFF;
             b[5] = 0xFF;
         }},
        {"offset into the table",
         [](auto& b) {
             b[MvecOffsetField(2)] = 20;
             b[MvecOffsetField(2) + 1] = 0;
         }},
        {"offset at the end",
         [&](auto& b) {
             // An offset equal to the image size is already out of range, since an outline has to
             // begin inside the image.
             const auto end = static_cast<std::uint32_t>(b.size());
             std::memcpy(&b[MvecOffsetField(6)], &end, 4);  // the tests run little-endian
         }},
        {"offset far beyond", [](auto& b) { std::memset(&b[MvecOffsetField(0)], 0xFF, 4); }},
        {"codes out of order",
         [](auto& b) { b[kMvecHeaderSize + kMvecRecordSize] = 'a'; }},  // 'W' becomes 'a', before '_'
        {"code repeated", [](auto& b) { b[kMvecHeaderSize + kMvecRecordSize] = 'A'; }},
    };
    for (const auto& c : cases) {
        // A fresh log per case keeps an earlier refusal from satisfying the check below.
        TempLog log;
        auto bytes = good;
        c.damage(bytes);
        TMiniVecFont font;
        EXPECT_FALSE(font.Load(bytes.data(), bytes.size())) << c.what;
        EXPECT_EQ(font.GetGlyphCount(), 0) << c.what;
        EXPECT_EQ(font.FindGlyph('A'), -1) << c.what;
        EXPECT_EQ(font.GetAscent(), 0) << c.what;
        EXPECT_TRUE(log.Has("Font refused")) << c.what;
        EXPECT_NE(font.GetLoadFault(), "") << c.what;
    }
    TMiniVecFont font;
    // A null pointer is refused even when the size given with it is not zero.
    EXPECT_FALSE(font.Load(nullptr, 100));
}

TEST(TMiniVecFont, RefusedLoadForgetsTheEarlierFont) {
    const auto good = BuildMvecImage(SmallFont());
    TMiniVecFont font;
    ASSERT_TRUE(font.Load(good.data(), good.size()));
    // Seven bytes keep the magic but not enough for a font. The refusal must also drop the metrics
    // and outlines of the font loaded before.
    EXPECT_FALSE(font.Load(good.data(), 7));
    EXPECT_NE(font.GetLoadFault(), "");
    EXPECT_EQ(font.GetGlyphCount(), 0);
    EXPECT_EQ(font.GetAscent(), 0);
    EXPECT_FALSE(font.GetGlyphOutline(0));
    ASSERT_TRUE(font.Load(good.data(), good.size()));
    EXPECT_EQ(font.GetLoadFault(), "");
}

// Every prefix of a good image either is refused or loads with outlines that stop at its end;
// the sanitizers catch any read past the copy.
TEST(TMiniVecFont, EveryTruncationIsRefusedOrBounded) {
    const auto good = BuildMvecImage(SmallFont());
    // The bound is inclusive, so the last round loads the whole image.
    for (std::size_t size = 0; size <= good.size(); ++size) {
        // Each prefix gets a buffer of its own, so a read past the cut leaves that buffer instead
        // of landing in the rest of the good image.
        std::vector<std::uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        TMiniVecFont font;
        if (!font.Load(bytes.data(), bytes.size())) {
            continue;
        }
        for (int i = 0; i < font.GetGlyphCount(); ++i) {
            TMvecOutlineReader reader(font.GetGlyphOutline(i));
            TMvecCommand command;
            // Next returns false once the stream ends or cannot be read further, and Stop must
            // then give a reason other than kNotYet.
            while (reader.Next(&command)) {}
            EXPECT_NE(reader.Stop(), TMvecStop::kNotYet);
        }
    }
}

}  // namespace
