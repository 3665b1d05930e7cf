/*
 * Builds, combines and applies 2D transforms. Rotate and Scale go through MultiplyAffine, which
 * leaves the translation row alone, while operator* transforms the translation too.
 */
#include "core/TMat3.h"

#include <cmath>

TMat3::TMat3() : TMat3(1, 0, 0, 0, 1, 0, 0, 0, 1) {}

TMat3::TMat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
    : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}

TVec2 TMat3::TransformPoint(const TVec2& p) const {
    return TVec2(m[0][0] * p.x + m[1][0] * p.y + m[2][0], m[0][1] * p.x + m[1][1] * p.y + m[2][1]);
}

TMat3 TMat3::operator*(const TMat3& other) const {
    // The product is built in a separate matrix, so operator*= can pass *this as an operand
    // without reading overwritten elements.
    TMat3 r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.m[row][col] = m[row][0] * other.m[0][col] + m[row][1] * other.m[1][col] + m[row][2] * other.m[2][col];
    return r;
}

TMat3& TMat3::operator*=(const TMat3& other) { return *this = *this * other; }

TMat3 TMat3::Rotation(float angle) {
    float c = std::cos(angle);
    float s = std::sin(angle);
    // With row vectors a quarter turn takes (1, 0) to (0, 1).
    return TMat3(c, s, 0, -s, c, 0, 0, 0, 1);
}

TMat3 TMat3::MultiplyAffine(const TMat3& other) const {
    TMat3 r;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col) r.m[row][col] = m[row][0] * other.m[0][col] + m[row][1] * other.m[1][col];
        r.m[row][2] = 0;
    }
    for (int col = 0; col < 3; ++col) r.m[2][col] = m[2][col];
    return r;
}

void TMat3::Rotate(float angle) { *this = MultiplyAffine(Rotation(angle)); }

// An identity matrix moved by (10, 5) and scaled by 2 takes (1, 0) to (12, 5), not (22, 10).
void TMat3::Scale(float s) { *this = MultiplyAffine(TMat3(s, 0, 0, 0, s, 0, 0, 0, 1)); }
