#include "text/TTextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TextLayoutTestSupport.h"
#include "text/TMiniVecFont.h"

namespace {

const TVec4 kWhite(1, 1, 1, 1);

// Every layout here uses the simple font as its face, size 25 (a unit is one pixel).
class TTextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { env.Provide("fonts/simple.mvec", SimpleFont("q")); }

    std::unique_ptr<TTextLayout, void (*)(TTextLayout*)> Make(const std::string& text, int width = 300,
                                                              int height = 200, int flags = 0) {
        return {
            TTextLayout::Create(TString(text.c_str()), width, height, flags, TString("fonts/simple.mvec"), 25, kWhite),
            &TTextLayout::Destroy};
    }

    TTestTextEnvironment env;
};

TEST_F(TTextLayoutTest, LineBreaksAndWrapping) {
    struct Case {
        const char* what;
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a br tag", "ab<br>cd", 300, {"ab", "cd"}},
        {"a p tag", "ab<p>cd", 300, {"ab", "cd"}},
        {"a line feed", "ab\ncd", 300, {"ab", "cd"}},
        {"two br tags alone", "<br><br>", 300, {"", ""}},
        // "abc def" needs 66 pixels and a pixel of margin: at 60 the blank goes and each word
        // has its own line.
        {"wrap at the blank", "abc def", 60, {"abc", "def"}},
        {"room for both", "abc def", 68, {"abc def"}},
        {"a word wider than the box", "abcdefgh", 30, {"ab", "cd", "ef", "gh"}},
        {"a box narrower than a letter keeps one per line", "abc", 5, {"a", "b", "c"}},
        {"an empty text", "", 300, {}},
        {"a tag cut short is text", "a<b", 300, {"a<b"}},
        {"a tag runs to the first closing bracket", "<<x<b>y<", 300, {"y<"}},
        {"a blank inside a tag is no blank", "ab<font size='25'>cd", 40, {"abc", "d"}},
        {"truncated utf-8 at the end", "ab\xE2\x82", 300, {"ab"}},
    };
    for (const Case& c : cases) {
        auto layout = Make(c.text, c.width);
        ASSERT_EQ(layout->GetLineCount(), static_cast<int>(c.lines.size())) << c.what;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(LineText(*layout, static_cast<int>(i)), c.lines[i]) << c.what << ", line " << i;
        }
    }
    // A line that wraps back to its blank reads the tags after the blank again on the next
    // line: they take effect once, so the font closed there is closed on the next line too.
    auto wrapped = Make("ab <font size='40'>cd</font> e", 50);
    ASSERT_EQ(wrapped->GetLineCount(), 2);
    EXPECT_EQ(LineText(*wrapped, 1), "cd e");
    const std::vector<TTextRun>& runs = wrapped->GetLine(1).runs;
    ASSERT_EQ(runs.size(), 3u);  // an empty one ended by the tag, "cd", " e"
    EXPECT_EQ(runs[1].size, 40);
    EXPECT_EQ(runs[2].size, 25);
    auto breaks = Make("<br><br>");
    EXPECT_EQ(breaks->GetLine(0).height, 25);
    EXPECT_EQ(breaks->GetLine(1).height, 25);
    EXPECT_EQ(Make("a<br pad=\"7\">b")->GetLine(0).height, 32);
}

TEST_F(TTextLayoutTest, RunsMeasureInQuarterPixels) {
    auto layout = Make("ab c");
    ASSERT_EQ(layout->GetLineCount(), 1);
    const TTextLine& line = layout->GetLine(0);
    ASSERT_EQ(line.runs.size(), 1u);
    const TTextRun& run = line.runs[0];
    EXPECT_FLOAT_EQ(run.scale, 4);
    EXPECT_EQ(run.size, 25);
    // (16 + 0.1875 * 20) * 4
    EXPECT_EQ(run.baseline, 79);
    EXPECT_EQ(run.startX, 0);
    // One pixel of left bearing, two letters, a blank, a letter.
    EXPECT_EQ(run.endX, 1 + 10 + 10 + 5 + 10);
    EXPECT_FLOAT_EQ(line.xOffset, 1.5f);
    EXPECT_EQ(line.height, 25);
}

