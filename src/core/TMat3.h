#pragma once
// The 3x3 matrix of 2D transforms. A point is the row vector (x, y, 1) multiplied from the left:
// rows 0 and 1 hold the linear part, row 2 the translation. Column 2 is carried along but the
// point transform does not use it.

#include "core/Vector.h"

struct TMat3 {
    float m[3][3];  // m[row][column]

    TMat3();  // identity
    TMat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22);

    TVec2 TransformPoint(const TVec2& p) const;

    // The full product this x other: transforming by it applies this first, then other.
    TMat3 operator*(const TMat3& other) const;
    TMat3& operator*=(const TMat3& other);

    static TMat3 Rotation(float angle);  // radians
    // The product of the linear parts only; the result keeps this matrix's translation row.
    TMat3 MultiplyAffine(const TMat3& other) const;
    // Rotate and Scale act on the linear part and leave the translation where it is.
    void Rotate(float angle);
    void Scale(float s);
};
