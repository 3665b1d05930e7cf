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

// The best span loop for the state: specialised loops for the common combinations, the
// general one for everything else. Both give identical pixels.
TSpanFunction SelectSpanFunction(const TRasterState& state);
void GeneralSpan(const TRasterState& state, const TSpan& span);

// Triangles use the flat colour of `flat` when the state is not Gouraud.
void RasterTriangle(const TRasterState& state, TSpanFunction spans, const TRasterVertex& a,
                    const TRasterVertex& b, const TRasterVertex& c, const TRasterVertex& flat);
void RasterLine(const TRasterState& state, TSpanFunction spans, const TRasterVertex& a, const TRasterVertex& b,
                const TRasterVertex& flat);
void RasterPoint(const TRasterState& state, TSpanFunction spans, const TRasterVertex& a);

}  // namespace os::display
