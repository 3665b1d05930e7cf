// The per-pixel work of a span: sample, combine in texture stage 0, alpha test, blend, store.
// GeneralSpan handles every state; the specialised loops cover what 2D drawing uses most
// (clamped textures modulated by the diffuse colour; no blending, source-over blending, or
// additive blending by source alpha) and must give exactly its pixels.

#include "os/display/ColorMath.h"
#include "os/display/Raster.h"
#include "os/display/Sampler.h"
#include "os/display/SpanBilinear.h"
#include "os/display/SpanBilinearWide.h"
#include "os/display/SpanUnitStep.h"

#include <algorithm>

namespace os::display {
namespace {

inline uint32_t Diffuse(const int32_t c[4]) {
    return Pack(ClampChannel(c[0]), ClampChannel(c[1]), ClampChannel(c[2]), ClampChannel(c[3]));
}

uint32_t StageArgument(uint32_t arg, uint32_t texel, uint32_t diffuse, uint32_t factor) {
    uint32_t v;
    switch (arg & kTaSelectMask) {
        case kTaTexture: v = texel; break;
        case kTaTextureFactor: v = factor; break;
        default: v = diffuse; break;  // diffuse, and the current colour of stage 0
    }
    if (arg & kTaComplement) v = ~v;
    if (arg & kTaAlphaReplicate) {
        const uint32_t a = v >> 24;
        v = Pack(a, a, a, a);
    }
    return v;
}

uint32_t StageOperation(uint32_t op, uint32_t arg1, uint32_t arg2, uint32_t diffuse) {
    switch (op) {
        case kTopSelectArg1: return arg1;
        case kTopSelectArg2: return arg2;
        case kTopModulate: return Modulate(arg1, arg2);
        default: return diffuse;
    }
}

bool AlphaPasses(uint32_t func, uint32_t a, uint32_t ref) {
    switch (func) {
        case kCmpNever: return false;
        case kCmpLess: return a < ref;
        case kCmpEqual: return a == ref;
        case kCmpLessEqual: return a <= ref;
        case kCmpGreater: return a > ref;
        case kCmpNotEqual: return a != ref;
        case kCmpGreaterEqual: return a >= ref;
        default: return true;
    }
}

uint32_t BlendFactor(uint32_t factor, int i, uint32_t s, uint32_t d) {
    switch (factor) {
        case kBlendZero: return 0;
        case kBlendSourceColor: return Channel(s, i);
        case kBlendInvSourceColor: return 255 - Channel(s, i);
        case kBlendSourceAlpha: return s >> 24;
        case kBlendInvSourceAlpha: return 255 - (s >> 24);
        case kBlendDestAlpha: return d >> 24;
        case kBlendInvDestAlpha: return 255 - (d >> 24);
        case kBlendDestColor: return Channel(d, i);
        case kBlendInvDestColor: return 255 - Channel(d, i);
        default: return 255;  // one
    }
}

uint32_t BlendGeneral(const TRasterState& st, uint32_t s, uint32_t d) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t x =
            Channel(s, i) * BlendFactor(st.mSourceBlend, i, s, d) + Channel(d, i) * BlendFactor(st.mDestBlend, i, s, d);
        uint32_t v = Div255(x);
        out |= (v > 255 ? 255 : v) << (8 * i);
    }
    return out;
}

void Step(TSpan& s) {
    s.mU += s.mDu;
    s.mV += s.mDv;
    for (int i = 0; i < 4; ++i) s.mC[i] += s.mDc[i];
}

// Clamp addressing without the general switch.
inline uint32_t FetchClamped(const TSampler& s, int64_t x, int64_t y) {
    const int64_t tx = x < 0 ? 0 : (x >= s.mWidth ? s.mWidth - 1 : x);
    const int64_t ty = y < 0 ? 0 : (y >= s.mHeight ? s.mHeight - 1 : y);
    return s.mWords[ty * s.mPitchWords + tx];
}

enum TTexMode { kNoTexture, kPointTexture, kLinearTexture };

