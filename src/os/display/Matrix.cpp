/*
 * Multiplies 4x4 matrices and builds an orthographic projection for row vectors, with the
 * translation in row 3.
 */
#include "os/display/DisplayTypes.h"

namespace os::display {

TMatrix4 operator*(const TMatrix4& a, const TMatrix4& b) {
    TMatrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

TMatrix4 MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zNear, float zFar) {
    TMatrix4 r;
    r.m[0][0] = 2.0f / (right - left);
    r.m[1][1] = 2.0f / (top - bottom);
    r.m[2][2] = 1.0f / (zFar - zNear);
    // With the scale above, x = left gives (2*left - left - right) / (right - left) = -1, and
    // right gives 1.
    r.m[3][0] = (left + right) / (left - right);
    r.m[3][1] = (top + bottom) / (bottom - top);
    r.m[3][2] = zNear / (zNear - zFar);
    r.m[3][3] = 1.0f;
    return r;
}

}  // namespace os::display
