#include "os/display/SpanUnitStep.h"

#include "os/display/ColorMath.h"
#include "os/display/SpanSse2.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace os::display {
namespace {

using sse2::Ag;
using sse2::Div255;
using sse2::Rb;

// A run's pixels by groups of four from n, sixteen pixels (a cache line of texels) for each
// line fetched ahead, and the last few one by one.
template <typename TGroup, typename TPixel>
__attribute__((always_inline)) inline void ForEachGroup(const uint32_t* ahead, int32_t count, TGroup&& group,
                                                        TPixel&& pixel) {
    int32_t n = 0;
    for (; n + 16 <= count; n += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead + n), _MM_HINT_T0);
        group(n);
        group(n + 4);
        group(n + 8);
        group(n + 12);
    }
    for (; n + 4 <= count; n += 4) group(n);
    for (; n < count; ++n) pixel(n);
}

// Texels stored as they are, but for the bits the target does not keep: a picture drawn at
// its own size without blending, tint or test.
void CopyRun(const uint32_t* texels, const uint32_t* ahead, uint32_t* dest, int32_t count, uint32_t mask) {
    const __m128i storeMask = _mm_set1_epi32(static_cast<int>(mask));
    auto copy = [&](int32_t n) __attribute__((always_inline)) {
        const __m128i colour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + n));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + n), _mm_and_si128(colour, storeMask));
    };
    ForEachGroup(ahead, count, copy, [&](int32_t n) { dest[n] = texels[n] & mask; });
}

// kWhite: the diffuse colour leaves the texels as they are (all of it white, or white but for
// the alpha that the texture factor replaces), so there is nothing to modulate.
template <TFastBlend kBlend, bool kAlphaFactor, bool kWhite>
void Run(const TRasterState& st, const uint32_t* texels, const uint32_t* ahead, uint32_t* dest, int32_t count,
         uint32_t diffuse) {
    const uint32_t mask = st.mStoreMask, ref = st.mAlphaTest ? st.mAlphaRef : 0;
    if constexpr (kBlend == TFastBlend::kNone && !kAlphaFactor && kWhite) {
        if (ref == 0) return CopyRun(texels, ahead, dest, count, mask);
    }
    const uint32_t factorAlpha = st.mTextureFactor & 0xFF000000u;
    const __m128i storeMask = _mm_set1_epi32(static_cast<int>(mask));
    const __m128i keepMask = _mm_set1_epi32(static_cast<int>(~mask));
    const __m128i diffuseRb = Rb(_mm_set1_epi32(static_cast<int>(diffuse)));
    const __m128i diffuseAg = Ag(_mm_set1_epi32(static_cast<int>(diffuse)));
    const __m128i colourBits = _mm_set1_epi32(0x00FFFFFF);
    const __m128i factorAlphaWide = _mm_set1_epi32(static_cast<int>(factorAlpha));
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i refMinusOne = _mm_set1_epi16(static_cast<int16_t>(ref - 1));
    // Opaque pixels pass any reference up to 255 and, drawn over the target, replace it;
    // transparent ones change nothing but where they are stored as they are.
    const bool opaqueReplaces = kBlend != TFastBlend::kAdd && ref <= 255;
    const bool transparentKeeps = kBlend != TFastBlend::kNone || ref > 0;
    // With the texture factor's alpha every pixel has the same, and so the same fate.
    bool factorReplaces = false;
    if constexpr (kAlphaFactor) {
        const uint32_t a = factorAlpha >> 24;
        if (a < ref || (a == 0 && transparentKeeps)) return;
        factorReplaces = kBlend == TFastBlend::kNone || (a == 255 && opaqueReplaces);
    }

    auto colourOf = [&](uint32_t texel) {
        uint32_t colour = kWhite ? texel : Modulate(texel, diffuse);
        if constexpr (kAlphaFactor) colour = (colour & 0xFFFFFFu) | factorAlpha;
        return colour;
    };
    // The four pixels from n.
    auto group = [&](int32_t n) __attribute__((always_inline)) {
        __m128i colour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + n));
        if constexpr (!kWhite)
            colour = sse2::Words(Div255(_mm_mullo_epi16(Rb(colour), diffuseRb)),
                                 Div255(_mm_mullo_epi16(Ag(colour), diffuseAg)));
        if constexpr (kAlphaFactor) colour = _mm_or_si128(_mm_and_si128(colour, colourBits), factorAlphaWide);
        uint32_t* const out = dest + n;
        bool replaces = factorReplaces;
        if constexpr (!kAlphaFactor) {
            const __m128i alpha = _mm_and_si128(colour, alphaBits);
            replaces = opaqueReplaces && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaBits)) == 0xFFFF;
            if (!replaces && transparentKeeps &&
                _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF)
                return;
        }
        if (replaces) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(colour, storeMask));
            return;
        }
        const __m128i colourRb = Rb(colour), colourAg = Ag(colour);
        const __m128i alpha = sse2::AlphaLanes(colourAg);
        const __m128i target = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out)), keepMask);
        const __m128i combined =
            sse2::Combine<kBlend>(colourRb, colourAg, alpha, _mm_cmpgt_epi16(alpha, refMinusOne), target);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(combined, storeMask));
    };
    ForEachGroup(ahead, count, group, [&](int32_t n) {
        uint32_t colour = colourOf(texels[n]);
        if ((colour >> 24) < ref) return;
        if constexpr (kBlend == TFastBlend::kOver) colour = BlendOver(colour, dest[n] | ~mask);
        if constexpr (kBlend == TFastBlend::kAdd) colour = BlendAdd(colour, dest[n] | ~mask);
        dest[n] = colour & mask;
    });
}

}  // namespace

template <TFastBlend kBlend, bool kAlphaFactor>
void UnitStepRun(const TRasterState& st, const uint32_t* texels, const uint32_t* ahead, uint32_t* dest, int32_t count,
                 uint32_t diffuse) {
    const bool white = kAlphaFactor ? (diffuse & 0xFFFFFFu) == 0xFFFFFFu : diffuse == 0xFFFFFFFFu;
    if (white)
        Run<kBlend, kAlphaFactor, true>(st, texels, ahead, dest, count, diffuse);
    else
        Run<kBlend, kAlphaFactor, false>(st, texels, ahead, dest, count, diffuse);
}

template void UnitStepRun<TFastBlend::kNone, false>(const TRasterState&, const uint32_t*, const uint32_t*, uint32_t*,
                                                    int32_t, uint32_t);
template void UnitStepRun<TFastBlend::kNone, true>(const TRasterState&, const uint32_t*, const uint32_t*, uint32_t*,
                                                   int32_t, uint32_t);
template void UnitStepRun<TFastBlend::kOver, false>(const TRasterState&, const uint32_t*, const uint32_t*, uint32_t*,
                                                    int32_t, uint32_t);
template void UnitStepRun<TFastBlend::kOver, true>(const TRasterState&, const uint32_t*, const uint32_t*, uint32_t*,
                                                   int32_t, uint32_t);
template void UnitStepRun<TFastBlend::kAdd, false>(const TRasterState&, const uint32_t*, const uint32_t*, uint32_t*,
                                                   int32_t, uint32_t);
template void UnitStepRun<TFastBlend::kAdd, true>(const TRasterState&, const uint32_t*, const uint32_t*, uint32_t*,
                                                  int32_t, uint32_t);

}  // namespace os::display