// Stage 0 modulates texture and diffuse (alpha from the texture factor when kAlphaFactor),
// clamped addressing, combined with the target as kBlend says, 32-bit target.
// A texture drawn at one texel per pixel along the span, each pixel on a texel centre (a
// background or picture at its own size): no filtering to do, whatever the filter.
// False when the span is not like that.
template <TFastBlend kBlend, bool kAlphaFactor>
bool UnitStepSpan(const TRasterState& st, const TSpan& s) {
    if (s.mDu != 65536 || s.mDv != 0) return false;
    const int64_t bias = s.mLinear ? 32768 : 0;
    if (s.mLinear && (((s.mU - bias) & 0xFFFF) != 0 || ((s.mV - bias) & 0xFFFF) != 0)) return false;
    const int64_t x = (s.mU - bias) >> 16, y = (s.mV - bias) >> 16;
    const TSampler& sampler = st.mSampler;
    if (x < 0 || y < 0 || y >= sampler.mHeight || x + s.mCount > sampler.mWidth) return false;
    if ((s.mDc[0] | s.mDc[1] | s.mDc[2] | s.mDc[3]) != 0) return false;
    const uint32_t* texels = sampler.mWords + y * sampler.mPitchWords + x;
    // Rows are drawn downwards: the next span most likely reads the row below.
    const uint32_t* ahead = y + 1 < sampler.mHeight ? texels + sampler.mPitchWords : texels;
    uint32_t* const dest = reinterpret_cast<uint32_t*>(s.mDest);
    const uint32_t diffuse = Diffuse(s.mC);
    // Opaque texels under an opaque diffuse colour are opaque pixels, and drawn over the
    // target they replace it: the loop that stores them needs no look at their alpha.
    if constexpr (kBlend == TFastBlend::kOver && !kAlphaFactor) {
        if (sampler.mOpaque && diffuse >> 24 == 0xFF) {
            UnitStepRun<TFastBlend::kNone, false>(st, texels, ahead, dest, s.mCount, diffuse);
            return true;
        }
    }
    UnitStepRun<kBlend, kAlphaFactor>(st, texels, ahead, dest, s.mCount, diffuse);
    return true;
}

template <TTexMode kTex, TFastBlend kBlend, bool kAlphaFactor>
void ModulateSpan(const TRasterState& st, const TSpan& in) {
    if constexpr (kTex != kNoTexture) {
        if (UnitStepSpan<kBlend, kAlphaFactor>(st, in)) return;
    }
    if constexpr (kTex == kLinearTexture) {
        BilinearModulateSpan<kBlend, kAlphaFactor>(st, in);
        return;
    }
    if constexpr (kTex == kNoTexture) {
        // A flat colour is a fill, or one colour blended over the span.
        if ((in.mDc[0] | in.mDc[1] | in.mDc[2] | in.mDc[3]) == 0) {
            uint32_t colour = Diffuse(in.mC);
            if constexpr (kAlphaFactor) colour = (colour & 0xFFFFFFu) | (st.mTextureFactor & 0xFF000000u);
            if (st.mAlphaTest && (colour >> 24) < st.mAlphaRef) return;
            uint32_t* dest = reinterpret_cast<uint32_t*>(in.mDest);
            const uint32_t a = colour >> 24;
            if (kBlend == TFastBlend::kNone || (kBlend == TFastBlend::kOver && a == 255))
                std::fill_n(dest, in.mCount, colour & st.mStoreMask);
            else if (a == 0)
                return;
            else if (kBlend == TFastBlend::kOver)
                BlendSolidSpan(colour, dest, in.mCount, st.mStoreMask);
            else
                AddSolidSpan(colour, dest, in.mCount, st.mStoreMask);
            return;
        }
    }
    TSpan s = in;
    uint32_t* dest = reinterpret_cast<uint32_t*>(s.mDest);
    const uint32_t factorAlpha = st.mTextureFactor & 0xFF000000u;
    const bool test = st.mAlphaTest;
    const uint32_t ref = st.mAlphaRef;
    const uint32_t mask = st.mStoreMask;
    for (int32_t n = 0; n < s.mCount; ++n, Step(s)) {
        const uint32_t diffuse = Diffuse(s.mC);
        uint32_t colour;
        if constexpr (kTex == kNoTexture) {
            colour = diffuse;
        } else {
            const uint32_t texel = FetchClamped(st.mSampler, s.mU >> 16, s.mV >> 16);
            colour = Modulate(texel, diffuse);
        }
        if constexpr (kAlphaFactor) colour = (colour & 0xFFFFFFu) | factorAlpha;
        if (test && (colour >> 24) < ref) continue;
        if constexpr (kBlend != TFastBlend::kNone) {
            const uint32_t a = colour >> 24;
            if (a == 0)
                colour = dest[n] | ~mask;  // unchanged
            else if (kBlend == TFastBlend::kAdd)
                colour = BlendAdd(colour, dest[n] | ~mask);
            else if (a != 255)
                colour = BlendOver(colour, dest[n] | ~mask);
        }
        dest[n] = colour & mask;
    }
}

}  // namespace

