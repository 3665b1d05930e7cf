#include "text/mvec/MvecMetrics.h"

#include <algorithm>
#include <cstdio>

#include "text/mvec/MvecFormat.h"

namespace {

constexpr float kUnit = 1.0f / kMvecValuesPerUnit;
constexpr std::uint32_t kAscentCode = 'W';
constexpr std::uint32_t kUnderscoreCode = '_';
constexpr std::uint32_t kAsciiEnd = 128;

}  // namespace

TMvecLineMetrics MvecLineMetrics(const std::uint8_t* image) {
    TMvecLineMetrics metrics;
    float tallest = 0;
    // Codes ascend, so the ASCII glyphs are the first records.
    const std::size_t count = MvecGlyphCount(image);
    for (std::size_t i = 0; i < count; ++i) {
        const TMvecRecord r = MvecReadRecord(image, i);
        if (r.code >= kAsciiEnd) break;
        tallest = std::max(tallest, -r.yMin * kUnit);
        // '_' sits lower than the letters in most fonts; letting it set the descent would leave
        // a gap under every line.
        if (r.code != kUnderscoreCode) metrics.descent = std::max(metrics.descent, r.yMax * kUnit);
        if (r.code == kAscentCode) {
            metrics.hasW = true;
            metrics.ascent = -r.yMin * kUnit;
        }
    }
    // Without the glyph the ascent is measured on, the tallest ASCII glyph stands in, the way the
    // descent is taken from the deepest one.
    if (!metrics.hasW) metrics.ascent = tallest;
    return metrics;
}

// A line's box is ascent + descent high with the baseline ascent below its top. The descent is
// never negative, but a damaged 'W' can put the baseline above the box, and a font whose ASCII
// glyphs have no height gives every line a height of 0, into which the text layout can scale
// nothing.
std::string MvecMetricsFault(const TMvecLineMetrics& metrics, std::size_t glyphCount) {
    if (metrics.ascent < 0) {
        char text[128];
        std::snprintf(text, sizeof text, "its ascent is negative (%g font units): the 'W' lies below the baseline",
                      static_cast<double>(metrics.ascent));
        return text;
    }
    if (glyphCount > 0 && !(metrics.ascent + metrics.descent > 0)) {
        return "its lines have no height: no ASCII glyph reaches above or below the baseline";
    }
    return "";
}
