#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "text/MiniVecMemoryTarget.h"
#include "text/MiniVecOutput.h"

namespace {

// Every alpha, colour and old value, in each of the three channels at once (the blend works on
// two of them side by side), against the plain division.
TEST(MiniVecBlend, EveryChannelIsTheWeightedMeanRoundedDownAndAlphaIsKept) {
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t c = 0; c < 256; ++c) {
            const std::uint32_t colour[3] = {c, 255 - c, c ^ 0x5A};  // blue, green, red
            const std::uint32_t argb = a << 24 | colour[2] << 16 | colour[1] << 8 | colour[0];
            for (std::uint32_t o = 0; o < 256; ++o) {
                const std::uint32_t old[3] = {255 - o, o ^ 0xA5, o};
                const std::uint32_t pixel = (o ^ 0x3C) << 24 | old[2] << 16 | old[1] << 8 | old[0];
                const std::uint32_t blended = MiniVecBlend(pixel, argb);
                std::uint32_t expected = pixel & 0xFF000000u;
                for (int k = 0; k < 3; ++k) {
                    expected |= (colour[k] * a + old[k] * (255 - a)) / 255 << (8 * k);
                }
                if (blended != expected) {
                    ASSERT_EQ(blended, expected) << "alpha " << a << ", colour " << c << ", old " << o;
                }
            }
        }
    }
}

// A line covers pixels [floor x0, floor x1) of row floor y, cut at the picture's edges; ends
// that are no number draw nothing, ends far off are held a million pixels out.
TEST(MiniVecMemoryLines, LinesCoverThePixelsHoldingTheirEnds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct TCase {
        const char* what;
        float x0, x1, y;
        std::vector<int> row;  // the pixels of row 1 drawn, 1 for each
        bool drawn = true;     // anything drawn at all
    };
    const TCase cases[] = {
        {"inside", 1.25f, 3.75f, 1.5f, {0, 1, 1, 0, 0, 0}},
        {"whole pixels", 2, 4, 1, {0, 0, 1, 1, 0, 0}},
        {"starting left of the picture", -0.5f, 1.5f, 1.99f, {1, 0, 0, 0, 0, 0}},
        {"ending past the picture", 4.5f, 9, 1, {0, 0, 0, 0, 1, 1}},
        {"ending where it starts", 3.5f, 3.9f, 1, {0, 0, 0, 0, 0, 0}, false},
        {"ends far off", -2.0e6f, 3.0e7f, 1, {1, 1, 1, 1, 1, 1}},
        {"endless to the right", 1, inf, 1, {}, false},
        {"start no number", nan, 3, 1, {}, false},
        {"row no number", 1, 3, nan, {}, false},
        {"row above the picture", 1, 3, -0.25f, {}, false},
        {"row below the picture", 1, 3, 4, {}, false},
        {"row far below", 1, 3, 5.0e6f, {}, false},
    };
    for (const TCase& c : cases) {
        TMiniVecMemoryLines lines(6, 4);
        lines.Image().Clear(0xFF000000u);
        TMiniVecVertex v[2];
        v[0].x = c.x0;
        v[1].x = c.x1;
        v[0].y = v[1].y = c.y;
        v[0].diffuse = v[1].diffuse = 0xFFFFFFFFu;
        lines.DrawLineList(v, 2);
        EXPECT_EQ(lines.GetLineCount(), 1) << c.what;
        int drawnAnywhere = 0;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) drawnAnywhere += lines.Image().At(x, y) != 0xFF000000u;
        }
        EXPECT_EQ(drawnAnywhere > 0, c.drawn) << c.what;
        for (std::size_t x = 0; x < c.row.size(); ++x) {
            EXPECT_EQ(lines.Image().At(static_cast<int>(x), 1), c.row[x] ? 0xFFFFFFFFu : 0xFF000000u)
                << c.what << ", pixel " << x;
        }
    }
    // Only whole pairs are lines.
    TMiniVecMemoryLines lines(6, 4);
    const TMiniVecVertex three[3];
    lines.DrawLineList(three, 3);
    lines.DrawLineList(three, -1);
    EXPECT_EQ(lines.GetLineCount(), 1);
}

}  // namespace
