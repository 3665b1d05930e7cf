/*
 * Checks that SplitCubic turns a cubic Bézier into a chain of quadratic pieces that stays close to
 * it. A piece stores just its control and end point, so it starts where the one before it ended,
 * the first at p[0]. Cubic evaluates the true curve, LargestStray measures the chain against
 * samples of it, and the tests bound that distance and check an input that one quadratic matches
 * exactly.
 */
#include "CubicSplit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TCurvePoint Cubic(const TCurvePoint p[4], double t) {
    const double u = 1 - t;
    return {u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
            u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y};
}

// The largest distance from a point of the quadratic chain to the cubic, both densely sampled.
double LargestStray(const TCurvePoint p[4], const std::vector<TQuadPiece>& quads) {
    std::vector<TCurvePoint> cubic;
    for (int i = 0; i <= 4000; ++i) {
        cubic.push_back(Cubic(p, i / 4000.0));
    }
    double worst = 0;
    TCurvePoint from = p[0];
    for (const TQuadPiece& q : quads) {
        for (int i = 0; i <= 50; ++i) {
            const double t = i / 50.0, u = 1 - t;
            const TCurvePoint at{u * u * from.x + 2 * t * u * q.control.x + t * t * q.to.x,
                                 u * u * from.y + 2 * t * u * q.control.y + t * t * q.to.y};
            // Larger than any distance here, so the first sample replaces it.
            double nearest = 1e300;
            for (const TCurvePoint& c : cubic) {
                nearest = std::min(nearest, std::hypot(c.x - at.x, c.y - at.y));
            }
            worst = std::max(worst, nearest);
        }
        from = q.to;
    }
    return worst;
}

TEST(SplitCubic, FollowsTheCubicWithinTheTolerance) {
    struct {
        const char* what;
        TCurvePoint p[4];
        double tolerance;
    } const cases[] = {
        {"quarter circle", {{0, 0}, {0, 552}, {448, 1000}, {1000, 1000}}, 0.5},
        {"s-bend", {{0, 0}, {3000, 0}, {-2000, 1500}, {1000, 1500}}, 0.5},
        {"cusp-like", {{0, 0}, {800, 800}, {0, 800}, {800, 0}}, 0.5},
        {"coarse", {{0, 0}, {3000, 0}, {-2000, 1500}, {1000, 1500}}, 20},
        {"straight", {{0, 0}, {100, 100}, {200, 200}, {300, 300}}, 0.5},
    };
    for (const auto& c : cases) {
        const auto quads = SplitCubic(c.p[0], c.p[1], c.p[2], c.p[3], c.tolerance);
        // Stops the test here, since back() on an empty vector is undefined.
        ASSERT_FALSE(quads.empty()) << c.what;
        // Compared exactly: the chain must end on the given point itself, not on a rounded
        // neighbour.
        EXPECT_EQ(quads.back().to.x, c.p[3].x) << c.what;
        EXPECT_EQ(quads.back().to.y, c.p[3].y) << c.what;
        // The sampling of the cubic adds a little distance of its own.
        EXPECT_LE(LargestStray(c.p, quads), c.tolerance * 1.1 + 0.5) << c.what;
    }
}

// A cubic that is a quadratic written in cubic form needs no splitting.
TEST(SplitCubic, ElevatedQuadraticStaysOnePiece) {
    const TCurvePoint p0{0, 0}, q{300, 600}, p3{900, 0};
    // Each inner control point lies two thirds of the way from its end point to q, here c1 = (200,
    // 400) and c2 = (500, 400). Going back, (3 * c1 - p0) / 2 gives (300, 600), which is q.
    const TCurvePoint c1{p0.x + 2 * (q.x - p0.x) / 3, p0.y + 2 * (q.y - p0.y) / 3};
    const TCurvePoint c2{p3.x + 2 * (q.x - p3.x) / 3, p3.y + 2 * (q.y - p3.y) / 3};
    const auto quads = SplitCubic(p0, c1, c2, p3, 0.5);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(quads[0].control.x, q.x, 1e-9);
    EXPECT_NEAR(quads[0].control.y, q.y, 1e-9);
}

}  // namespace
