#include "text/TMiniVecFont.h"

#include <algorithm>

#include "core/Log.h"

namespace {

// A line is the glyph box plus 15 % of the line's height above it and 5 % below.
constexpr float kTopShare = 0.15f;
constexpr float kBottomShare = 0.05f;
constexpr float kUnit = 1.0f / kMvecValuesPerUnit;

constexpr unsigned kAscentCode = 'W';
constexpr unsigned kUnderscoreCode = '_';
constexpr unsigned kAsciiEnd = 128;

}  // namespace

void TMiniVecFont::Clear() {
    mData.clear();
    mGlyphCount = 0;
    mCodes.clear();
    mGlyphScales.clear();
    mAscent = mDescent = 0;
    mBold = false;
    mStrokeFactor = 1.0f;
}

bool TMiniVecFont::Load(const void* data, std::size_t size) {
    Clear();
    const auto* image = static_cast<const std::uint8_t*>(data);
    if (const char* fault = MvecTableFault(image, size)) {
        LogPrintf("Font refused (%zu bytes): %s", size, fault);
        return false;
    }
    mData.assign(image, image + size);
    mGlyphCount = static_cast<int>(MvecGlyphCount(image));
    mCodes.resize(static_cast<std::size_t>(mGlyphCount));
    for (int i = 0; i < mGlyphCount; ++i) {
        mCodes[static_cast<std::size_t>(i)] = Record(i).code;
    }

    const int w = FindGlyph(kAscentCode);
    if (w >= 0) {
        mAscent = -Record(w).yMin * kUnit;
    } else {
        mAscent = AscentWithoutW();
        LogPrintf("Font has no 'W': ascent %g taken from its tallest ASCII glyph", mAscent);
    }
    mDescent = LargestDescent();
    ComputeGlyphScales();
    return true;
}

// Without the glyph the ascent is measured on, the tallest ASCII glyph stands in, the way the
// descent is taken from the deepest one.
float TMiniVecFont::AscentWithoutW() const {
    float ascent = 0;
    for (int i = 0; i < mGlyphCount && mCodes[static_cast<std::size_t>(i)] < kAsciiEnd; ++i) {
        ascent = std::max(ascent, -Record(i).yMin * kUnit);
    }
    return ascent;
}

// '_' sits lower than the letters in most fonts; letting it set the descent would leave a
// gap under every line.
float TMiniVecFont::LargestDescent() const {
    float descent = 0;
    for (int i = 0; i < mGlyphCount && mCodes[static_cast<std::size_t>(i)] < kAsciiEnd; ++i) {
        if (mCodes[static_cast<std::size_t>(i)] != kUnderscoreCode) {
            descent = std::max(descent, Record(i).yMax * kUnit);
        }
    }
    return descent;
}

void TMiniVecFont::ComputeGlyphScales() {
    mGlyphScales.assign(static_cast<std::size_t>(mGlyphCount), 1.0f);
    const float paddedAscent = mAscent + GetLinePadding(true);
    const float paddedDescent = mDescent + GetLinePadding(false);
    // A font whose line box has no height on one side cannot shrink anything into it; its
    // glyphs keep their size rather than being divided by zero.
    for (int i = 0; i < mGlyphCount; ++i) {
        const TMvecRecord r = Record(i);
        const float top = paddedAscent > 0 ? -r.yMin * kUnit / paddedAscent : 0;
        const float bottom = paddedDescent > 0 ? r.yMax * kUnit / paddedDescent : 0;
        const float reach = std::max(top, bottom);
        if (reach > 1) {
            mGlyphScales[static_cast<std::size_t>(i)] = 1 / reach;
        }
    }
}

int TMiniVecFont::FindGlyph(unsigned code) const {
    int low = 0;
    int high = mGlyphCount - 1;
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
    const float padding = (mAscent + mDescent) * shares / (1 - shares);
    return padding * (top ? kTopShare : kBottomShare) / shares;
}
