#include "ui/Placement.h"

#include <algorithm>
#include <limits>

namespace {

// Descriptions come from scripts: the codes are worked out in 64 bits and the results kept
// in range, so no description overflows the arithmetic.
using TWide = int64_t;

constexpr int32_t kCentre = 80000;
constexpr int32_t kFarEdge = 160000;
constexpr int32_t kLargestPosition = 40000;  // above: relative to the centre or the far edge
constexpr int32_t kLargestSize = 80000;      // above: relative to the far edge
constexpr int32_t kFromFarEdge = 106667;     // from here on, positions count from the far edge

bool IsSpecial(int32_t position, int32_t size) {
    return position < 0 || position > kLargestPosition || size < 0 || size > kLargestSize;
}

TWide RelativePosition(TWide p, TWide s, TWide extent) {
    if (p >= kFromFarEdge) return extent + (p - kFarEdge);
    if (p > kLargestPosition) return extent / 2 - s / 2 + (p - kCentre);
    if (p < 0) return extent + p;
    return p;
}

// A window spread about a point d from the centre: the largest one centred there, less
// 160000 - size.
void SpreadAboutCentre(TWide& p, TWide& s, TWide extent) {
    const TWide d = p < kFromFarEdge ? p - kCentre : p + extent - kFarEdge;
    if (d >= 0) {
        s = s + extent - 2 * d - kFarEdge;
        p = 2 * d;
    } else {
        s = s + extent + 2 * d - kFarEdge;
        p = 0;
    }
}

int32_t Narrow(TWide v) {
    return static_cast<int32_t>(
        std::clamp<TWide>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void ResolveWide(TWide& p, TWide& s, bool centre, bool farEdge, bool hasParent, TWide extent) {
    if (centre) {
        if (s == 0) return;
        p -= s / 2;
    } else if (farEdge) {
        if (s == 0) return;
        p -= s;
    }
    if (!hasParent) return;
    if (s >= 0 && s <= kLargestSize) {
        p = RelativePosition(p, s, extent);
    } else if (s > kLargestSize && p <= kLargestPosition) {
        p = RelativePosition(p, s, extent);
        s = s + extent - p - kFarEdge;
    } else if (s < 0 && s >= -kLargestSize) {
        s = -s;
        p = RelativePosition(p, s, extent);
        p -= s;
    } else if (p > kLargestPosition) {
        if (s < 0) s = -s;
        SpreadAboutCentre(p, s, extent);
    } else {
        // A far-edge size beyond -80000 with a plain position: no description uses it; the
        // result is kept as it always was (size and position swap roles).
        s = -s;
        const TWide resolved = RelativePosition(p, s, extent);
        s = resolved;
        p = kFarEdge - resolved;
    }
}

}  // namespace

void ResolveAxis(int32_t& position, int32_t& size, bool centre, bool farEdge, bool hasParent, int32_t extent) {
    TWide p = position, s = size;
    ResolveWide(p, s, centre, farEdge, hasParent, extent);
    position = Narrow(p);
    size = Narrow(s);
}

bool ResolvePlacement(const TPlacementInput& in, TPlacement& out) {
    if (in.hasParent) {
        if (IsSpecial(in.x, in.width) && in.parentWidth == 0) return false;
        if (IsSpecial(in.y, in.height) && in.parentHeight == 0) return false;
    }
    if ((in.x < 0 || in.x > kLargestPosition) && in.width == 0) return false;
    if ((in.y < 0 || in.y > kLargestPosition) && in.height == 0) return false;
    out.x = in.x;
    out.y = in.y;
    out.width = in.width;
    out.height = in.height;
    ResolveAxis(out.x, out.width, (in.align & kAlignCentreX) != 0, (in.align & kAlignRight) != 0, in.hasParent,
                in.parentWidth);
    ResolveAxis(out.y, out.height, (in.align & kAlignCentreY) != 0, (in.align & kAlignBottom) != 0, in.hasParent,
                in.parentHeight);
    return true;
}
