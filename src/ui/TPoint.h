#pragma once
// A point in a window's own coordinates: (0, 0) is the window's top-left corner.

#include <cstdint>

struct TPoint {
    int32_t x = 0;
    int32_t y = 0;
};
