#include "PathGrouping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A square contour; `clockwise` picks its direction (holes run the other way), `start` which
// corner comes first.
TPolygon Square(double x0, double y0, double size, bool clockwise = true, int start = 0) {
    TPolygon p = {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    if (!clockwise) {
        p = {p[0], p[3], p[2], p[1]};
    }
    std::rotate(p.begin(), p.begin() + start, p.end());
    return p;
}

TEST(GroupContoursIntoPaths, SeparatesOverlappingPartsOnly) {
    using TPaths = std::vector<std::vector<int>>;
    struct {
        const char* what;
        std::vector<TPolygon> contours;
        TPaths paths;
        bool exact;
    } const cases[] = {
        {"nothing", {}, {{}}, true},
        {"apart", {Square(0, 0, 100), Square(200, 0, 100)}, {{0, 1}}, true},
        {"with a hole", {Square(0, 0, 300), Square(100, 100, 100, false)}, {{0, 1}}, true},
        {"island in a hole",
         {Square(0, 0, 500), Square(100, 100, 300, false), Square(200, 200, 100)},
         {{0, 1, 2}},
         true},
        {"overlapping", {Square(0, 0, 300), Square(200, 200, 300)}, {{0}, {1}}, true},
        // Its first point lies inside the other part, yet it is no hole of it.
        {"starting inside", {Square(0, 0, 300), Square(200, 200, 300, true, 0)}, {{0}, {1}}, true},
        {"ring and its hole with a part across it",
         {Square(0, 0, 300), Square(100, 100, 100, false), Square(250, 120, 200)},
         {{0, 1}, {2}},
         true},
        {"touching edge to edge", {Square(0, 0, 300), Square(300, 0, 300)}, {{0, 1}}, true},
        {"three on top of each other",
         {Square(0, 0, 300), Square(100, 100, 300), Square(200, 200, 300)},
         {{0, 1, 2}},
         false},
    };
    for (const auto& c : cases) {
        const TPathGrouping g = GroupContoursIntoPaths(c.contours, 32, 2);
        EXPECT_EQ(g.paths, c.paths) << c.what;
        EXPECT_EQ(g.exact, c.exact) << c.what;
    }
}

// With room for three paths, three parts on top of each other each get one.
TEST(GroupContoursIntoPaths, UsesMorePathsWhenAllowed) {
    const TPathGrouping g =
        GroupContoursIntoPaths({Square(0, 0, 300), Square(100, 100, 300), Square(200, 200, 300)}, 32, 3);
    EXPECT_TRUE(g.exact);
    EXPECT_EQ(g.paths, (std::vector<std::vector<int>>{{0}, {1}, {2}}));
}

}  // namespace