void GeneralSpan(const TRasterState& st, const TSpan& in) {
    TSpan s = in;
    const TFormatCodec& codec = *st.mTarget.mCodec;
    const uint32_t bytes = codec.mBytes;
    for (int32_t n = 0; n < s.mCount; ++n, Step(s)) {
        uint32_t texel = Sample(st.mSampler, s.mU, s.mV, s.mLinear);
        if (st.mMipBlend)
            texel = Lerp256(texel, Sample(st.mSampler2, s.mU >> st.mMipShiftU, s.mV >> st.mMipShiftV, s.mLinear),
                            st.mMipBlend);
        const uint32_t diffuse = Diffuse(s.mC);
        const uint32_t colour =
            StageOperation(st.mColorOp, StageArgument(st.mColorArg1, texel, diffuse, st.mTextureFactor),
                           StageArgument(st.mColorArg2, texel, diffuse, st.mTextureFactor), diffuse);
        const uint32_t alpha =
            StageOperation(st.mAlphaOp, StageArgument(st.mAlphaArg1, texel, diffuse, st.mTextureFactor),
                           StageArgument(st.mAlphaArg2, texel, diffuse, st.mTextureFactor), diffuse);
        uint32_t out = (colour & 0xFFFFFFu) | (alpha & 0xFF000000u);
        if (st.mAlphaTest && !AlphaPasses(st.mAlphaFunc, out >> 24, st.mAlphaRef)) continue;
        uint8_t* p = s.mDest + static_cast<ptrdiff_t>(n) * bytes;
        if (st.mBlend) out = BlendGeneral(st, out, codec.Decode(codec.Load(p)));
        codec.Store(p, codec.Encode(out));
    }
}

