#pragma once
// The line metrics of an MVC4 font: how far its lines reach above and below the baseline.
// Shared by the loader and the strict check, so that what the font tools write always loads.

#include <cstddef>
#include <cstdint>
#include <string>

struct TMvecLineMetrics {
    // Font units. The ascent is the height of 'W' or, without one, of the tallest ASCII glyph;
    // the descent the depth of the deepest ASCII glyph but '_'.
    float ascent = 0;
    float descent = 0;
    bool hasW = false;
};

// The metrics of an image whose table passed MvecTableFault.
TMvecLineMetrics MvecLineMetrics(const std::uint8_t* image);

// Why a font of `glyphCount` glyphs with these metrics can never draw (a negative ascent, or
// glyphs on a line of no height), or "" when it can.
std::string MvecMetricsFault(const TMvecLineMetrics& metrics, std::size_t glyphCount);
