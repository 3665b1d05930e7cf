/*
 * Checks the small value types: vectors, 3x3 and 4x4 matrices, rectangles and packed colours. The
 * matrix tests fix the convention that the others depend on: points are row vectors, the
 * translation sits in the third row, and in a product the left matrix applies first. Most expected
 * values are small whole numbers that can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/TColor32.h"
#include "core/TMat3.h"
#include "core/TMat4.h"
#include "core/TRect.h"
#include "core/Vector.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(Vector, Arithmetic) {
    TVec2 a(1, 2);
    a += TVec2(3, -5);
    EXPECT_EQ(a.x, 4);
    EXPECT_EQ(a.y, -3);
    a *= 2;
    // a is (8, -6) after the doubling, so this is (-8, 6) + (3, 3) = (-5, 9).
    TVec2 b = -a + TVec2(1, 1) * 3;
    EXPECT_EQ(b.x, -5);
    EXPECT_EQ(b.y, 9);
    TVec3 c(TVec2(7, 8), 9);
    EXPECT_EQ(c.x, 7);
    EXPECT_EQ(c.z, 9);
    EXPECT_EQ(TVec4().w, 0);
}

TEST(TMat3, RotationScaleAndTranslation) {
    // A quarter turn takes the x axis to the y axis, which fixes the direction of positive angles.
    TVec2 p = TMat3::Rotation(kPi / 2).TransformPoint(TVec2(1, 0));
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);

    TMat3 m;
    m.Scale(2);
    m.m[2][0] = 5;
    m.m[2][1] = 7;
    // (1, 1) scaled by 2 and moved by (5, 7) gives (7, 9).
    p = m.TransformPoint(TVec2(1, 1));
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 9);
    m.Scale(2);  // the translation is not scaled
    // The scale has built up to 4 while the move is still (5, 7), hence (9, 11).
    p = m.TransformPoint(TVec2(1, 1));
    EXPECT_EQ(p.x, 9);
    EXPECT_EQ(p.y, 11);

    // Rotates the scaled axes but not the translation: (1, 0) becomes (0, 4), then (5, 11) after
    // the move.
    m.Rotate(kPi / 2);
    p = m.TransformPoint(TVec2(1, 0));
    EXPECT_NEAR(p.x, 5, 1e-5);
    EXPECT_NEAR(p.y, 11, 1e-5);
    EXPECT_EQ(m.m[0][2], 0);
}

TEST(TMat3, ProductAppliesLeftFirst) {
    TMat3 scale(2, 0, 0, 0, 2, 0, 0, 0, 1);
    TMat3 move(1, 0, 0, 0, 1, 0, 10, 20, 1);
    TVec2 p = (scale * move).TransformPoint(TVec2(1, 1));  // scaled, then moved
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 22);
    // The order shows in the result: (1, 1) moves to (11, 21) and doubles to (22, 42), where
    // scaling first gave (12, 22).
    p = (move * scale).TransformPoint(TVec2(1, 1));  // moved, then scaled
    EXPECT_EQ(p.x, 22);
    EXPECT_EQ(p.y, 42);

    TMat3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    TMat3 b(9, 8, 7, 6, 5, 4, 3, 2, 1);
    TMat3 r = a * b;
    EXPECT_EQ(r.m[0][0], 30);
    // Row 1 of a times column 2 of b: 4*7 + 5*4 + 6*1 = 54.
    EXPECT_EQ(r.m[1][2], 54);
    EXPECT_EQ(r.m[2][1], 114);
    // The in-place product must not read elements of a that it has already overwritten.
    a *= b;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(a.m[i][j], r.m[i][j]);
}

TEST(TMat3, MultiplyAffineKeepsTranslationRow) {
    TMat3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // The 5s and 100s in b's third row and column must not reach the result. Only the upper 2x2
    // parts are multiplied, as in 1*0 + 2*3 = 6; the third column becomes 0, 0 and a's own last
    // row is kept.
    TMat3 b(2, 0, 5, 0, 3, 5, 100, 100, 5);
    TMat3 r = a.MultiplyAffine(b);
    TMat3 expected(2, 6, 0, 8, 15, 0, 7, 8, 9);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(r.m[i][j], expected.m[i][j]) << i << j;
}

TEST(TMat4, Perspective) {
    TMat4 m;
    m.SetPerspective(1, 101, kPi / 2, 0.75f, TVec2(0.5f, 0.5f));
    float inverseAspect = 1.0f / 0.75f;
    float g = std::cos(kPi / 4) / std::sin(kPi / 4);
    EXPECT_FLOAT_EQ(m.m[0][0], g / inverseAspect);
    EXPECT_FLOAT_EQ(m.m[1][1], g);
    EXPECT_FLOAT_EQ(m.m[2][0], -1);  // the signs of the two shifts differ
    EXPECT_FLOAT_EQ(m.m[2][1], 1);
    EXPECT_FLOAT_EQ(m.m[2][2], 101.0f / 100);
    EXPECT_EQ(m.m[2][3], 1);
    EXPECT_FLOAT_EQ(m.m[3][2], -101.0f / 100);
    EXPECT_EQ(m.m[3][3], 0);
    EXPECT_EQ(m.m[0][1], 0);

    // The shift terms are not linear: 0.5 gave a magnitude of 1, while a shift of 1 gives the
    // finite 10000. Both come out negative because the two inputs have opposite signs.
    m.SetPerspective(1, 10, 1, 1, TVec2(1, -1));
    EXPECT_EQ(m.m[2][0], -10000);
    EXPECT_EQ(m.m[2][1], -10000);
}

// Both operations take plain minima and maxima of the edges. Disjoint rectangles therefore
// intersect to an inverted one, with left 20 beyond right 10, and an empty rectangle still
// stretches a union.
TEST(TRect, UnionAndIntersect) {
    struct Case {
        TRect a, b, uni, inter;
    } cases[] = {
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 30, 30}, {20, 20, 10, 10}},
        {{0, 0, 10, 10}, {5, -5, 15, 5}, {0, -5, 15, 10}, {5, 0, 10, 5}},
        {{3, 3, 3, 3}, {0, 0, 1, 1}, {0, 0, 3, 3}, {3, 3, 1, 1}},  // no case for empty ones
    };
    for (const Case& c : cases) {
        for (auto [got, want] :
             {std::pair{TRect::Union(c.a, c.b), c.uni}, std::pair{TRect::Intersect(c.a, c.b), c.inter}}) {
            EXPECT_EQ(got.left, want.left);
            EXPECT_EQ(got.top, want.top);
            EXPECT_EQ(got.right, want.right);
            EXPECT_EQ(got.bottom, want.bottom);
        }
    }
}

TEST(TColor32, PackingAndBytes) {
    // The arguments are red, green, blue, alpha, while the packed word holds alpha in the top
    // byte, then red, green and blue. Only the low byte of each counts: 0x11223344 leaves 0x44 and
    // -1 leaves 0xFF.
    TColor32 c(0x11223344, 0x155, -1, 0x180);  // each masked to 8 bits
    EXPECT_EQ(c.Value(), 0x804455FFu);
    EXPECT_EQ(c.GetAlpha(), 0x80);
    EXPECT_EQ(c.GetRed(), 0x44);
    EXPECT_EQ(c.GetGreen(), 0x55);
    EXPECT_EQ(c.GetBlue(), 0xFF);
    c.SetRed(0x1AB);
    c.SetBlue(0);
    c.SetAlpha(0x7F);
    c.SetGreen(1);
    EXPECT_EQ(c.Value(), 0x7FAB0100u);

    struct Case {
        TVec4 colour;
        uint32_t packed;
    } cases[] = {
        {{1, 0.5f, 0, 1}, 0xFFFF7F00u},  // red, green, blue, alpha; 127.5 truncates to 127
        {{0, 0, 0, 0}, 0},
        {{0.2f, 0.4f, 0.6f, 0.8f}, 0xCC336699u},
        {{2, -1, std::nanf(""), 1e30f}, 0xFFFF0000u},  // clamped, never spilling into neighbours
    };
    // Each channel is scaled by 255, so 0.2, 0.4, 0.6 and 0.8 become 0x33, 0x66, 0x99 and 0xCC.
    // Values outside 0 to 1 go to the nearer end, and NaN becomes 0.
    for (const Case& k : cases) EXPECT_EQ(TColor32::FromColor(k.colour).Value(), k.packed);
}

}  // namespace
