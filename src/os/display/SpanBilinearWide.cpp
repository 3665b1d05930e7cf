#include "os/display/SpanBilinearWide.h"

#include <immintrin.h>

#include <atomic>
#include <cstdint>

namespace os::display {

namespace {
std::atomic<bool> gWideSpansEnabled{true};
}

bool WideSpansAvailable() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported && gWideSpansEnabled.load(std::memory_order_relaxed);
}

void SetWideSpansEnabled(bool enabled) { gWideSpansEnabled.store(enabled, std::memory_order_relaxed); }

// The functions below use AVX2 and run only after WideSpansAvailable said yes. Marking each one,
// rather than compiling the file for AVX2, keeps AVX2 out of any shared inline function this
// file instantiates, which code running anywhere could end up calling.
#define TESSAVALE_WIDE __attribute__((target("avx2")))

namespace {

// Pixels are kept as two vectors of 16-bit lanes, eight pixels each: "rb" holds blue and red
// (the word masked with 0x00FF00FF), "ag" green and alpha (the word shifted right by 8 in
// each 16-bit lane). Every step then rounds exactly as the narrow loop does.

TESSAVALE_WIDE inline __m256i Div255(__m256i x) {
    // x / 255 rounded for x up to 255 x 255: (y + (y >> 8)) >> 8 with y = x + 128 is (y x 257) >> 16.
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

TESSAVALE_WIDE inline __m256i Words(__m256i rb, __m256i ag) { return _mm256_or_si256(rb, _mm256_slli_epi16(ag, 8)); }

// (a (256 - w) + b w) >> 8 per lane, a and b bytes, w in 0..256 and `rest` = 256 - w: the sum
// is at most 255 x 256, so two 16-bit products and their sum hold it exactly.
TESSAVALE_WIDE inline __m256i Lerp(__m256i a, __m256i b, __m256i w, __m256i rest) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, rest), _mm256_mullo_epi16(b, w)), 8);
}

// The 8-bit fraction of 16.16 coordinates (their byte 1) in both 16-bit halves of each lane.
TESSAVALE_WIDE inline __m256i Weights(__m256i coordinate) {
    const __m256i pick = _mm256_setr_epi8(1, -1, 1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13, -1,  //
                                          1, -1, 1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13, -1);
    return _mm256_shuffle_epi8(coordinate, pick);
}

// Clamped addressing reads one texel twice at an edge. Reading the pair that starts inside
// instead, with weight 0 (all of the left texel) or 256 (all of the right one), gives that
// texel exactly; Lerp takes 256 as well. `first` is the pair's first texel before clamping.
TESSAVALE_WIDE inline __m256i EdgeWeights(__m256i weights, __m256i first, __m256i lastStart) {
    const __m256i before = _mm256_cmpgt_epi32(_mm256_setzero_si256(), first);
    const __m256i after = _mm256_cmpgt_epi32(first, lastStart);
    return _mm256_blendv_epi8(_mm256_andnot_si256(before, weights), _mm256_set1_epi16(256), after);
}

// The texel pairs at offsets i and j, each the texel there and the one to its right.
TESSAVALE_WIDE inline __m128i TwoPairs(const int32_t* base, const uint32_t offsets[8], int i, int j) {
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + offsets[i]));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(base + offsets[j])));
}

// Eight texel pairs as the left texels and the right texels: two 64-bit loads per 128-bit
// half, then split.
TESSAVALE_WIDE inline void FetchPairs(const int32_t* base, const uint32_t offsets[8], __m256i& left, __m256i& right) {
    const __m256i low = _mm256_castsi128_si256(TwoPairs(base, offsets, 0, 1));
    const __m256i high = _mm256_castsi128_si256(TwoPairs(base, offsets, 2, 3));
    const __m256 a = _mm256_castsi256_ps(_mm256_inserti128_si256(low, TwoPairs(base, offsets, 4, 5), 1));
    const __m256 b = _mm256_castsi256_ps(_mm256_inserti128_si256(high, TwoPairs(base, offsets, 6, 7), 1));
    left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
    right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xDD));
}

