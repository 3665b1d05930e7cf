#pragma once
// Float vectors: positions, sizes and offsets (TVec2), the rows of the matrices (TVec3, TVec4),
// and colours with components from 0 to 1 (TVec4 as red, green, blue, alpha).

struct TVec2 {
    float x = 0;
    float y = 0;

    TVec2() = default;
    TVec2(float x_, float y_) : x(x_), y(y_) {}

    TVec2& operator+=(const TVec2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    TVec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    TVec2 operator-() const { return TVec2(-x, -y); }
    TVec2 operator+(const TVec2& o) const { return TVec2(x + o.x, y + o.y); }
    TVec2 operator*(float s) const { return TVec2(x * s, y * s); }
};

struct TVec3 {
    float x = 0;
    float y = 0;
    float z = 0;

    TVec3() = default;
    TVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    TVec3(const TVec2& v, float z_) : x(v.x), y(v.y), z(z_) {}
};

struct TVec4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    TVec4() = default;
    TVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};
