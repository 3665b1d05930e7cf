#pragma once
// Source fonts fill by the non-zero rule, MVC4 paths by the even-odd rule: where two parts of
// a glyph overlap (a cedilla drawn into its letter, a ring touching an A) an even-odd fill
// would punch a hole. Such parts go into separate paths, which the rasteriser unites.

#include <vector>

#include "CubicSplit.h"

// One closed contour, flattened to a polygon (the closing edge back to the first point is
// implied).
using TPolygon = std::vector<TCurvePoint>;

struct TPathGrouping {
    std::vector<std::vector<int>> paths;  // contour indices per path, ascending; at least one path
    bool exact = true;                    // false when no grouping into paths matches non-zero
};

// Groups contours so that uniting the even-odd fills of the paths covers what the non-zero
// fill of all contours covers. One path when that already holds. The rasteriser keeps state
// for two paths per glyph, so at most `maxPaths` are used; when that is not enough the result
// is one path and not exact. `step` is the spacing of the scanlines the fills are compared on.
TPathGrouping GroupContoursIntoPaths(const std::vector<TPolygon>& contours, double step, int maxPaths);