TEST_F(TTextLayoutTest, FontTagsSetSizeColourAndNestBeyondTheStack) {
    auto sized = Make("<font size=\"40\">a</font>b");
    ASSERT_EQ(sized->GetLineCount(), 1);
    EXPECT_EQ(sized->GetLine(0).height, 40);

    struct Case {
        const char* tag;
        TVec4 colour;
    };
    const Case cases[] = {
        {"<font color=\"#ff000080\">", TVec4(1, 0, 0, 128 / 255.0f)},
        {"<font color=\"00ff00\">", TVec4(0, 1, 0, 1)},
        {"<font color='#0000FF'>", TVec4(0, 0, 1, 1)},
        {"<font color=\"\">", kWhite},
    };
    for (const Case& c : cases) {
        auto layout = Make(std::string(c.tag) + "x");
        const TTextRun& run = layout->GetLine(0).runs.back();
        EXPECT_FLOAT_EQ(run.colour.x, c.colour.x) << c.tag;
        EXPECT_FLOAT_EQ(run.colour.y, c.colour.y) << c.tag;
        EXPECT_FLOAT_EQ(run.colour.z, c.colour.z) << c.tag;
        EXPECT_FLOAT_EQ(run.colour.w, c.colour.w) << c.tag;
    }

    // Forty levels deep: the deepest stored entry stays in force, and forty closing tags bring
    // the default back.
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "<font size=\"30\">";
    deep += "x";
    for (int i = 0; i < 40; ++i) deep += "</font>";
    deep += "<br>y";
    auto nested = Make(deep);
    ASSERT_EQ(nested->GetLineCount(), 2);
    EXPECT_EQ(nested->GetLine(0).height, 30);
    EXPECT_EQ(nested->GetLine(1).height, 25);
}

TEST_F(TTextLayoutTest, StyleTagsAndBackslashes) {
    struct Case {
        const char* text;
        const char* shown;
        bool bold, italic, underline;
    };
    const Case cases[] = {
        {"<b>x", "x", true, false, false},
        {"<bold>x", "x", true, false, false},  // names match by their beginning
        {"<i>x", "x", false, true, false},
        {"<u>x", "x", false, false, true},
        {"<b></b>x", "x", false, false, false},
        {"<zebra>x", "x", false, false, false},
        {"\\<b>x", "\\<b>x", false, false, false},
        {"\\\\x", "\\\\x", false, false, false},
    };
    for (const Case& c : cases) {
        auto layout = Make(c.text);
        ASSERT_EQ(layout->GetLineCount(), 1) << c.text;
        EXPECT_EQ(LineText(*layout, 0), c.shown) << c.text;
        const TTextRun& run = layout->GetLine(0).runs.back();
        EXPECT_EQ(run.bold, c.bold) << c.text;
        EXPECT_EQ(run.italic, c.italic) << c.text;
        EXPECT_EQ(run.underline, c.underline) << c.text;
    }
    // The escaped tag takes the room of its characters.
    EXPECT_EQ(Make("\\<b>x")->GetLine(0).runs.back().endX, 1 + 4 * 10);
}

TEST_F(TTextLayoutTest, AlignmentTagsTakeEffectFromTheNextLine) {
    auto layout = Make("<center>word</center>more", 300);
    ASSERT_EQ(layout->GetLineCount(), 3);
    EXPECT_EQ(LineText(*layout, 1), "word");
    EXPECT_EQ(layout->GetLine(1).anchorX, 150);
    // Four letters and the bearing: 41 pixels, half of it to the left, plus the bearing.
    EXPECT_FLOAT_EQ(layout->GetLine(1).xOffset, -41 / 2.0f + 1.5f);
    EXPECT_EQ(LineText(*layout, 2), "more");
    EXPECT_EQ(layout->GetLine(2).anchorX, 0);
    EXPECT_FLOAT_EQ(layout->GetLine(2).xOffset, 1.5f);

    auto right = Make("a", 300, 200, TTextLayout::kRight);
    EXPECT_EQ(right->GetLine(0).anchorX, 300);
    EXPECT_FLOAT_EQ(right->GetLine(0).xOffset, -11 + 1.5f);

    // Deeper than the stack, the alignments still pair up.
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "<right>";
    for (int i = 0; i < 40; ++i) deep += "</right>";
    auto nested = Make(deep + "x", 300, 200, TTextLayout::kCentre);
    EXPECT_EQ(nested->GetLine(nested->GetLineCount() - 1).anchorX, 150);
}

TEST_F(TTextLayoutTest, VerticalAlignmentAndBounds) {
    auto bottom = Make("a<br>b", 300, 200, TTextLayout::kBottom);
    EXPECT_EQ(bottom->GetBounds().bottom, 200);
    EXPECT_EQ(bottom->GetBounds().top, 150);
    auto middle = Make("a<br>b", 300, 200, TTextLayout::kCentreVertically);
    EXPECT_EQ(middle->GetBounds().top, 75);
    const TRect bounds = Make("ab<br>abcd")->GetBounds();
    EXPECT_EQ(bounds.left, 1);
    EXPECT_EQ(bounds.right, 1 + 41);
    EXPECT_EQ(bounds.bottom, 50);
    const TRect none = Make("")->GetBounds();
    EXPECT_EQ(none.left, 0);
    EXPECT_EQ(none.right, 0);
}

