/*
 * Draws marked-up text into pictures in memory and judges the pixels: against golden pictures, by
 * channel sums, by the box around the ink, or by equality with an earlier drawing. Each test first
 * builds its environment, which registers itself as the one in force and holds the picture, and
 * then a layout that can be drawn repeatedly. Where several drawings on that picture are compared,
 * it is cleared between them, since leftover ink would count in the next measurement.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "support/GoldenImage.h"
#include "TextLayoutTestSupport.h"
#include "text/TTextLayout.h"

namespace {

using TLayoutPtr = std::unique_ptr<TTextLayout, void (*)(TTextLayout*)>;

// The text is plain white, so tags alone bring in other colours; the hover test counts on this.
TLayoutPtr Make(const std::string& text, int width, int height, int flags, const char* face, int size) {
    return {TTextLayout::Create(TString(text.c_str()), width, height, flags, TString(face), size, TVec4(1, 1, 1, 1)),
            &TTextLayout::Destroy};
}

// The green and red channels summed over the picture.
void ChannelSums(const TMiniVecImage& image, long* red, long* green) {
    *red = *green = 0;
    for (std::uint32_t p : image.GetPixels()) {
        *red += (p >> 16) & 0xFF;
        *green += (p >> 8) & 0xFF;
    }
}

TEST(TextLayoutDraw, MarkedUpTextMatchesTheGoldenPicture) {
    TTestTextEnvironment env(320, 200);
    env.Lines().Image().Clear(0xFF202040u);
    // One backslash reaches the layout before the last bold tag: the tag stays visible as text and
    // does not make "done" bold.
    const std::string text =
        "Plain text wraps at blanks inside the box. <b>Bold</b>, <i>italic</i> and <u>underlined</u> words, "
        "<font size=\"28\" color=\"#ffcc00\">big gold</font> and <font color=\"#ff6060\">red</font>."
        "<br><center>centred <outline color=\"#0000ff\">outlined</outline></center>"
        "<right>right<cursor></right>tab<tab pos=\"120\">stop \\<b> done";
    auto layout = Make(text, 300, 180, 0, "", 16);
    layout->Draw(TRect(10, 10, 310, 190), 1, 2, 1, nullptr);
    ExpectGoldenImage("layout_markup", env.Lines().Image().GetPixels(), 320, 200);
}

TEST(TextLayoutDraw, AHoveredLinkTakesItsColour) {
    TTestTextEnvironment env(120, 40);
    auto layout = Make("<a id=\"go\" color=\"#00ff00\">Link</a>", 120, 40, 0, "", 20);
    long red = 0, green = 0;
    layout->Draw(TRect(0, 0, 120, 40), 1, 0, 1, nullptr);
    ChannelSums(env.Lines().Image(), &red, &green);
    EXPECT_GT(red, 0);
    // White on black adds the same to red and green even at soft edges, so equal sums mean that
    // the link's green is not used yet.
    EXPECT_EQ(red, green);

    const TVec2 over(10, 10);
    ASSERT_TRUE(layout->UpdateHover(&over, 0));
    env.Lines().Image().Clear(0);
    layout->Draw(TRect(0, 0, 120, 40), 1, 0, 1, nullptr);
    ChannelSums(env.Lines().Image(), &red, &green);
    EXPECT_EQ(red, 0);
    EXPECT_GT(green, 0);
}

TEST(TextLayoutDraw, AFullTurnIsNoRotationAndTargetsTakeTheSamePicture) {
    TTestTextEnvironment env(160, 40);
    auto layout = Make("Turn 360", 160, 40, 0, "", 20);
    layout->Draw(TRect(0, 0, 160, 40), 1, 0, 1, nullptr);
    const std::vector<std::uint32_t> straight = env.Lines().Image().GetPixels();

    // The last two arguments are not zero, so any shift they bring must cancel out over the full
    // turn as well; the comparison is exact, pixel by pixel.
    layout->SetRotation(360, 30, 10);
    env.Lines().Image().Clear(0);
    layout->Draw(TRect(0, 0, 160, 40), 1, 0, 1, nullptr);
    EXPECT_EQ(env.Lines().Image().GetPixels(), straight);

    // Into a target, with a viewport offset that only the screen takes.
    env.mViewport = TVec2(7, 3);
    auto target = std::make_shared<TMiniVecMemoryTarget>(160, 40);
    layout->Draw(TRect(0, 0, 160, 40), 1, 0, 1, target);
    EXPECT_EQ(target->Image().GetPixels(), straight);
    EXPECT_FALSE(target->IsLocked());
}

// A half-open box around the ink: right and bottom lie one past the last inked pixel, so right -
// left is the width. Without ink the box keeps its inside-out start values and pixels stays 0.
struct TInk {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    long pixels = 0;
};

TInk InkOf(const TMiniVecImage& image, int width) {
    TInk ink;
    const std::vector<std::uint32_t>& pixels = image.GetPixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if ((pixels[i] & 0x00FFFFFFu) == 0) continue;
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x + 1);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y + 1);
        ++ink.pixels;
    }
    return ink;
}

// Text turned about its origin by a quarter, a half and three quarters of a turn, and by an
// odd angle: the ink turns with it (y grows downwards, so positive angles turn clockwise) and
// keeps its amount; the golden picture shows all four together.
TEST(TextLayoutDraw, RotatedTextTurnsAboutItsOrigin) {
    constexpr int kSide = 200;
    TTestTextEnvironment env(kSide, kSide);
    auto layout = Make("Turning", kSide, kSide, 0, "", 20);
    layout->Draw(TRect(100, 100, 100 + kSide, 100 + kSide), 1, 0, 1, nullptr);
    const TInk straight = InkOf(env.Lines().Image(), kSide);
    ASSERT_GT(straight.pixels, 0);
    const int length = straight.right - straight.left, thickness = straight.bottom - straight.top;
    struct TCase {
        float degrees;
        // Where the ink lies from the origin (100, 100): which sides it keeps to.
        bool right, below, left, above;
    } cases[] = {
        {90, false, true, true, false},    // runs down
        {180, false, false, true, true},   // runs left, upside down
        {270, true, false, false, true},   // runs up
        {-30, true, false, false, false},  // rises to the right
    };
    std::vector<std::uint32_t> all(static_cast<std::size_t>(kSide) * kSide, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.degrees);
        env.Lines().Image().Clear(0);
        layout->SetRotation(c.degrees, 0, 0);
        layout->Draw(TRect(100, 100, 100 + kSide, 100 + kSide), 1, 0, 1, nullptr);
        const TInk turned = InkOf(env.Lines().Image(), kSide);
        // Turned edges fall differently on the pixel grid, so the count may differ by an eighth:
        // 80 pixels for 640.
        EXPECT_NEAR(turned.pixels, straight.pixels, straight.pixels / 8);
        // The text lies to one side of its baseline direction: at 90 degrees a point (x, y) from
        // the origin goes to (-y, x), so the thickness of the line lands left of 100. Hence each
        // check allows one thickness of overlap.
        if (c.right) {
            EXPECT_GE(turned.left, 100 - thickness);
        }
        if (c.left) {
            EXPECT_LE(turned.right, 100 + thickness);
        }
        if (c.below) {
            EXPECT_GE(turned.top, 100 - thickness);
        }
        if (c.above) {
            EXPECT_LE(turned.bottom, 100 + thickness);
        }
        // 270 % 180 is 90 too; C++ keeps the sign of the dividend, so a turn by -90 would give
        // -90. On these turns length and thickness swap axes.
        if (static_cast<int>(c.degrees) % 180 == 90 || static_cast<int>(c.degrees) % 180 == -90) {
            EXPECT_NEAR(turned.bottom - turned.top, length, 2);
            EXPECT_NEAR(turned.right - turned.left, thickness, 2);
        }
        const std::vector<std::uint32_t>& pixels = env.Lines().Image().GetPixels();
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = std::max(all[i], pixels[i]);
    }
    for (std::uint32_t& p : all) p |= 0xFF000000u;
    ExpectGoldenImage("layout_rotated", all, kSide, kSide);
}

TEST(TextLayoutDraw, LinesOutsideTheRectangleAndBadScalesDrawNothing) {
    TTestTextEnvironment env(100, 100);
    auto layout = Make("a<br>b<br>c<br>d", 100, 40, 0, "", 20);
    struct Case {
        const char* what;
        float scale;
        float firstLine;
        int height;
    };
    // Comparisons with a value that is not a number are false, so a check such as scale <= 0 alone
    // would let that case through.
    const Case cases[] = {
        {"negative scale", -1, 0, 100},
        {"scale not a number", std::numeric_limits<float>::quiet_NaN(), 0, 100},
        {"scrolled past the end", 1, 10, 100},
        {"no room", 1, 0, 0},
    };
    // Nothing has been drawn in this environment yet, so the count must still be 0; the drawing
    // that does show lines has to come after these cases.
    for (const Case& c : cases) {
        layout->mFirstShownLine = c.firstLine;
        layout->Draw(TRect(0, 0, 100, c.height), c.scale, 0, 1, nullptr);
        EXPECT_EQ(env.Lines().GetLineCount(), 0) << c.what;
    }
    // A line is drawn while the default size below its top still lies in the rectangle: two of
    // the four lines of 20 pixels in 40, the second ending on the rectangle's bottom.
    layout->mFirstShownLine = 0;
    env.Lines().KeepVertices(true);
    layout->Draw(TRect(0, 0, 100, 40), 1, 0, 1, nullptr);
    ASSERT_GT(env.Lines().GetLineCount(), 0);
    int lowest = 0;
    for (const TMiniVecVertex& v : env.Lines().GetVertices()) lowest = std::max(lowest, static_cast<int>(v.y));
    // The second line spans 20 to 40: a lowest point greater than 30 shows that it was drawn, and
    // one less than 40 that the third was not.
    EXPECT_LT(lowest, 40);
    EXPECT_GT(lowest, 30);
}

}  // namespace
