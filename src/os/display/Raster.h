#pragma once
// The rasteriser's view of one draw call: the target, the scissor, the texture sampler, the
// stage and blend state, and the vertex shape it draws from.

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
};

struct TRasterState {
    TSurfaceView mTarget;
    uint32_t mStoreMask = 0xFFFFFFFFu;  // X8R8G8B8 targets keep their unused byte 0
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
// Two spans of one row that meet, `right` starting at the pixel after `left`'s last: some
// loops draw both in one pass, with the pixels of drawing each on its own.
using TSpanPairFunction = void (*)(const TRasterState&, const TSpan& left, const TSpan& right);

// The best span loop for the state: specialised loops for the common combinations, the
// general one for everything else. Both give identical pixels.
TSpanFunction SelectSpanFunction(const TRasterState& state);
// The loop drawing two meeting spans at once, or null where drawing them one by one is as fast.
TSpanPairFunction SelectSpanPairFunction(const TRasterState& state);
void GeneralSpan(const TRasterState& state, const TSpan& span);

struct TRasterTriangle {
    const TRasterVertex *mA, *mB, *mC, *mFlat;
};

// Triangles use the flat colour of `flat` when the state is not Gouraud.
void RasterTriangle(const TRasterState& state, TSpanFunction spans, const TRasterVertex& a,
                    const TRasterVertex& b, const TRasterVertex& c, const TRasterVertex& flat);
// Two triangles, as drawing `first` and then `second` would draw them. Drawn row by row
// together, so that where they meet on a row (the two halves of a quad) `pairs` draws the
// row in one pass; without `pairs` they are drawn one after the other.
void RasterTrianglePair(const TRasterState& state, TSpanFunction spans, TSpanPairFunction pairs,
                        const TRasterTriangle& first, const TRasterTriangle& second);

// The triangles of one draw call in their order, drawn in pairs through RasterTrianglePair.
class TTriangleBatch {
public:
    TTriangleBatch(const TRasterState& state, TSpanFunction spans, TSpanPairFunction pairs)
        : mState(state), mSpans(spans), mPairs(pairs) {}
    TTriangleBatch(const TTriangleBatch&) = delete;
    TTriangleBatch& operator=(const TTriangleBatch&) = delete;
    ~TTriangleBatch() { Flush(); }

    // `flat` (0, 1 or 2) names the vertex whose colour a flat-shaded triangle takes.
    void Add(const TRasterVertex& a, const TRasterVertex& b, const TRasterVertex& c, int flat);
    void Flush();

private:
    const TRasterState& mState;
    TSpanFunction mSpans;
    TSpanPairFunction mPairs;
    TRasterVertex mHeld[2][3];
    int mFlat[2] = {};
    int mCount = 0;
};
void RasterLine(const TRasterState& state, TSpanFunction spans, const TRasterVertex& a, const TRasterVertex& b,
                const TRasterVertex& flat);
void RasterPoint(const TRasterState& state, TSpanFunction spans, const TRasterVertex& a);

}  // namespace os::display
