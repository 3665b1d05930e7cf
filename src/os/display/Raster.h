#pragma once
// The rasteriser's view of one draw call: the target, the scissor, the texture sampler, the
// stage and blend state, and the vertex shape it draws from.

#include "core/Assert.h"
#include "os/display/DisplayShared.h"
#include "os/display/DisplayTypes.h"

#include <cstdint>

namespace os::display {

// A vertex after transformation: screen pixels (pixel centres on whole numbers), colour
// channels 0..255 (blue, green, red, alpha), texture coordinates in texture units.
struct TRasterVertex {
    float x = 0, y = 0;
    float c[4] = {255, 255, 255, 255};
    float u = 0, v = 0;
};

struct TSampler {
    const uint32_t* mWords = nullptr;  // null: no texture, samples white
    int32_t mWidth = 1, mHeight = 1, mPitchWords = 1;
    uint32_t mAddressU = kAddressClamp, mAddressV = kAddressClamp;
    bool mLinearMag = true, mLinearMin = true;
    // Every texel is opaque; set only where a loop can use it (drawing over the target).
    bool mOpaque = false;
};

struct TRasterState {
    TSurfaceView mTarget;
    uint32_t mStoreMask = 0xFFFFFFFFu;                                     // X8R8G8B8 targets keep their unused byte 0
    int32_t mClipLeft = 0, mClipTop = 0, mClipRight = 0, mClipBottom = 0;  // right/bottom exclusive
    TSampler mSampler;
    uint32_t mColorOp = kTopModulate, mColorArg1 = kTaTexture, mColorArg2 = kTaCurrent;
    uint32_t mAlphaOp = kTopModulate, mAlphaArg1 = kTaTexture, mAlphaArg2 = kTaCurrent;
    uint32_t mTextureFactor = 0xFFFFFFFFu;
    bool mBlend = false;
    uint32_t mSourceBlend = kBlendOne, mDestBlend = kBlendZero;
    bool mAlphaTest = false;
    uint32_t mAlphaFunc = kCmpAlways, mAlphaRef = 0;
    bool mGouraud = true;
    uint32_t mCull = kCullNone;
    // Between two mipmap levels: mSampler2 is the next smaller level, weighted mMipBlend
    // (1..255) of 256 against mSampler; its texel coordinates are mSampler's shifted right by
    // mMipShiftU and mMipShiftV (a side of one texel does not halve). 0: one level only. Kept
    // last, so the fields every loop reads keep their places.
    TSampler mSampler2;
    uint32_t mMipBlend = 0;
    uint32_t mMipShiftU = 0, mMipShiftV = 0;
};

// One horizontal run of pixels with its interpolants at the first pixel and their steps.
struct TSpan {
    uint8_t* mDest = nullptr;
    int32_t mCount = 0;
    int64_t mU = 0, mV = 0, mDu = 0, mDv = 0;  // texels, 16.16
    int32_t mC[4] = {}, mDc[4] = {};           // colour channels, 8.16
    bool mLinear = false;
};

using TSpanFunction = void (*)(const TRasterState&, const TSpan&);

// The span loops write without checking: every span the scan converters hand them covers
// columns lo..hi of row y inside the clip rectangle, and the clip rectangle lies inside the
// target.
inline void AssertSpanInClip(const TRasterState& st, int64_t y, int64_t lo, int64_t hi) {
    TV_ASSERT(st.mClipLeft >= 0 && st.mClipTop >= 0 && st.mClipRight <= st.mTarget.mWidth &&
              st.mClipBottom <= st.mTarget.mHeight);
    TV_ASSERT(y >= st.mClipTop && y < st.mClipBottom);
    TV_ASSERT(lo <= hi && lo >= st.mClipLeft && hi < st.mClipRight);
    (void)st, (void)y, (void)lo, (void)hi;
}

// One row of a triangle, or of two triangles drawn together, whose spans meet there: pixels
// before mSplit belong to the first span and take its texture coordinates (mU, mV at the
// first pixel), those from mSplit on to the second (mU2, mV2 at pixel mSplit). mSplit is 0
// for a row of the second alone and past mCount for a row of the first alone.
struct TRowSpan {
    uint8_t* mDest;
    int64_t mU, mV, mU2, mV2;  // texels, 16.16
    int32_t mCount, mSplit;
};

// Rows whose spans are linear-filtered and of one flat colour, the spans of the first
// triangle stepping by mDu, mDv and those of the second by mDu2, mDv2. A loop taking them
// draws the pixels their spans would draw one by one.
struct TRowSpans {
    int64_t mDu, mDv, mDu2, mDv2;  // texels, 16.16
    int32_t mC[4];                 // colour channels, 8.16
    const TRowSpan* mRows;
    int32_t mCount;
};
using TRowSpansFunction = void (*)(const TRasterState&, const TRowSpans&);

// A row's spans as spans of 32-bit pixels, the first and then the second, each only when it
// has pixels.
template <typename TDraw>
void ForEachSpanOfRow(const TRowSpans& rows, const TRowSpan& row, TDraw&& draw) {
    TSpan span;
    span.mLinear = true;
    for (int i = 0; i < 4; ++i) span.mC[i] = rows.mC[i], span.mDc[i] = 0;
    TV_ASSERT(row.mCount > 0 && row.mSplit >= 0);
    const int32_t split = row.mSplit < row.mCount ? row.mSplit : row.mCount;
    // Where the second span carries on the first one's texture coordinates exactly (the two
    // halves of a picture's quad), every pixel of the row gets what one span would give it,
    // and one long span draws faster than two short ones meeting at the diagonal.
    if (split > 0 && split < row.mCount && rows.mDu2 == rows.mDu && rows.mDv2 == rows.mDv &&
        row.mU2 == row.mU + rows.mDu * split && row.mV2 == row.mV + rows.mDv * split) {
        span.mDest = row.mDest, span.mCount = row.mCount;
        span.mU = row.mU, span.mV = row.mV, span.mDu = rows.mDu, span.mDv = rows.mDv;
        draw(static_cast<const TSpan&>(span));
        return;
    }
    if (split > 0) {
        span.mDest = row.mDest, span.mCount = split;
        span.mU = row.mU, span.mV = row.mV, span.mDu = rows.mDu, span.mDv = rows.mDv;
        draw(static_cast<const TSpan&>(span));
    }
    if (split < row.mCount) {
        span.mDest = row.mDest + static_cast<ptrdiff_t>(split) * 4, span.mCount = row.mCount - split;
        span.mU = row.mU2, span.mV = row.mV2, span.mDu = rows.mDu2, span.mDv = rows.mDv2;
        draw(static_cast<const TSpan&>(span));
    }
}

// How the specialised loops combine a pixel with the target: stored as it is, blended over it
// by its alpha (source alpha, inverse source alpha), or added to it by its alpha (source
// alpha, one: glows and sparks).
enum class TFastBlend { kNone, kOver, kAdd };

// The best span loop for the state: specialised loops for the common combinations, the
// general one for everything else. Both give identical pixels.
TSpanFunction SelectSpanFunction(const TRasterState& state);
// The loop drawing many rows in one call, or null where drawing span by span is as fast.
TRowSpansFunction SelectRowSpansFunction(const TRasterState& state);
void GeneralSpan(const TRasterState& state, const TSpan& span);

struct TRasterTriangle {
    const TRasterVertex *mA, *mB, *mC, *mFlat;
};

// Triangles use the flat colour of `flat` when the state is not Gouraud.
void RasterTriangle(const TRasterState& state, TSpanFunction spans, const TRasterVertex& a, const TRasterVertex& b,
                    const TRasterVertex& c, const TRasterVertex& flat);
// Where `rows` is given and the triangle's spans suit it (linear, one flat colour), the
// triangle goes to it in batches of rows; otherwise span by span to `spans`.
void RasterTriangle(const TRasterState& state, TSpanFunction spans, TRowSpansFunction rows,
                    const TRasterTriangle& triangle);
// Two triangles, as drawing `first` and then `second` would draw them. Where both suit `rows`
// they are drawn row by row together, and a row where they meet (the two halves of a quad)
// is one row for it.
void RasterTrianglePair(const TRasterState& state, TSpanFunction spans, TRowSpansFunction rows,
                        const TRasterTriangle& first, const TRasterTriangle& second);

// The triangles of one draw call in their order, drawn in pairs through RasterTrianglePair.
class TTriangleBatch {
public:
    TTriangleBatch(const TRasterState& state, TSpanFunction spans, TRowSpansFunction rows)
        : mState(state), mSpans(spans), mRows(rows) {}
    TTriangleBatch(const TTriangleBatch&) = delete;
    TTriangleBatch& operator=(const TTriangleBatch&) = delete;
    ~TTriangleBatch() { Flush(); }

    // `flat` (0, 1 or 2) names the vertex whose colour a flat-shaded triangle takes.
    void Add(const TRasterVertex& a, const TRasterVertex& b, const TRasterVertex& c, int flat);
    // Draws the triangle still held. The state may change after it, and the loops with it.
    void Flush();
    void SetLoops(TSpanFunction spans, TRowSpansFunction rows) {
        mSpans = spans;
        mRows = rows;
    }

private:
    const TRasterState& mState;
    TSpanFunction mSpans;
    TRowSpansFunction mRows;
    TRasterVertex mHeld[2][3];
    int mFlat[2] = {};
    int mCount = 0;
};
void RasterLine(const TRasterState& state, TSpanFunction spans, const TRasterVertex& a, const TRasterVertex& b,
                const TRasterVertex& flat);
void RasterPoint(const TRasterState& state, TSpanFunction spans, const TRasterVertex& a);

}  // namespace os::display
