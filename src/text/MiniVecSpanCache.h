#pragma once
// The coverage spans each sub-scanline of a glyph added, kept per glyph, size, style and
// horizontal phase. A glyph's four vertical phases differ only in how its sub-scanlines group
// into pixel rows, so a glyph first drawn at one of them is drawn at the others from its spans,
// without being scan-converted again. Like the run cache it only grows, up to a budget; glyphs
// past it are scan-converted at each phase.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "text/MiniVecRunCache.h"

class TMiniVecSpanCache {
public:
    // Spans kept at most (8 bytes each).
    static constexpr std::size_t kMostSpans = std::size_t{1} << 18;

    // Quarter-pixel samples x0 ... x1 of one layer, as the coverage row takes them. Crossings
    // are pinned within a million quarter pixels, so the layer fits below the start.
    class TSpan {
    public:
        TSpan(int layer, int x0, int x1) : mStartAndLayer(x0 * 4 + layer), mLast(x1) {}
        int Layer() const { return mStartAndLayer & 3; }
        int Start() const { return mStartAndLayer >> 2; }
        int Last() const { return mLast; }

    private:
        std::int32_t mStartAndLayer;
        std::int32_t mLast;
    };
    // The glyph's sub-scanlines from firstRow on (rows relative to the glyph's position):
    // row k's spans end rowEnds[firstEnd + k] spans after firstSpan.
    struct TGlyph {
        int firstRow = 0;
        int rowCount = 0;
        std::size_t firstSpan = 0;
        std::size_t firstEnd = 0;
        bool coloured = false;  // the outline defines colours of its own
    };

    // The spans of the glyph of `key` at any vertical phase; null when there are none.
    const TGlyph* Find(const TMiniVecGlyphKey& key) const;

    // Gathers the spans of the glyph being scan-converted: sub-scanline by sub-scanline from
    // firstRow, each ended by EndRow, until End files them under the key.
    void Begin(int firstRow);
    void Add(int layer, int x0, int x1) { mSpans.emplace_back(layer, x0, x1); }
    void EndRow() { mRowEnds.push_back(static_cast<std::uint32_t>(mSpans.size() - mPending.firstSpan)); }
    void End(const TMiniVecGlyphKey& key, bool coloured);

    // The spans of sub-scanline `row` (0 .. rowCount - 1) of a glyph, as [begin, end).
    const TSpan* RowBegin(const TGlyph& glyph, int row) const {
        return mSpans.data() + glyph.firstSpan +
               (row == 0 ? 0 : mRowEnds[glyph.firstEnd + static_cast<std::size_t>(row) - 1]);
    }
    const TSpan* RowEnd(const TGlyph& glyph, int row) const {
        return mSpans.data() + glyph.firstSpan + mRowEnds[glyph.firstEnd + static_cast<std::size_t>(row)];
    }
    std::size_t GetSpanCount() const { return mSpans.size(); }

private:
    static TMiniVecGlyphKey AnyVerticalPhase(TMiniVecGlyphKey key) {
        key.yPhase = 0;
        return key;
    }

    std::unordered_map<TMiniVecGlyphKey, TGlyph, TMiniVecGlyphKeyHash> mGlyphs;
    std::vector<TSpan> mSpans;
    std::vector<std::uint32_t> mRowEnds;
    TGlyph mPending;
};
