#include "core/TMat4.h"

#include <cmath>

namespace {

// A shift of a whole half-view on an axis would divide by zero; the device takes a large
// finite value instead.
constexpr float kFullShift = -10000.0f;

float ShiftTerm(float shift, float sign) {
    float rest = 1.0f - std::fabs(shift);
    return rest == 0.0f ? kFullShift : sign * shift / rest;
}

}  // namespace

TMat4::TMat4() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}

void TMat4::SetPerspective(float nearZ, float farZ, float fov, float aspect, const TVec2& shift) {
    float g = std::cos(fov / 2) / std::sin(fov / 2);
    float q = farZ / (farZ - nearZ);
    // The reciprocal is rounded to a float first, so the result matches the stored matrices.
    float inverseAspect = 1.0f / aspect;
    *this = TMat4();
    m[0][0] = g / inverseAspect;
    m[1][1] = g;
    m[2][0] = ShiftTerm(shift.x, -1.0f);
    m[2][1] = ShiftTerm(shift.y, 1.0f);
    m[2][2] = q;
    m[2][3] = 1;
    m[3][2] = -nearZ * farZ / (farZ - nearZ);
    m[3][3] = 0;
}
