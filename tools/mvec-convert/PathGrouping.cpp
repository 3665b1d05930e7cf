#include "PathGrouping.h"

#include <algorithm>
#include <cmath>

namespace {

// Differences narrower than this along a scanline are rounding where contours merely touch.
constexpr double kSliver = 1.0;

struct TCrossing {
    double x;
    int direction;  // +1 or -1: the contour's winding direction at the crossing
    int group;
};

// The scanlines through the contours' vertical extent, `step` apart, never on a vertex row.
std::vector<double> Scanlines(const std::vector<TPolygon>& contours, double step) {
    double top = 1e300, bottom = -1e300;
    for (const TPolygon& p : contours) {
        for (const TCurvePoint& v : p) {
            top = std::min(top, v.y);
            bottom = std::max(bottom, v.y);
        }
    }
    std::vector<double> rows;
    for (double y = std::floor(top / step) * step + step * 0.5137; y < bottom; y += step) {
        rows.push_back(y);
    }
    return rows;
}

void Cross(const TPolygon& polygon, double y, int group, std::vector<TCrossing>* out) {
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const TCurvePoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        if ((a.y <= y) != (b.y <= y)) {
            out->push_back({a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), b.y > a.y ? 1 : -1, group});
        }
    }
}

// Walks every scanline with the contours of `group` (a group index per contour, -1 to leave
// it out) and calls `differs` on each stretch between crossings with the total winding and the
// crossing parity of each group; true when some stretch wider than a sliver made it say so.
template <typename TDiffers>
bool AnyStretch(const std::vector<TPolygon>& contours, const std::vector<int>& group, int groups, double step,
                TDiffers differs) {
    std::vector<TCrossing> crossings;
    std::vector<int> parity(static_cast<std::size_t>(groups));
    for (double y : Scanlines(contours, step)) {
        crossings.clear();
        for (std::size_t c = 0; c < contours.size(); ++c) {
            if (group[c] >= 0) {
                Cross(contours[c], y, group[c], &crossings);
            }
        }
        std::sort(crossings.begin(), crossings.end(), [](const TCrossing& a, const TCrossing& b) { return a.x < b.x; });
        std::fill(parity.begin(), parity.end(), 0);
        int winding = 0;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].direction;
            parity[static_cast<std::size_t>(crossings[i].group)] ^= 1;
            if (crossings[i + 1].x - crossings[i].x > kSliver && differs(winding, parity)) {
                return true;
            }
        }
    }
    return false;
}

// Whether the union of the groups' even-odd fills differs from the non-zero fill of them all.
bool UnionDiffers(const std::vector<TPolygon>& contours, const std::vector<int>& group, int groups, double step) {
    return AnyStretch(contours, group, groups, step, [](int winding, const std::vector<int>& parity) {
        const bool united = std::find(parity.begin(), parity.end(), 1) != parity.end();
        return united != (winding != 0);
    });
}

bool Inside(const TPolygon& polygon, TCurvePoint p) {
    bool inside = false;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const TCurvePoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        if ((a.y <= p.y) != (b.y <= p.y) && p.x < a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y)) {
            inside = !inside;
        }
    }
    return inside;
}

double SignedArea(const TPolygon& polygon) {
    double twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const TCurvePoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

// Islands: each contour that runs the way the glyph's largest contour runs, with the holes (the
// contours running the other way) that lie in it. Nesting alone would not do: an overlapping
// part may start inside its neighbour without being a hole of it.
std::vector<int> Islands(const std::vector<TPolygon>& contours, int* count) {
    const std::size_t n = contours.size();
    std::vector<double> area(n);
    std::size_t largest = 0;
    for (std::size_t c = 0; c < n; ++c) {
        area[c] = SignedArea(contours[c]);
        if (std::abs(area[c]) > std::abs(area[largest])) {
            largest = c;
        }
    }
    auto outer = [&](std::size_t c) { return (area[c] > 0) == (area[largest] > 0); };
    std::vector<int> island(n, -1);
    *count = 0;
    for (std::size_t c = 0; c < n; ++c) {
        if (outer(c)) {
            island[c] = (*count)++;
        }
    }
    for (std::size_t c = 0; c < n; ++c) {
        if (outer(c) || contours[c].empty()) {
            continue;
        }
        double smallest = 1e300;
        for (std::size_t o = 0; o < n; ++o) {
            if (outer(o) && std::abs(area[o]) < smallest && Inside(contours[o], contours[c][0])) {
                smallest = std::abs(area[o]);
                island[c] = island[o];
            }
        }
    }
    for (std::size_t c = 0; c < n; ++c) {
        if (island[c] < 0) {
            island[c] = (*count)++;
        }
    }
    return island;
}

bool IslandsOverlap(const std::vector<TPolygon>& contours, const std::vector<int>& island, int a, int b, double step) {
    std::vector<int> group(contours.size(), -1);
    for (std::size_t c = 0; c < contours.size(); ++c) {
        group[c] = island[c] == a ? 0 : island[c] == b ? 1 : -1;
    }
    return AnyStretch(contours, group, 2, step,
                      [](int, const std::vector<int>& parity) { return parity[0] == 1 && parity[1] == 1; });
}

}  // namespace

TPathGrouping GroupContoursIntoPaths(const std::vector<TPolygon>& contours, double step, int maxPaths) {
    TPathGrouping result;
    std::vector<int> all(contours.size());
    for (std::size_t c = 0; c < contours.size(); ++c) {
        all[c] = static_cast<int>(c);
    }
    const std::vector<int> oneGroup(contours.size(), 0);
    if (contours.empty() || !UnionDiffers(contours, oneGroup, 1, step)) {
        result.paths = {all};
        return result;
    }

    // Give each island the lowest path that none of the earlier islands it overlaps is on.
    int islands = 0;
    const std::vector<int> island = Islands(contours, &islands);
    std::vector<int> pathOfIsland(static_cast<std::size_t>(islands), 0);
    int paths = 1;
    for (int i = 0; i < islands; ++i) {
        std::vector<bool> taken(static_cast<std::size_t>(islands) + 1, false);
        for (int j = 0; j < i; ++j) {
            if (IslandsOverlap(contours, island, i, j, step)) {
                taken[static_cast<std::size_t>(pathOfIsland[static_cast<std::size_t>(j)])] = true;
            }
        }
        int path = 0;
        while (taken[static_cast<std::size_t>(path)]) {
            ++path;
        }
        pathOfIsland[static_cast<std::size_t>(i)] = path;
        paths = std::max(paths, path + 1);
    }
    std::vector<int> group(contours.size());
    for (std::size_t c = 0; c < contours.size(); ++c) {
        group[c] = pathOfIsland[static_cast<std::size_t>(island[c])];
    }
    if (paths > maxPaths || UnionDiffers(contours, group, paths, step)) {
        result.paths = {all};
        result.exact = false;
        return result;
    }
    result.paths.assign(static_cast<std::size_t>(paths), {});
    for (std::size_t c = 0; c < contours.size(); ++c) {
        result.paths[static_cast<std::size_t>(group[c])].push_back(static_cast<int>(c));
    }
    return result;
}
