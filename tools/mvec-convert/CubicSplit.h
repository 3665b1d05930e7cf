#pragma once
// Cubic Bezier segments (in fonts with PostScript outlines) become chains of quadratics, the
// only curve that MVC4 outlines know.

#include <vector>

struct TCurvePoint {
    double x = 0;
    double y = 0;
};

struct TQuadPiece {
    TCurvePoint control;
    TCurvePoint to;
};

// Quadratics that follow the cubic p0, c1, c2, p3 to within `tolerance` (same units), in order
// from p0; the last one ends exactly at p3.
std::vector<TQuadPiece> SplitCubic(TCurvePoint p0, TCurvePoint c1, TCurvePoint c2, TCurvePoint p3, double tolerance);
