#pragma once
// A strict check of a whole MVC4 font image, stricter than what loading needs: the font tools
// run it on what they write and the tests on what the tools wrote.

#include <cstddef>
#include <string>

// Checks the header and record table, that the codes ascend strictly, that every outline lies
// inside the image and ends with the end command, that edges are drawn only with a fill set
// and after a move, that every contour comes back to its starting point, and that every point
// on the outline (curve extremes included) lies inside its glyph's box, and that the line
// metrics can draw. Returns "" when the image passes, else a description of the first fault
// found.
std::string ValidateMvecFont(const void* data, std::size_t size);
