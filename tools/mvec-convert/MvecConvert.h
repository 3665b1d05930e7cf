#pragma once
// Turning a TrueType (or other scalable) font into an MVC4 image with FreeType.

#include <cstdint>
#include <string>
#include <vector>

// Font units per em of the fonts we write. The layout's fixed half-unit overshoot of the text
// cursor is meant for fonts of about this size; 1/128 of a unit is finer than the source
// fonts' own grid, and the 16-bit values still reach eight ems either side of the origin.
constexpr int kMvecUnitsPerEm = 32;

struct TMvecConversion {
    std::vector<std::uint8_t> image;
    std::vector<std::uint32_t> missing;  // requested codes the font has no glyph for
    // Codes of glyphs whose overlapping parts could not be kept in separate paths: the even-odd
    // fill shows their overlaps as holes.
    std::vector<std::uint32_t> inexact;
};

// Converts the font file at `path` for the characters `codes` (ascending): unhinted outlines,
// quadratics kept, cubics split into quadratics, y pointing down, every contour closed
// explicitly, records sorted by code; each glyph is one even-odd path, or two where parts of it
// overlap (see PathGrouping.h). Returns false with a
// message in *error when the file cannot be read or a glyph does not fit the format.
bool ConvertFontToMvec(const std::string& path, const std::vector<std::uint32_t>& codes, TMvecConversion* result,
                       std::string* error);