TEST_F(TTextLayoutTest, ScrollLines) {
    auto layout = Make("a<br>b<br>c<br>d<br>e", 300, 60);
    EXPECT_EQ(layout->GetMaxScrollLine(1, 0), 3);
    EXPECT_EQ(layout->GetMaxScrollLine(0.5f, 0), 1);
    EXPECT_EQ(layout->GetMaxScrollLine(0.1f, 0), 0);
    EXPECT_EQ(layout->GetMaxScrollLine(1, 10), 4);
    layout->mFirstShownLine = 2;
    EXPECT_EQ(layout->GetLinkAt(TVec2(3, 3), 0), TString(""));
    layout->mFirstShownLine = 1e9f;  // beyond the last line: nothing, and no fault
    EXPECT_EQ(layout->GetBounds().left, 0);
}

TEST_F(TTextLayoutTest, LinksAndTheirHitTest) {
    auto layout = Make("<a id=\"Next\" color=\"#00ff00\">ab</a>cd");
    struct Case {
        float x, y;
        const char* link;
    };
    // The line starts at 1.5 pixels: "ab" covers 1.5 to 22.5, "cd" from there.
    const Case cases[] = {{2, 5, "Next"}, {22, 24, "Next"}, {23, 5, ""}, {2, 25, ""}, {2, -1, ""}, {-5, 5, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(layout->GetLinkAt(TVec2(c.x, c.y), 0), TString(c.link)) << c.x << "," << c.y;
    }
    EXPECT_EQ(layout->GetLinkAt(TVec2(2, -1), 2), TString("Next"));  // the spacing above counts
    const TVec2 over(5, 5);
    EXPECT_TRUE(layout->UpdateHover(&over, 0));
    EXPECT_FALSE(layout->UpdateHover(&over, 0));
    EXPECT_EQ(layout->GetHoveredLink(), TString("Next"));
    EXPECT_TRUE(layout->UpdateHover(nullptr, 0));
    EXPECT_EQ(layout->GetHoveredLink(), TString(""));
}

TEST_F(TTextLayoutTest, FallbackFontAndMissingGlyphs) {
    env.Provide("fonts/default.mvec", SimpleFont("", {BoxGlyph(0xE9, 0, 8, -16, 0, 20)}));
    // 'q' is not in the simple font, 'é' only in the fallback, U+2603 in neither.
    auto layout = Make(
        "aq\xC3\xA9"
        "b\xE2\x98\x83"
        "c");
    ASSERT_EQ(layout->GetLineCount(), 1);
    const auto& runs = layout->GetLine(0).runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(LineText(*layout, 0),
              "aq\xC3\xA9"
              "b\xE2\x98\x83"
              "c");
    EXPECT_EQ(runs[0].last, 0);              // "a"
    EXPECT_NE(runs[1].markupFont, nullptr);  // "qé" from the fallback
    EXPECT_EQ(runs[1].startX, 11);
    EXPECT_EQ(runs[1].endX, 11 + 10 + 20);
    EXPECT_EQ(runs[2].markupFont, nullptr);  // back to the face for "b", the snowman, "c"
    EXPECT_EQ(runs[2].endX, 41 + 10 + 10);   // the snowman takes no room
}

// A face with no height is refused when it loads (its glyphs would show nothing) and an empty
// one has nothing to show: either way the line keeps the size asked for, no scale divides by
// the face's height, and the text is drawn from the fallback font.
TEST_F(TTextLayoutTest, FacesWithoutHeightLeaveTheirTextToTheFallback) {
    const std::vector<TTestGlyph> faces[] = {
        {BoxGlyph('a', 0, 8, 0, 0, 10)},  // no 'W', nothing above or below the baseline
        {},
    };
    for (const auto& glyphs : faces) {
        // The font cache keeps each name's font, so each face has its own.
        const std::string name = "fonts/flat" + std::to_string(glyphs.size()) + ".mvec";
        SCOPED_TRACE(name);
        env.Provide(name.c_str(), BuildMvecImage(glyphs));
        auto layout = std::unique_ptr<TTextLayout, void (*)(TTextLayout*)>(
            TTextLayout::Create(TString("aaa"), 100, 100, 0, TString(name.c_str()), 25, kWhite), &TTextLayout::Destroy);
        ASSERT_EQ(layout->GetLineCount(), 1);
        EXPECT_EQ(layout->GetLine(0).height, 25);
        for (const TTextRun& run : layout->GetLine(0).runs) EXPECT_TRUE(std::isfinite(run.scale));
        const int drawnBefore = env.Lines().GetLineCount();
        layout->Draw(TRect(0, 0, 100, 100), 1, 0, 1, nullptr);
        EXPECT_GT(env.Lines().GetLineCount(), drawnBefore);
    }
}

TEST_F(TTextLayoutTest, WithoutAnEnvironmentNothingIsDrawnOrLaidOutWithFonts) {
    SetTextEnvironment(nullptr);
    auto layout = Make("abc");
    ASSERT_EQ(layout->GetLineCount(), 1);
    layout->Draw(TRect(0, 0, 100, 100), 1, 0, 1, nullptr);
}

}  // namespace