// The lanes of the last eight pixels that lie before the end of the run.
TESSAVALE_WIDE inline __m256i Live(int32_t left, __m256i lanes) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lanes);
}

// An 8.16 colour channel as a byte, clamped.
TESSAVALE_WIDE inline __m256i ChannelByte(__m256i fixed) {
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(fixed, 16), _mm256_setzero_si256()),
                            _mm256_set1_epi32(255));
}

inline int32_t ScalarChannelByte(int32_t fixed) {
    const int32_t v = fixed >> 16;
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Lane values wrap modulo 2^32; inside the run every true value fits, so wrapping is exact.
inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// kFlat: one diffuse colour for every row, the common case, which needs fewer registers.
template <TFastBlend kBlend, bool kAlphaFactor, bool kFlat>
TESSAVALE_WIDE void DrawRows(const TWideRun& r, const TRowSpan* rows, int32_t rowCount) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i byteMask = _mm256_set1_epi32(0x00FF00FF);
    // Each span's steps for eight pixels, and for the lanes from pixel 0.
    const int32_t du = Wrap(r.mDu), dv = Wrap(r.mDv), du2 = Wrap(r.mDu2), dv2 = Wrap(r.mDv2);
    const __m256i du8 = _mm256_set1_epi32(Wrap(int64_t{du} * 8)), dv8 = _mm256_set1_epi32(Wrap(int64_t{dv} * 8));
    const __m256i du28 = _mm256_set1_epi32(Wrap(int64_t{du2} * 8)), dv28 = _mm256_set1_epi32(Wrap(int64_t{dv2} * 8));
    const __m256i laneDu = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(du));
    const __m256i laneDv = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dv));
    const __m256i laneDu2 = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(du2));
    const __m256i laneDv2 = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dv2));
    const __m256i pitch = _mm256_set1_epi32(r.mPitch);
    const __m256i lastX1 = _mm256_set1_epi32(r.mLastX - 1), lastY1 = _mm256_set1_epi32(r.mLastY - 1);
    const __m256i zero = _mm256_setzero_si256();
    const int32_t* words = reinterpret_cast<const int32_t*>(r.mWords);
    const int32_t* below = words + r.mPitch;

    __m256i dc8[4], flatRb, flatAg;
    if constexpr (kFlat) {
        flatRb = _mm256_set1_epi32(ScalarChannelByte(r.mC[0]) | (ScalarChannelByte(r.mC[2]) << 16));
        flatAg = _mm256_set1_epi32(ScalarChannelByte(r.mC[1]) | (ScalarChannelByte(r.mC[3]) << 16));
    } else {
        for (int i = 0; i < 4; ++i) dc8[i] = _mm256_set1_epi32(Wrap(int64_t{r.mDc[i]} * 8));
    }

    const __m256i storeMask = _mm256_set1_epi32(static_cast<int32_t>(r.mMask));
    const __m256i keepMask = _mm256_set1_epi32(static_cast<int32_t>(~r.mMask));
    const __m256i refMinusOne = _mm256_set1_epi16(static_cast<int16_t>(r.mAlphaRef - 1));
    const __m256i factorAlpha = _mm256_set1_epi32(static_cast<int32_t>((r.mFactorAlpha >> 24) << 16));
    const __m256i alphaPick = _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15,  //
                                               2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15);
    const __m256i all255 = _mm256_set1_epi16(255), all256 = _mm256_set1_epi16(256);
    const __m256i opaqueBits = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    // Transparent texels modulate to alpha 0, which no reference of 1 or more passes and which
    // blends or adds to the old pixel: eight such pixels need no work at all.
    const bool skipTransparent = !kAlphaFactor && (r.mAlphaRef > 0 || kBlend != TFastBlend::kNone);
    // When blending, alpha 0 already keeps the old pixel: only a reference above 1 fails others.
    const bool maskFailures = r.mAlphaRef > 1;

    for (int32_t k = 0; k < rowCount; ++k) {
        const TRowSpan& row = rows[k];
        // Texel grid coordinates: less half a texel, so that texel centres fall on whole numbers.
        __m256i u = _mm256_add_epi32(_mm256_set1_epi32(Wrap(row.mU - 32768)), laneDu);
        __m256i v = _mm256_add_epi32(_mm256_set1_epi32(Wrap(row.mV - 32768)), laneDv);
        __m256i stepU = du8, stepV = dv8;
        int32_t split = row.mSplit;
        __m256i c[4];
        if constexpr (!kFlat)
            for (int i = 0; i < 4; ++i)
                c[i] = _mm256_add_epi32(_mm256_set1_epi32(r.mC[i]),
                                        _mm256_mullo_epi32(lanes, _mm256_set1_epi32(r.mDc[i])));
        const int32_t count = row.mCount;
        uint32_t* const dest = reinterpret_cast<uint32_t*>(row.mDest);
        for (int32_t n = 0; n < count; n += 8) {
            const int32_t left = count - n;
            __m256i uHere = u, vHere = v;
            if (n + 8 > split) {
                // The eight holding the split: lanes from it on take the second span's
                // coordinates, which then step on alone.
                u = _mm256_add_epi32(_mm256_set1_epi32(Wrap(row.mU2 - 32768 + int64_t{n - split} * du2)), laneDu2);
                v = _mm256_add_epi32(_mm256_set1_epi32(Wrap(row.mV2 - 32768 + int64_t{n - split} * dv2)), laneDv2);
                stepU = du28, stepV = dv28;
                const __m256i second = _mm256_cmpgt_epi32(lanes, _mm256_set1_epi32(split - n - 1));
                uHere = _mm256_blendv_epi8(uHere, u, second);
                vHere = _mm256_blendv_epi8(vHere, v, second);
                split = INT32_MAX;
            }
            // Texel pairs start inside the texture; lanes past the end do too, and store nothing.
            const __m256i x = _mm256_srai_epi32(uHere, 16), y = _mm256_srai_epi32(vHere, 16);
            const __m256i column = _mm256_min_epi32(_mm256_max_epi32(x, zero), lastX1);
            const __m256i line = _mm256_min_epi32(_mm256_max_epi32(y, zero), lastY1);
            alignas(32) uint32_t offsets[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(offsets),
                               _mm256_add_epi32(_mm256_madd_epi16(line, pitch), column));
            // Read back through memory: eight loads are cheaper than extracting each lane.
            asm("" : "+m"(offsets));
            __m256i t00, t10, t01, t11;
            FetchPairs(words, offsets, t00, t10);
            FetchPairs(below, offsets, t01, t11);
            const bool skip =
                skipTransparent &&
                _mm256_testz_si256(_mm256_or_si256(_mm256_or_si256(t00, t10), _mm256_or_si256(t01, t11)), opaqueBits);
            if (!skip) {
                const __m256i wu = EdgeWeights(Weights(uHere), x, lastX1), wv = EdgeWeights(Weights(vHere), y, lastY1);
                const __m256i restU = _mm256_sub_epi16(all256, wu), restV = _mm256_sub_epi16(all256, wv);
                const __m256i topRb = Lerp(_mm256_and_si256(t00, byteMask), _mm256_and_si256(t10, byteMask), wu, restU);
                const __m256i topAg = Lerp(_mm256_srli_epi16(t00, 8), _mm256_srli_epi16(t10, 8), wu, restU);
                const __m256i bottomRb =
                    Lerp(_mm256_and_si256(t01, byteMask), _mm256_and_si256(t11, byteMask), wu, restU);
                const __m256i bottomAg = Lerp(_mm256_srli_epi16(t01, 8), _mm256_srli_epi16(t11, 8), wu, restU);
                const __m256i texelRb = Lerp(topRb, bottomRb, wv, restV), texelAg = Lerp(topAg, bottomAg, wv, restV);
                __m256i diffuseRb, diffuseAg;
                if constexpr (kFlat) {
                    diffuseRb = flatRb, diffuseAg = flatAg;
                } else {
                    diffuseRb = _mm256_or_si256(ChannelByte(c[0]), _mm256_slli_epi32(ChannelByte(c[2]), 16));
                    diffuseAg = _mm256_or_si256(ChannelByte(c[1]), _mm256_slli_epi32(ChannelByte(c[3]), 16));
                }
                const __m256i colourRb = Div255(_mm256_mullo_epi16(texelRb, diffuseRb));
                __m256i colourAg = Div255(_mm256_mullo_epi16(texelAg, diffuseAg));
                if constexpr (kAlphaFactor) colourAg = _mm256_blend_epi16(colourAg, factorAlpha, 0xAA);
                __m256i alpha = _mm256_shuffle_epi8(colourAg, alphaPick);
                // Lanes past the end are masked off only in the last eight, which is rarely whole.
                __m256i old = left >= 8
                                  ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + n))
                                  : _mm256_maskload_epi32(reinterpret_cast<const int*>(dest + n), Live(left, lanes));
                old = _mm256_or_si256(old, keepMask);
                __m256i out;
                if constexpr (kBlend == TFastBlend::kNone) {
                    const __m256i passes = _mm256_cmpgt_epi16(alpha, refMinusOne);
                    out = Words(_mm256_blendv_epi8(_mm256_and_si256(old, byteMask), colourRb, passes),
                                _mm256_blendv_epi8(_mm256_srli_epi16(old, 8), colourAg, passes));
                } else {
                    // Pixels failing the alpha test keep what is there: alpha 0 does that.
                    if (maskFailures) alpha = _mm256_and_si256(alpha, _mm256_cmpgt_epi16(alpha, refMinusOne));
                    const __m256i weightedRb = _mm256_mullo_epi16(colourRb, alpha);
                    const __m256i weightedAg = _mm256_mullo_epi16(colourAg, alpha);
                    if constexpr (kBlend == TFastBlend::kAdd) {
                        out = _mm256_adds_epu8(old, Words(Div255(weightedRb), Div255(weightedAg)));
                    } else {
                        const __m256i inverse = _mm256_xor_si256(alpha, all255);  // 255 - alpha
                        const __m256i oldRb = _mm256_and_si256(old, byteMask), oldAg = _mm256_srli_epi16(old, 8);
                        out = Words(Div255(_mm256_add_epi16(weightedRb, _mm256_mullo_epi16(oldRb, inverse))),
                                    Div255(_mm256_add_epi16(weightedAg, _mm256_mullo_epi16(oldAg, inverse))));
                    }
                }
                out = _mm256_and_si256(out, storeMask);
                if (left >= 8)
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + n), out);
                else
                    _mm256_maskstore_epi32(reinterpret_cast<int*>(dest + n), Live(left, lanes), out);
            }
            u = _mm256_add_epi32(u, stepU);
            v = _mm256_add_epi32(v, stepV);
            if constexpr (!kFlat)
                for (int i = 0; i < 4; ++i) c[i] = _mm256_add_epi32(c[i], dc8[i]);
        }
    }
}

}  // namespace

