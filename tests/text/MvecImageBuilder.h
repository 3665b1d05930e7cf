#pragma once
// Builds MVC4 font images byte by byte for the tests, so that each test states the glyphs it
// needs in font units and can damage the result on purpose.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "text/mvec/MvecFormat.h"

// An outline stream written command by command; coordinates in font units (× 128 stored).
class TOutlineBytes {
public:
    TOutlineBytes& Fill(std::uint8_t f) { return Op(kMvecLeftFill, {f}); }
    TOutlineBytes& RightFill(std::uint8_t f) { return Op(kMvecRightFill, {f}); }
    TOutlineBytes& NewPath() { return Op(kMvecNewPath, {}); }
    TOutlineBytes& Color(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Op(kMvecDefineColor, {r, g, b}); }
    TOutlineBytes& Move(double x, double y) { return Points(kMvecMoveTo, {x, y}); }
    TOutlineBytes& Line(double x, double y) { return Points(kMvecLineTo, {x, y}); }
    TOutlineBytes& Quad(double cx, double cy, double x, double y) { return Points(kMvecQuadTo, {cx, cy, x, y}); }
    TOutlineBytes& End() { return Op(kMvecEnd, {}); }
    TOutlineBytes& Raw(std::initializer_list<std::uint8_t> bytes) {
        mBytes.insert(mBytes.end(), bytes);
        return *this;
    }
    // A closed box from (x0, y0) to (x1, y1), filled with colour 1.
    TOutlineBytes& Box(double x0, double y0, double x1, double y1) {
        return Fill(1).Move(x0, y0).Line(x1, y0).Line(x1, y1).Line(x0, y1).Line(x0, y0);
    }
    const std::vector<std::uint8_t>& Bytes() const { return mBytes; }

private:
    TOutlineBytes& Op(TMvecCommandCode code, std::initializer_list<std::uint8_t> operands) {
        mBytes.push_back(code);
        mBytes.insert(mBytes.end(), operands);
        return *this;
    }
    TOutlineBytes& Points(TMvecCommandCode code, std::initializer_list<double> values) {
        mBytes.push_back(code);
        for (double v : values) {
            const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(v * kMvecValuesPerUnit));
            mBytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            mBytes.push_back(static_cast<std::uint8_t>(bits >> 8));
        }
        return *this;
    }
    std::vector<std::uint8_t> mBytes;
};

struct TTestGlyph {
    std::uint32_t code = 0;
    // Font units; y down, so yMin < 0 reaches above the baseline.
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, advance = 0;
    std::vector<std::uint8_t> outline;  // empty: the box of the glyph, filled
};

// The glyph with its box drawn as its outline.
inline TTestGlyph BoxGlyph(std::uint32_t code, double xMin, double xMax, double yMin, double yMax, double advance) {
    TTestGlyph g{code, xMin, xMax, yMin, yMax, advance, {}};
    g.outline = TOutlineBytes().Box(xMin, yMin, xMax, yMax).End().Bytes();
    return g;
}

// Header, records in the given order (not sorted here, so tests can break the order) and
// outlines in the same order.
inline std::vector<std::uint8_t> BuildMvecImage(const std::vector<TTestGlyph>& glyphs) {
    std::vector<std::uint8_t> image = {'M', 'V', 'C', '4'};
    auto u16 = [&](std::uint16_t v) {
        image.push_back(static_cast<std::uint8_t>(v & 0xFF));
        image.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v & 0xFFFF));
        u16(static_cast<std::uint16_t>(v >> 16));
    };
    auto value = [&](double units) {
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(units * kMvecValuesPerUnit)));
    };
    u16(static_cast<std::uint16_t>(glyphs.size()));
    image.resize(kMvecHeaderSize, 0);
    std::uint32_t offset = static_cast<std::uint32_t>(kMvecHeaderSize + kMvecRecordSize * glyphs.size());
    for (const TTestGlyph& g : glyphs) {
        u32(g.code);
        value(g.xMin);
        value(g.xMax);
        value(g.yMin);
        value(g.yMax);
        value(g.advance);
        u32(offset);
        offset += static_cast<std::uint32_t>(g.outline.size());
    }
    for (const TTestGlyph& g : glyphs) {
        image.insert(image.end(), g.outline.begin(), g.outline.end());
    }
    return image;
}

// Where record `index` keeps its outline offset, for tests that damage it.
inline std::size_t MvecOffsetField(std::size_t index) { return kMvecHeaderSize + index * kMvecRecordSize + 14; }
