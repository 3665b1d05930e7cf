#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