template <TFastBlend kBlend, bool kAlphaFactor>
TESSAVALE_WIDE void BilinearModulateWide(const TWideRun& run, const TRowSpan* rows, int32_t count) {
    if ((run.mDc[0] | run.mDc[1] | run.mDc[2] | run.mDc[3]) == 0)
        DrawRows<kBlend, kAlphaFactor, true>(run, rows, count);
    else
        DrawRows<kBlend, kAlphaFactor, false>(run, rows, count);
}

template void BilinearModulateWide<TFastBlend::kNone, false>(const TWideRun&, const TRowSpan*, int32_t);
template void BilinearModulateWide<TFastBlend::kNone, true>(const TWideRun&, const TRowSpan*, int32_t);
template void BilinearModulateWide<TFastBlend::kOver, false>(const TWideRun&, const TRowSpan*, int32_t);
template void BilinearModulateWide<TFastBlend::kOver, true>(const TWideRun&, const TRowSpan*, int32_t);
template void BilinearModulateWide<TFastBlend::kAdd, false>(const TWideRun&, const TRowSpan*, int32_t);
template void BilinearModulateWide<TFastBlend::kAdd, true>(const TWideRun&, const TRowSpan*, int32_t);

#undef TESSAVALE_WIDE

}  // namespace os::display
