#pragma once
// One MVC4 vector font held in memory: the metrics the text layout asks for and the glyph
// outlines the rasteriser walks. Metrics are in font units; the image stores 1/128 units.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/mvec/MvecFormat.h"
#include "text/mvec/MvecOutline.h"

class TMiniVecFont {
public:
    TMiniVecFont() = default;
    TMiniVecFont(const TMiniVecFont&) = delete;
    TMiniVecFont& operator=(const TMiniVecFont&) = delete;

    // Takes a copy of a whole font image of `size` bytes and works out the line metrics and
    // glyph scales. An image that is not MVC4, is cut short or has records out of order is
    // refused with a log line and leaves a font without glyphs, and so is one whose metrics
    // can never draw (a negative ascent, or glyphs on a line of no height). Returns whether
    // it loaded.
    bool Load(const void* data, std::size_t size);
    // Why the last Load refused its image; empty when it loaded.
    const std::string& GetLoadFault() const { return mLoadFault; }

    int GetGlyphCount() const { return mGlyphCount; }
    // Index of the glyph for a character code, -1 when the font has none.
    int FindGlyph(unsigned code) const;
    // Character code of a glyph, 0 outside 0..count-1.
    unsigned GetGlyphCode(int index) const;

    float GetAscent() const { return mAscent; }
    float GetDescent() const { return mDescent; }

    // The glyph's command stream, bounded by the end of the image; empty outside 0..count-1.
    // `begin` stays put for the life of the font, so it may serve as the glyph's identity.
    TMvecOutline GetGlyphOutline(int index) const;

    // Font units; 0 outside 0..count-1.
    float GetAdvance(int index) const;
    float GetXMin(int index) const;
    float GetXMax(int index) const;
    // The vertical shrink that fits the glyph into the padded line box; 1 outside 0..count-1.
    float GetGlyphScale(int index) const;

    bool IsBold() const { return mBold; }
    float GetStrokeFactor() const { return mStrokeFactor; }

    // The share of a line's height that the glyph box (ascent + descent) fills.
    static float GetGlyphBoxFraction();
    // Font units added above (top) or below the glyph box to make up the line's height.
    float GetLinePadding(bool top) const;

private:
    void Clear();
    bool HasGlyph(int index) const { return index >= 0 && index < mGlyphCount; }
    const TMvecRecord& Record(int index) const { return mRecords[static_cast<std::size_t>(index)]; }
    bool Refuse(std::size_t size, std::string fault);
    void ComputeGlyphScales();

    std::vector<std::uint8_t> mData;
    int mGlyphCount = 0;
    std::vector<std::uint32_t> mCodes;
    std::vector<TMvecRecord> mRecords;  // the table, read once
    // The glyph of each ASCII code, -1 for none: text is mostly ASCII, looked up per character.
    std::array<int, 128> mAsciiGlyphs = [] {
        std::array<int, 128> none;
        none.fill(-1);
        return none;
    }();
    std::vector<float> mGlyphScales;
    float mAscent = 0;
    float mDescent = 0;
    bool mBold = false;
    float mStrokeFactor = 1.0f;
    std::string mLoadFault;
};
