#pragma once
// The layout of an MVC4 font image: a 12-byte header ("MVC4", the glyph count, six unused
// bytes), a table of 18-byte glyph records sorted by character code, then each glyph's outline
// as a stream of commands. Every multi-byte value is little-endian. Record and outline values
// are in 1/128 font units; y grows downwards, so negative y lies above the baseline.
//
// This folder only reads and checks the bytes; it is shared by the engine and the build-time
// font tools, so it depends on nothing but the standard library.

#include <cstddef>
#include <cstdint>

constexpr std::size_t kMvecHeaderSize = 12;
constexpr std::size_t kMvecRecordSize = 18;
constexpr int kMvecValuesPerUnit = 128;

// Outline commands, each followed by its operands.
enum TMvecCommandCode : std::uint8_t {
    kMvecNewPath = 1,      // -
    kMvecLeftFill = 2,     // f
    kMvecRightFill = 3,    // f
    kMvecMoveTo = 4,       // x, y
    kMvecLineTo = 5,       // x, y
    kMvecQuadTo = 6,       // cx, cy, x, y
    kMvecDefineColor = 7,  // r, g, b
    kMvecEnd = 8,          // -
};

struct TMvecRecord {
    std::uint32_t code = 0;
    std::int16_t xMin = 0;
    std::int16_t xMax = 0;
    std::int16_t yMin = 0;
    std::int16_t yMax = 0;
    std::int16_t advance = 0;
    std::uint32_t outlineOffset = 0;  // from the start of the image
};

inline std::uint16_t MvecReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::int16_t MvecReadS16(const std::uint8_t* p) { return static_cast<std::int16_t>(MvecReadU16(p)); }
inline std::uint32_t MvecReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The glyph count of an image whose header is there (at least kMvecHeaderSize bytes).
inline std::size_t MvecGlyphCount(const std::uint8_t* image) { return MvecReadU16(image + 4); }

// What makes `size` bytes unusable as a font: no magic, a record table cut short, an outline
// offset outside the outline area, or codes not strictly ascending (lookup is a binary search,
// so glyphs out of order would silently go missing). Null when the table can be used.
const char* MvecTableFault(const std::uint8_t* image, std::size_t size);

// Record `index` of an image whose table passed MvecTableFault.
TMvecRecord MvecReadRecord(const std::uint8_t* image, std::size_t index);
