#pragma once
// An integer rectangle. Right and bottom are coordinates, not sizes, and nothing keeps
// left <= right: an intersection that is empty shows it by right < left or bottom < top.

#include <cstdint>

struct TRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    TRect() = default;
    TRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    static TRect Union(const TRect& a, const TRect& b);
    static TRect Intersect(const TRect& a, const TRect& b);
};
