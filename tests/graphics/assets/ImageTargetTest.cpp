/*
 * Checks that SquareSide rounds the longer side up to a power of two: 1024 stays, 1025 gives 2048.
 */
#include "graphics/ImageTarget.h"

#include <gtest/gtest.h>

TEST(SquareSide, IsTheSmallestPowerOfTwoCoveringBothSides) {
    struct Case {
        int width, height, side;
    } cases[] = {{1, 1, 1}, {3, 5, 8}, {300, 20, 512}, {1024, 1, 1024}, {1025, 1, 2048}, {2, 3, 4}};
    for (const Case& c : cases) EXPECT_EQ(SquareSide(c.width, c.height), c.side) << c.width << "x" << c.height;
}
