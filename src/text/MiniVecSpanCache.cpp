/*
 * Files a glyph's spans under its key with yPhase zeroed, so its vertical phases share one entry;
 * Begin must precede the spans and End follow them.
 */
#include "text/MiniVecSpanCache.h"

const TMiniVecSpanCache::TGlyph* TMiniVecSpanCache::Find(const TMiniVecGlyphKey& key) const {
    const auto found = mGlyphs.find(AnyVerticalPhase(key));
    return found != mGlyphs.end() ? &found->second : nullptr;
}

void TMiniVecSpanCache::Begin(int firstRow) {
    mPending.firstRow = firstRow;
    mPending.firstSpan = mSpans.size();
    mPending.firstEnd = mRowEnds.size();
}

void TMiniVecSpanCache::End(const TMiniVecGlyphKey& key, bool coloured) {
    // Both vectors shrink back to Begin's marks, which leaves the offsets of glyphs already filed
    // valid.
    if (mSpans.size() > kMostSpans) {
        // Past the budget the glyph's spans are let go again.
        mSpans.erase(mSpans.begin() + static_cast<std::ptrdiff_t>(mPending.firstSpan), mSpans.end());
        mRowEnds.erase(mRowEnds.begin() + static_cast<std::ptrdiff_t>(mPending.firstEnd), mRowEnds.end());
        return;
    }
    mPending.coloured = coloured;
    // One end per EndRow since Begin: 30 ends then and 40 now make 10 rows.
    mPending.rowCount = static_cast<int>(mRowEnds.size() - mPending.firstEnd);
    mGlyphs.emplace(AnyVerticalPhase(key), mPending);
}
