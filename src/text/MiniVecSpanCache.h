#pragma once
// The coverage spans each sub-scanline of a glyph added, kept per glyph, size, style and
// horizontal phase. A glyph's four vertical phases differ only in how its sub-scanlines group
// into pixel rows, so a glyph first drawn at one of them is drawn at the others from its spans,
// without being scan-converted again. Kept until the cache is destroyed, like the run cache.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "text/MiniVecRunCache.h"

class TMiniVecSpanCache {
public:
    // Quarter-pixel samples x0 ... x1 of one layer, as the coverage row takes them.
    struct TSpan {
        std::int32_t x0;
        std::int32_t x1;
        std::int32_t layer;
    };
    // The glyph's sub-scanlines from firstRow on (rows relative to the glyph's position):
    // row k's spans end where rowEnds[firstEnd + k] says, the first row's begin at firstSpan.
    struct TGlyph {
        int firstRow = 0;
        int rowCount = 0;
        std::size_t firstSpan = 0;
        std::size_t firstEnd = 0;
        bool coloured = false;  // the outline defines colours of its own
    };

    // The spans of the glyph of `key` at any vertical phase; null when there are none yet.
    const TGlyph* Find(const TMiniVecGlyphKey& key) const;

    // Gathers the spans of the glyph being scan-converted: sub-scanline by sub-scanline from
    // firstRow, each ended by EndRow, until End files them under the key.
    void Begin(int firstRow);
    void Add(int layer, int x0, int x1) { mSpans.push_back(TSpan{x0, x1, layer}); }
    void EndRow() { mRowEnds.push_back(mSpans.size()); }
    void End(const TMiniVecGlyphKey& key, bool coloured);

    // The spans of sub-scanline `row` (0 .. rowCount - 1) of a glyph, as [begin, end).
    const TSpan* RowBegin(const TGlyph& glyph, int row) const {
        return mSpans.data() +
               (row == 0 ? glyph.firstSpan : mRowEnds[glyph.firstEnd + static_cast<std::size_t>(row) - 1]);
    }
    const TSpan* RowEnd(const TGlyph& glyph, int row) const {
        return mSpans.data() + mRowEnds[glyph.firstEnd + static_cast<std::size_t>(row)];
    }

private:
    static TMiniVecGlyphKey AnyVerticalPhase(TMiniVecGlyphKey key) {
        key.yPhase = 0;
        return key;
    }

    std::unordered_map<TMiniVecGlyphKey, TGlyph, TMiniVecGlyphKeyHash> mGlyphs;
    std::vector<TSpan> mSpans;
    std::vector<std::size_t> mRowEnds;
    TGlyph mPending;
};