namespace {

// Whether the specialised loops draw this state, and which of them: how they blend, alpha from
// the texture factor or modulated.
bool ModulateLoopsFit(const TRasterState& st, TFastBlend& blend, bool& alphaFactor) {
    const TFormatCodec& codec = *st.mTarget.mCodec;
    if (!codec.mIsArgb32 || st.mMipBlend) return false;
    if (st.mSampler.mWords && (st.mSampler.mAddressU != kAddressClamp || st.mSampler.mAddressV != kAddressClamp))
        return false;
    auto isModulate = [](uint32_t op, uint32_t a1, uint32_t a2) {
        return op == kTopModulate && ((a1 == kTaTexture && (a2 == kTaDiffuse || a2 == kTaCurrent)) ||
                                      (a2 == kTaTexture && (a1 == kTaDiffuse || a1 == kTaCurrent)));
    };
    if (!isModulate(st.mColorOp, st.mColorArg1, st.mColorArg2)) return false;
    if (isModulate(st.mAlphaOp, st.mAlphaArg1, st.mAlphaArg2))
        alphaFactor = false;
    else if (st.mAlphaOp == kTopSelectArg1 && st.mAlphaArg1 == kTaTextureFactor)
        alphaFactor = true;
    else
        return false;
    blend = TFastBlend::kNone;
    if (st.mBlend) {
        if (st.mSourceBlend == kBlendSourceAlpha && st.mDestBlend == kBlendInvSourceAlpha)
            blend = TFastBlend::kOver;
        else if (st.mSourceBlend == kBlendSourceAlpha && st.mDestBlend == kBlendOne)
            blend = TFastBlend::kAdd;
        else if (!(st.mSourceBlend == kBlendOne && st.mDestBlend == kBlendZero))
            return false;
    }
    return !(st.mAlphaTest && st.mAlphaFunc != kCmpGreaterEqual);
}

// Filtering is chosen per triangle, so textured spans pick point or linear by the span's flag.
template <TFastBlend kBlend, bool kAlphaFactor>
void TexturedSpan(const TRasterState& st, const TSpan& span) {
    if (span.mLinear)
        ModulateSpan<kLinearTexture, kBlend, kAlphaFactor>(st, span);
    else
        ModulateSpan<kPointTexture, kBlend, kAlphaFactor>(st, span);
}

template <TFastBlend kBlend, bool kAlphaFactor>
void TexturedRowSpans(const TRasterState& st, const TRowSpans& rows) {
    // Spans at one texel per pixel have their own copying loop, faster than filtering.
    const bool unitSteps = (rows.mDu == 65536 && rows.mDv == 0) || (rows.mDu2 == 65536 && rows.mDv2 == 0);
    if (!unitSteps && BilinearModulateRows<kBlend, kAlphaFactor>(st, rows)) return;
    for (int32_t i = 0; i < rows.mCount; ++i)
        ForEachSpanOfRow(rows, rows.mRows[i], [&](const TSpan& span) { TexturedSpan<kBlend, kAlphaFactor>(st, span); });
}

}  // namespace

// The tables of loops are indexed by TFastBlend and then by alpha from the texture factor.
TSpanFunction SelectSpanFunction(const TRasterState& st) {
    TFastBlend blend;
    bool alphaFactor;
    if (!ModulateLoopsFit(st, blend, alphaFactor)) return GeneralSpan;
    using enum TFastBlend;
    if (!st.mSampler.mWords) {
        static constexpr TSpanFunction kUntextured[3][2] = {
            {ModulateSpan<kNoTexture, kNone, false>, ModulateSpan<kNoTexture, kNone, true>},
            {ModulateSpan<kNoTexture, kOver, false>, ModulateSpan<kNoTexture, kOver, true>},
            {ModulateSpan<kNoTexture, kAdd, false>, ModulateSpan<kNoTexture, kAdd, true>}};
        return kUntextured[static_cast<size_t>(blend)][alphaFactor];
    }
    static constexpr TSpanFunction kTextured[3][2] = {{TexturedSpan<kNone, false>, TexturedSpan<kNone, true>},
                                                      {TexturedSpan<kOver, false>, TexturedSpan<kOver, true>},
                                                      {TexturedSpan<kAdd, false>, TexturedSpan<kAdd, true>}};
    return kTextured[static_cast<size_t>(blend)][alphaFactor];
}

TRowSpansFunction SelectRowSpansFunction(const TRasterState& st) {
    TFastBlend blend;
    bool alphaFactor;
    if (!st.mSampler.mWords || !WideSpansAvailable() || !ModulateLoopsFit(st, blend, alphaFactor)) return nullptr;
    using enum TFastBlend;
    static constexpr TRowSpansFunction kRows[3][2] = {{TexturedRowSpans<kNone, false>, TexturedRowSpans<kNone, true>},
                                                      {TexturedRowSpans<kOver, false>, TexturedRowSpans<kOver, true>},
                                                      {TexturedRowSpans<kAdd, false>, TexturedRowSpans<kAdd, true>}};
    return kRows[static_cast<size_t>(blend)][alphaFactor];
}

}  // namespace os::display
