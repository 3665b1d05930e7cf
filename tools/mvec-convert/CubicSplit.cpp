#include "CubicSplit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMostPieces = 64;

TCurvePoint Lerp(TCurvePoint a, TCurvePoint b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

TCurvePoint CubicAt(const TCurvePoint p[4], double t) {
    TCurvePoint ab = Lerp(p[0], p[1], t), bc = Lerp(p[1], p[2], t), cd = Lerp(p[2], p[3], t);
    return Lerp(Lerp(ab, bc, t), Lerp(bc, cd, t), t);
}

// Control points of the part of the cubic between t0 and t1.
void SubCubic(const TCurvePoint p[4], double t0, double t1, TCurvePoint out[4]) {
    auto derivative = [&](double t) {
        double u = 1 - t;
        return TCurvePoint{3 * (u * u * (p[1].x - p[0].x) + 2 * u * t * (p[2].x - p[1].x) + t * t * (p[3].x - p[2].x)),
                           3 * (u * u * (p[1].y - p[0].y) + 2 * u * t * (p[2].y - p[1].y) + t * t * (p[3].y - p[2].y))};
    };
    const double h = (t1 - t0) / 3;
    out[0] = CubicAt(p, t0);
    out[3] = CubicAt(p, t1);
    TCurvePoint d0 = derivative(t0), d1 = derivative(t1);
    out[1] = {out[0].x + d0.x * h, out[0].y + d0.y * h};
    out[2] = {out[3].x - d1.x * h, out[3].y - d1.y * h};
}

}  // namespace

std::vector<TQuadPiece> SplitCubic(TCurvePoint p0, TCurvePoint c1, TCurvePoint c2, TCurvePoint p3, double tolerance) {
    const TCurvePoint p[4] = {p0, c1, c2, p3};
    // The best single quadratic strays from a cubic by at most sqrt(3)/36 of the cubic's third
    // difference, and that difference shrinks with the cube of the number of equal pieces.
    const double third = std::hypot(p3.x - 3 * c2.x + 3 * c1.x - p0.x, p3.y - 3 * c2.y + 3 * c1.y - p0.y);
    const double error = third * std::sqrt(3.0) / 36;
    int pieces = 1;
    if (tolerance > 0 && error > tolerance) {
        pieces = std::clamp(static_cast<int>(std::ceil(std::cbrt(error / tolerance))), 1, kMostPieces);
    }
    std::vector<TQuadPiece> quads;
    for (int i = 0; i < pieces; ++i) {
        TCurvePoint s[4];
        SubCubic(p, static_cast<double>(i) / pieces, static_cast<double>(i + 1) / pieces, s);
        TCurvePoint control{(3 * (s[1].x + s[2].x) - s[0].x - s[3].x) / 4,
                            (3 * (s[1].y + s[2].y) - s[0].y - s[3].y) / 4};
        quads.push_back({control, i + 1 == pieces ? p3 : s[3]});
    }
    return quads;
}
