#pragma once
// A plain coverage fill of MVC4 outlines, for checking what the converter writes and for
// previews: each path filled even-odd, the paths united. It is not the engine's glyph
// rasteriser and follows none of its finer rules (fill colours, strokes, sub-pixel phases).

#include <vector>

#include "text/mvec/MvecOutline.h"

struct TCoverageBitmap {
    int width = 0;
    int height = 0;
    std::vector<float> coverage;  // row by row, 0..1

    TCoverageBitmap(int w, int h) : width(w), height(h), coverage(static_cast<std::size_t>(w) * h, 0.0f) {}
    float At(int x, int y) const { return coverage[static_cast<std::size_t>(y) * width + x]; }
};

// Adds the outline's coverage to the bitmap (clamped at 1), with the glyph's origin at pixel
// position (originX, originY) and `pixelsPerValue` pixels per stored 1/128 font unit. Pixel
// (x, y) covers [x, x + 1) × [y, y + 1); y grows downwards as in the outline.
void FillMvecOutline(TMvecOutline outline, double pixelsPerValue, double originX, double originY,
                     TCoverageBitmap* bitmap);
