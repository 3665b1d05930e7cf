#pragma once
// The 4x4 projection matrix of the 3D device, in the row-vector convention.

#include "core/Vector.h"

struct TMat4 {
    float m[4][4];  // m[row][column]

    TMat4();  // identity

    // A left-handed perspective projection; fov in radians. `shift` moves the centre of
    // projection off the middle of the view, in halves of the view per unit on each axis.
    void SetPerspective(float nearZ, float farZ, float fov, float aspect, const TVec2& shift);
};
