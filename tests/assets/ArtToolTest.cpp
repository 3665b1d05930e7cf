// The picture tool: templates and their variants, the block sheets' layout and the animation
// files it writes (read back through the engine's own reader), and the keyed and mask forms.
#include <gtest/gtest.h>

#include <string>

#include "BlockSheet.h"
#include "PictureFilters.h"
#include "Template.h"
#include "core/FileMap.h"
#include "graphics/TAnimationData.h"
#include "support/TempLog.h"

namespace {

// Places are matched from left to right, and @@ outside a place stands for one @ sign. In @top@@w@
// the second sign closes top, so the third opens w and the result is #fff20.
TEST(ArtTemplate, FillsEveryPlaceOrSaysWhichHasNoValue) {
    struct TCase {
        const char* text;
        const char* filled;  // null: refused
        const char* error;
    } cases[] = {
        {"<rect fill=\"@top@\" width=\"@w@\"/>", "<rect fill=\"#fff\" width=\"20\"/>", ""},
        {"mail@@example", "mail@example", ""},
        {"@top@@w@", "#fff20", ""},
        {"@missing@", nullptr, "no value for @missing@"},
        {"x @top", nullptr, "is not closed"},
    };
    const TValues values{{"top", "#fff"}, {"w", "20"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const std::optional<std::string> filled = FillTemplate(c.text, values, error);
        if (c.filled) {
            ASSERT_TRUE(filled) << error;
            EXPECT_EQ(*filled, c.filled);
        } else {
            EXPECT_FALSE(filled);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(ArtTemplate, VariantsAreReadFromTheTemplatesOwnBlock) {
    const std::string text =
        "<svg>\n<!-- variants\nup:      top=#46c3bb w=10\nup_over: top=#66d9cf w=12\nbad:     top\n-->\n</svg>";
    std::string error;
    // The name must match whole: up is not taken for up_over, and over finds nothing although
    // up_over ends in it. The spaces that pad the colon are dropped.
    EXPECT_EQ(TemplateVariant(text, "up", error), (TValues{{"top", "#46c3bb"}, {"w", "10"}}));
    EXPECT_EQ(TemplateVariant(text, "up_over", error), (TValues{{"top", "#66d9cf"}, {"w", "12"}}));
    EXPECT_FALSE(TemplateVariant(text, "over", error));
    EXPECT_EQ(error, "the template has no variant 'over'");
    // The malformed line is refused only when it is asked for; up and up_over were read from the
    // same text.
    EXPECT_FALSE(TemplateVariant(text, "bad", error));
    EXPECT_EQ(error, "variant bad: 'top' is not name=value");
    EXPECT_FALSE(TemplateVariant("<svg/>", "up", error));
    EXPECT_EQ(error, "the template has no '<!-- variants' block");
}

// Frames of 82 by 45 with their registration point at 41, 22, up to 6 in a row with gutters of 1.
// Both kinds play one script, which holds < and > so that it has to survive being written as XML.
const char* const kSheets =
    "sheet 82 45 41 22 6 1\n"
    "frame rest  shine=-40\n"
    "frame glint shine=20\n"
    "frame fade  shine=-40\n"
    "kind 0 ruby\n  anim plain\n  base #e5483e\n  symbol <circle r=\"10\"/>\nend\n"
    "kind 1 amber\n  anim plain\n  base #f3b52c\n  symbol <path d=\"M0 0\"/>\nend\n"
    "script plain\n"
    "function DoAnim()\n    if count < 2 and frame > 0 then frames{1, 2} end\nend\n"
    "endscript\n";

TEST(ArtBlockSheet, FramesAreLaidOutInRowsWithAGutter) {
    TSheetLayout layout{82, 45, 41, 22, 6, 1};
    // Frames advance by their size plus the gutter, 82 + 1 = 83 across and 45 + 1 = 46 down, after
    // a leading gutter of 1. Frame 6 is the first of the second row, so x returns to 1.
    EXPECT_EQ(FramePosition(layout, 0).x, 1);
    EXPECT_EQ(FramePosition(layout, 5).x, 1 + 5 * 83);
    EXPECT_EQ(FramePosition(layout, 6).x, 1);
    EXPECT_EQ(FramePosition(layout, 6).y, 1 + 46);
    // 22 frames in rows of 6 need four rows, the last one part filled, giving 499 by 185. Three
    // frames do not fill a row, so that sheet is only 250 wide.
    EXPECT_EQ(SheetWidth(layout, 22), 1 + 6 * 83);
    EXPECT_EQ(SheetHeight(layout, 22), 1 + 4 * 46);
    EXPECT_EQ(SheetWidth(layout, 3), 1 + 3 * 83);
}

TEST(ArtBlockSheet, EachKindsSheetFillsTheTemplateForEveryFrame) {
    std::string error;
    const std::optional<TBlockSheets> sheets = ParseBlockSheets(kSheets, error);
    ASSERT_TRUE(sheets) << error;
    const std::optional<std::string> svg =
        SheetSvg(*sheets, sheets->kinds[1], "<g id=\"@id@\" x=\"@x@\" y=\"@y@\" fill=\"@base@\">@symbol@</g>\n", error);
    ASSERT_TRUE(svg) << error;
    // Three frames in one row give 1 + 3 * 83 = 250 by 1 + 46 = 47, and frame 1 starts at 1 + 83 =
    // 84.
    EXPECT_NE(svg->find("width=\"250\" height=\"47\""), std::string::npos);
    EXPECT_NE(svg->find("<g id=\"k1f1\" x=\"84\" y=\"1\" fill=\"#f3b52c\"><path d=\"M0 0\"/></g>"), std::string::npos);
    // A place with no value stops the sheet at its first frame, rest, and the template's message
    // is passed on with the frame and kind in front.
    EXPECT_FALSE(SheetSvg(*sheets, sheets->kinds[0], "@nothing@", error));
    EXPECT_EQ(error, "frame rest of kind ruby: no value for @nothing@");
}

TEST(ArtBlockSheet, TheAnimationFileReadsBackThroughTheEngine) {
    TempLog log;
    std::string error;
    const std::optional<TBlockSheets> sheets = ParseBlockSheets(kSheets, error);
    ASSERT_TRUE(sheets) << error;
    const std::string xml = AnimationXml(*sheets, sheets->kinds[0], "0.png");
    RegisterMemoryFile(TString("blocks/0.xml"), xml.data(), xml.size());
    TAnimationData data(TString("blocks/0.xml"));
    const bool loaded = data.Load(TString(), TString());
    // Done before the assertion, since a failed ASSERT_TRUE returns from the test at once and
    // would skip this call.
    RegisterMemoryFile(TString("blocks/0.xml"), nullptr, 0);
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(data.mSequenceName.CStr(), "ruby");
    EXPECT_STREQ(data.mImageName.CStr(), "0.png");
    EXPECT_STREQ(data.mFolder.CStr(), "blocks/");
    ASSERT_EQ(data.GetFrameCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const TAnimationFrame& frame = data.mFrames[static_cast<size_t>(i)];
        EXPECT_EQ(frame.mX, FramePosition(sheets->layout, i).x);
        EXPECT_EQ(frame.mY, 1);
        EXPECT_EQ(frame.mW, 82);
        EXPECT_EQ(frame.mH, 45);
        EXPECT_EQ(frame.mRegX, 41);
        EXPECT_EQ(frame.mRegY, 22);
    }
    EXPECT_STREQ(data.mFrames[1].mName.CStr(), "glint");
    // The script keeps its comparison signs through the XML.
    EXPECT_NE(std::string(data.mScript.CStr()).find("if count < 2 and frame > 0 then frames{1, 2} end"),
              std::string::npos);
}

// A fault within one line carries that line's number. One that shows only when the text has been
// read to its end, such as a missing sheet line or end, carries the number of the last line, as in
// the first case with its six lines.
TEST(ArtBlockSheet, FaultsAreReportedWithTheirLine) {
    struct TCase {
        std::string text;
        std::string error;
    } cases[] = {
        {"frame a x=1\nkind 0 k\n  anim s\nend\nscript s\nendscript\n", "line 6: there is no 'sheet' line"},
        {"sheet 82 45 41 22 0 1\n", "line 1: 'sheet' takes frame width"},
        {"sheet 82 45 41 22 6 1\nblock 0\n", "line 2: unknown line 'block'"},
        {"sheet 82 45 41 22 6 1\nframe a x\n", "line 2: 'x' is not name=value"},
        {"sheet 82 45 41 22 6 1\nkind 1 amber\n", "line 2: kinds are numbered 0, 1, 2 ... in order; expected 0"},
        {"sheet 82 45 41 22 6 1\nframe a x=1\nkind 0 k\n  anim s\n", "line 4: the last block has no 'end'"},
        {"sheet 82 45 41 22 6 1\nframe a x=1\nkind 0 k\n  anim s\nend\n", "line 5: kind k plays script 's'"},
        {"sheet 82 45 41 22 6 1\nkind 0 k\n  anim s\nend\nscript s\nendscript\n",
         "line 6: there are no frames or no kinds"},
        {"sheet 82 45 41 22 6 1\nscript s\nfunction DoAnim() -- rest\n", "line 3: scripts may not hold comments"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.error);
        std::string error;
        EXPECT_FALSE(ParseBlockSheets(c.text, error));
        // A backward search from position 0 can match only at the start, so a case may give just
        // the opening of the message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(ArtFilters, KeyedPicturesAreOpaqueOrTheWhiteKey) {
    struct TCase {
        uint8_t in[4], out[4];
    } cases[] = {
        {{10, 20, 30, 255}, {10, 20, 30, 255}},
        {{10, 20, 30, 128}, {10, 20, 30, 255}},   // half covered: drawn
        {{10, 20, 30, 127}, {255, 255, 255, 0}},  // less: the key
        {{0, 0, 0, 0}, {255, 255, 255, 0}},
        {{255, 255, 255, 255}, {254, 254, 254, 255}},  // white would vanish into the key
    };
    for (const TCase& c : cases) {
        TRgbaImage image{1, 1, std::vector<uint8_t>(c.in, c.in + 4)};
        MakeColourKeyed(image);
        EXPECT_EQ(image.pixels, std::vector<uint8_t>(c.out, c.out + 4));
    }
}

TEST(ArtFilters, HitMasksAreWhiteInsideAndBlackOutside) {
    // Alpha alone decides, with the limit at 128: the dark first pixel turns white, while the
    // third is white but has alpha 127 and turns black. Pixels outside stay opaque.
    TRgbaImage image{3, 1, {9, 9, 9, 255, 200, 100, 0, 128, 255, 255, 255, 127}};
    MakeHitMask(image);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255}));
}

}  // namespace
