/*
 * Turns a font image into tables that answer the layout's questions without parsing the image
 * again. Load checks the image, copies it, reads the records and then derives line metrics and
 * glyph scales, each step needing the one before. A refusal at either check goes through Refuse,
 * which empties the font. The getters test the index first, so they also work on an empty font.
 */
#include "text/TMiniVecFont.h"

#include <algorithm>
#include <utility>

#include "core/Assert.h"
#include "core/Log.h"
#include "text/mvec/MvecMetrics.h"

namespace {

// A line is the glyph box plus 15 % of the line's height above it and 5 % below.
constexpr float kTopShare = 0.15f;
constexpr float kBottomShare = 0.05f;
// Records keep the image's whole numbers; multiplying by this gives font units.
constexpr float kUnit = 1.0f / kMvecValuesPerUnit;

}  // namespace

// Leaves mLoadFault alone, so that Refuse can empty the font and still report why.
void TMiniVecFont::Clear() {
    mData.clear();
    mGlyphCount = 0;
    mCodes.clear();
    mRecords.clear();
    mAsciiGlyphs.fill(-1);
    mGlyphScales.clear();
    mAscent = mDescent = 0;
    mBold = false;
    mStrokeFactor = 1.0f;
}

bool TMiniVecFont::Load(const void* data, std::size_t size) {
    Clear();
    mLoadFault.clear();
    const auto* image = static_cast<const std::uint8_t*>(data);
    // This check has to come first, since the code after it reads the header and records without
    // testing the size.
    if (const char* fault = MvecTableFault(image, size)) {
        return Refuse(size, fault);
    }
    mData.assign(image, image + size);
    mGlyphCount = static_cast<int>(MvecGlyphCount(image));
    mCodes.resize(static_cast<std::size_t>(mGlyphCount));
    mRecords.resize(static_cast<std::size_t>(mGlyphCount));
    for (int i = 0; i < mGlyphCount; ++i) {
        const TMvecRecord record = MvecReadRecord(image, static_cast<std::size_t>(i));
        mRecords[static_cast<std::size_t>(i)] = record;
        mCodes[static_cast<std::size_t>(i)] = record.code;
        // The unsigned code is below 128 here, so it can index the table directly.
        if (record.code < mAsciiGlyphs.size()) mAsciiGlyphs[record.code] = i;
    }

    const TMvecLineMetrics metrics = MvecLineMetrics(image);
    mAscent = metrics.ascent;
    mDescent = metrics.descent;
    if (!metrics.hasW) {
        LogPrintf("Font has no 'W': ascent %g taken from its tallest ASCII glyph", static_cast<double>(mAscent));
    }
    std::string fault = MvecMetricsFault(metrics, static_cast<std::size_t>(mGlyphCount));
    if (!fault.empty()) {
        // The tables are already filled at this point; Refuse empties them again.
        return Refuse(size, std::move(fault));
    }
    ComputeGlyphScales();
    return true;
}

bool TMiniVecFont::Refuse(std::size_t size, std::string fault) {
    LogPrintf("Font refused (%zu bytes): %s", size, fault.c_str());
    Clear();
    mLoadFault = std::move(fault);
    return false;
}

// Needs the records and both line metrics in place, because the padding is worked out from ascent
// and descent.
void TMiniVecFont::ComputeGlyphScales() {
    mGlyphScales.assign(static_cast<std::size_t>(mGlyphCount), 1.0f);
    const float paddedAscent = mAscent + GetLinePadding(true);
    const float paddedDescent = mDescent + GetLinePadding(false);
    // Load refuses the metrics that would leave either side of the padded box empty.
    TV_ASSERT(mGlyphCount == 0 || (paddedAscent > 0 && paddedDescent > 0));
    for (int i = 0; i < mGlyphCount; ++i) {
        const TMvecRecord r = Record(i);
        // y grows downwards, so the part above the baseline is negative and its sign is turned.
        // With ascent 80 and descent 20 the padded ascent is 98.75; a glyph reaching 197.5 units
        // up has a reach of 2 and gets scale 0.5. Glyphs that fit keep 1 and are not enlarged.
        const float top = -r.yMin * kUnit / paddedAscent;
        const float bottom = r.yMax * kUnit / paddedDescent;
        const float reach = std::max(top, bottom);
        if (reach > 1) {
            mGlyphScales[static_cast<std::size_t>(i)] = 1 / reach;
        }
    }
}

int TMiniVecFont::FindGlyph(unsigned code) const {
    if (code < mAsciiGlyphs.size()) return mAsciiGlyphs[code];
    int low = 0;
    int high = mGlyphCount - 1;
    // Relies on mCodes being in ascending order, which holds because Load refuses records out of
    // order. In an empty font high starts at -1 and the loop does not run.
    while (low <= high) {
        const int middle = (low + high) / 2;
        const std::uint32_t here = mCodes[static_cast<std::size_t>(middle)];
        if (here == code) {
            return middle;
        }
        if (code < here) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return -1;
}

unsigned TMiniVecFont::GetGlyphCode(int index) const {
    return HasGlyph(index) ? mCodes[static_cast<std::size_t>(index)] : 0;
}

TMvecOutline TMiniVecFont::GetGlyphOutline(int index) const {
    if (!HasGlyph(index)) {
        return {};
    }
    // Both pointers lead into mData, so they are good only until the next Load on this font.
    return {mData.data() + Record(index).outlineOffset, mData.data() + mData.size()};
}

float TMiniVecFont::GetAdvance(int index) const { return HasGlyph(index) ? Record(index).advance * kUnit : 0; }

float TMiniVecFont::GetXMin(int index) const { return HasGlyph(index) ? Record(index).xMin * kUnit : 0; }

float TMiniVecFont::GetXMax(int index) const { return HasGlyph(index) ? Record(index).xMax * kUnit : 0; }

float TMiniVecFont::GetGlyphScale(int index) const {
    return HasGlyph(index) ? mGlyphScales[static_cast<std::size_t>(index)] : 1.0f;
}

float TMiniVecFont::GetGlyphBoxFraction() { return 1 - kTopShare - kBottomShare; }

float TMiniVecFont::GetLinePadding(bool top) const {
    const float shares = kTopShare + kBottomShare;
    // The glyph box is the remaining 80 % of the line, hence the division. For ascent 80 and
    // descent 20 the padding is 100 * 0.2 / 0.8 = 25, split into 18.75 above and 6.25 below; 18.75
    // is 15 % of the full 125.
    const float padding = (mAscent + mDescent) * shares / (1 - shares);
    return padding * (top ? kTopShare : kBottomShare) / shares;
}
