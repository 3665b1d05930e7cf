#include "os/display/SpanBilinear.h"

#include "os/display/ColorMath.h"
#include "os/display/SpanBilinearWide.h"
#include "os/display/SpanSse2.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace os::display {
namespace {

using sse2::Ag;
using sse2::Combine;
using sse2::Div255;
using sse2::Rb;

inline int32_t Clamp(int64_t v, int32_t last) { return static_cast<int32_t>(v < 0 ? 0 : (v > last ? last : v)); }

// (a (256 - w) + b w) >> 8 per lane, a and b bytes, w in 0..255 given as w << 7. That is
// a + floor((b - a) w / 256), and the high half of the signed product 2 (b - a) x (w << 7) is
// exactly that floor: one multiply and no shifts.
inline __m128i Lerp(__m128i a, __m128i b, __m128i w7) {
    const __m128i d = _mm_sub_epi16(b, a);
    return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_add_epi16(d, d), w7));
}

// The weight from bits 8..15 of each 16-bit lane, as the Lerp wants it.
inline __m128i Weights(__m128i fractions) {
    return _mm_and_si128(_mm_srli_epi16(fractions, 1), _mm_set1_epi16(0x7F80));
}

// The low 16 bits of four coordinates c, c + step, c + 2 step, c + 3 step, each in both 16-bit
// halves of its lane: their bits 8..15 are the weight, and wrapping 16-bit arithmetic keeps
// those bits exact.
inline __m128i Fractions(int64_t c, int64_t step) {
    const __m128i steps =
        _mm_mullo_epi16(_mm_set1_epi16(static_cast<short>(step)), _mm_setr_epi16(0, 0, 1, 1, 2, 2, 3, 3));
    return _mm_add_epi16(_mm_set1_epi16(static_cast<short>(c)), steps);
}

struct TTexelRows {
    const uint32_t* mWords;
    int32_t mPitch, mLastX, mLastY;
};

// The four texels around four sample points, as vectors of the top-left, top-right,
// bottom-left and bottom-right texel of each.
struct TTexelQuads {
    __m128i t00, t10, t01, t11;
};

// The texels of the four sample points u + k du, v + k dv (16.16), clamped or, when all of them
// lie inside the texture, not. Lanes from `live` on lie past the span: they repeat lane 0, so
// they read only what it reads.
template <bool kClamp>
inline TTexelQuads Fetch(const TTexelRows& t, int64_t u, int64_t du, int64_t v, int64_t dv, int32_t live) {
    int64_t us[4], vs[4];
    for (int k = 0; k < 4; ++k) {
        us[k] = k < live ? u + k * du : u;
        vs[k] = k < live ? v + k * dv : v;
    }
    if constexpr (kClamp) {
        uint32_t texels[4][4];
        for (int k = 0; k < 4; ++k) {
            const int64_t ux = us[k] >> 16, vy = vs[k] >> 16;
            const int32_t x0 = Clamp(ux, t.mLastX), x1 = Clamp(ux + 1, t.mLastX);
            const uint32_t* r0 = t.mWords + static_cast<ptrdiff_t>(Clamp(vy, t.mLastY)) * t.mPitch;
            const uint32_t* r1 = t.mWords + static_cast<ptrdiff_t>(Clamp(vy + 1, t.mLastY)) * t.mPitch;
            texels[0][k] = r0[x0], texels[1][k] = r0[x1], texels[2][k] = r1[x0], texels[3][k] = r1[x1];
        }
        auto lanes = [](const uint32_t* w) { return _mm_setr_epi32(int(w[0]), int(w[1]), int(w[2]), int(w[3])); };
        return {lanes(texels[0]), lanes(texels[1]), lanes(texels[2]), lanes(texels[3])};
    } else {
        // Inside the texture each sample's texels are two pairs of neighbours, one row apart.
        const uint32_t* p[4];
        for (int k = 0; k < 4; ++k) p[k] = t.mWords + (vs[k] >> 16) * t.mPitch + (us[k] >> 16);
        auto twoPairs = [](const uint32_t* a, const uint32_t* b) {
            const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
            return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(b)));
        };
        const ptrdiff_t below = t.mPitch;
        const __m128 top01 = _mm_castsi128_ps(twoPairs(p[0], p[1])), top23 = _mm_castsi128_ps(twoPairs(p[2], p[3]));
        const __m128 bottom01 = _mm_castsi128_ps(twoPairs(p[0] + below, p[1] + below));
        const __m128 bottom23 = _mm_castsi128_ps(twoPairs(p[2] + below, p[3] + below));
        return {_mm_castps_si128(_mm_shuffle_ps(top01, top23, 0x88)),
                _mm_castps_si128(_mm_shuffle_ps(top01, top23, 0xDD)),
                _mm_castps_si128(_mm_shuffle_ps(bottom01, bottom23, 0x88)),
                _mm_castps_si128(_mm_shuffle_ps(bottom01, bottom23, 0xDD))};
    }
}

// Four 8.16 colour channels of four pixels (blue, green, red, alpha vectors) as clamped bytes
// in the rb and ag layout.
inline void DiffuseLanes(const __m128i c[4], __m128i& rb, __m128i& ag) {
    auto clampBytes = [](__m128i x) {
        return _mm_min_epi16(_mm_max_epi16(x, _mm_setzero_si128()), _mm_set1_epi16(255));
    };
    const __m128i bg = clampBytes(_mm_packs_epi32(_mm_srai_epi32(c[0], 16), _mm_srai_epi32(c[1], 16)));
    const __m128i ra = clampBytes(_mm_packs_epi32(_mm_srai_epi32(c[2], 16), _mm_srai_epi32(c[3], 16)));
    rb = _mm_unpacklo_epi16(bg, ra);
    ag = _mm_unpackhi_epi16(bg, ra);
}

// The first `live` (1 to 3) pixels of a group.
inline __m128i LoadPartial(const uint32_t* p, int32_t live) {
    const __m128i low = live >= 2 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)) : _mm_cvtsi32_si128(int(p[0]));
    return live == 3 ? _mm_unpacklo_epi64(low, _mm_cvtsi32_si128(int(p[2]))) : low;
}

inline void StorePartial(uint32_t* p, __m128i pixels, int32_t live) {
    if (live >= 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), pixels);
        if (live == 3) p[2] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(pixels, pixels)));
    } else {
        p[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(pixels));
    }
}

constexpr std::true_type kClamped{};
constexpr std::false_type kInside{};

// Where the four pixels of a group sample: lane 0's texture coordinates, and the weights and
// colours of all four.
struct TGroupAt {
    int64_t u, v;
    __m128i uFractions, vFractions, c[4];
};

// A span in groups of four pixels. kFlat: one diffuse colour for the whole span, the common case.
template <TFastBlend kBlend, bool kAlphaFactor, bool kFlat>
void DrawSpan(const TRasterState& st, const TSpan& s) {
    const TSampler& sampler = st.mSampler;
    // Locals, not the state's fields: stores into the target could otherwise alias them.
    const TTexelRows t{sampler.mWords, sampler.mPitchWords, sampler.mWidth - 1, sampler.mHeight - 1};
    uint32_t* const dest = reinterpret_cast<uint32_t*>(s.mDest);
    const int32_t count = s.mCount;
    const __m128i storeMask = _mm_set1_epi32(static_cast<int>(st.mStoreMask));
    const __m128i keepMask = _mm_set1_epi32(static_cast<int>(~st.mStoreMask));
    const int16_t ref = static_cast<int16_t>(st.mAlphaTest ? st.mAlphaRef : 0);
    const __m128i refMinusOne = _mm_set1_epi16(static_cast<int16_t>(ref - 1));
    const __m128i factorAlpha = _mm_set1_epi32(static_cast<int>((st.mTextureFactor >> 24) << 16));
    const int64_t u0 = s.mU - 32768, v0 = s.mV - 32768, du = s.mDu, dv = s.mDv;
    const __m128i du4 = _mm_set1_epi16(static_cast<short>(4 * du)), dv4 = _mm_set1_epi16(static_cast<short>(4 * dv));
    __m128i dc4[4], flatRb, flatAg;
    if constexpr (kFlat) {
        flatRb = _mm_set1_epi32(static_cast<int>(ClampChannel(s.mC[0]) | (ClampChannel(s.mC[2]) << 16)));
        flatAg = _mm_set1_epi32(static_cast<int>(ClampChannel(s.mC[1]) | (ClampChannel(s.mC[3]) << 16)));
    } else {
        for (int i = 0; i < 4; ++i) dc4[i] = _mm_set1_epi32(static_cast<int>(4 * static_cast<uint32_t>(s.mDc[i])));
    }
    auto groupAt = [&](int32_t n) {
        TGroupAt at;
        at.u = u0 + n * du;
        at.v = v0 + n * dv;
        at.uFractions = Fractions(at.u, du);
        at.vFractions = Fractions(at.v, dv);
        if constexpr (!kFlat) {
            for (int i = 0; i < 4; ++i) {
                const uint32_t step = static_cast<uint32_t>(s.mDc[i]);
                const uint32_t c = static_cast<uint32_t>(s.mC[i]) + static_cast<uint32_t>(n) * step;
                at.c[i] = _mm_setr_epi32(int(c), int(c + step), int(c + 2 * step), int(c + 3 * step));
            }
        }
        return at;
    };
    auto advance = [&](TGroupAt& at) {
        at.u += 4 * du;
        at.v += 4 * dv;
        at.uFractions = _mm_add_epi16(at.uFractions, du4);
        at.vFractions = _mm_add_epi16(at.vFractions, dv4);
        if constexpr (!kFlat)
            for (int i = 0; i < 4; ++i) at.c[i] = _mm_add_epi32(at.c[i], dc4[i]);
    };
    // Where a group's first and last texel columns and rows lie inside the texture, all of its
    // do and no clamping is needed: that is a coordinate from 0 to (size - 1) x 65536 - 1.
    const uint64_t uInside = static_cast<uint64_t>(std::max(t.mLastX, 0)) << 16;
    const uint64_t vInside = static_cast<uint64_t>(std::max(t.mLastY, 0)) << 16;
    auto inside = [&](const TGroupAt& at) {
        // As 0 or 1 joined with &: four predictable compares, no branch between them.
        auto within = [](int64_t c, uint64_t limit) { return static_cast<unsigned>(static_cast<uint64_t>(c) < limit); };
        return (within(at.u, uInside) & within(at.u + 3 * du, uInside) & within(at.v, vInside) &
                within(at.v + 3 * dv, vInside)) != 0;
    };

    // The pixels of the group at `at` over the `old` ones; the first `live` are the span's.
    auto shade = [&](auto clamp, const TGroupAt& at, int32_t live, __m128i old) __attribute__((always_inline)) {
        const TTexelQuads q = Fetch<decltype(clamp)::value>(t, at.u, du, at.v, dv, live);
        const __m128i wu = Weights(at.uFractions), wv = Weights(at.vFractions);
        __m128i diffuseRb, diffuseAg;
        if constexpr (kFlat)
            diffuseRb = flatRb, diffuseAg = flatAg;
        else
            DiffuseLanes(at.c, diffuseRb, diffuseAg);
        const __m128i topRb = Lerp(Rb(q.t00), Rb(q.t10), wu), topAg = Lerp(Ag(q.t00), Ag(q.t10), wu);
        const __m128i bottomRb = Lerp(Rb(q.t01), Rb(q.t11), wu), bottomAg = Lerp(Ag(q.t01), Ag(q.t11), wu);
        const __m128i colourRb = Div255(_mm_mullo_epi16(Lerp(topRb, bottomRb, wv), diffuseRb));
        __m128i colourAg = Div255(_mm_mullo_epi16(Lerp(topAg, bottomAg, wv), diffuseAg));
        if constexpr (kAlphaFactor)
            colourAg = _mm_or_si128(_mm_and_si128(colourAg, _mm_set1_epi32(0xFFFF)), factorAlpha);
        const __m128i alpha = sse2::AlphaLanes(colourAg);
        const __m128i passes = _mm_cmpgt_epi16(alpha, refMinusOne);
        return _mm_and_si128(Combine<kBlend>(colourRb, colourAg, alpha, passes, _mm_or_si128(old, keepMask)),
                             storeMask);
    };
    auto shadeWhole = [&](const TGroupAt& at, const uint32_t* pixels) __attribute__((always_inline)) {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        return inside(at) ? shade(kInside, at, 4, old) : shade(kClamped, at, 4, old);
    };

    if (count < 4) {
        if (count > 0) StorePartial(dest, shade(kClamped, groupAt(0), count, LoadPartial(dest, count)), count);
        return;
    }
    // A last group that is not whole is shaded as the span's last four pixels, first, from the
    // pixels there before any is stored, and stored last: for the pixels it shares with the
    // group before it, it stores what that group stored.
    const int32_t whole = count & ~3;
    const __m128i last = whole < count ? shadeWhole(groupAt(count - 4), dest + count - 4) : _mm_setzero_si128();
    TGroupAt at = groupAt(0);
    for (int32_t n = 0; n < whole; n += 4, advance(at))
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + n), shadeWhole(at, dest + n));
    if (whole < count) _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + count - 4), last);
}

}  // namespace

template <TFastBlend kBlend, bool kAlphaFactor>
void BilinearModulateSpan(const TRasterState& st, const TSpan& s) {
    TWideRun wide;
    TRowSpan row;
    if (WideRunFor(st, s, wide, row)) {
        BilinearModulateWide<kBlend, kAlphaFactor>(wide, &row, 1);
        return;
    }
    if ((s.mDc[0] | s.mDc[1] | s.mDc[2] | s.mDc[3]) == 0)
        DrawSpan<kBlend, kAlphaFactor, true>(st, s);
    else
        DrawSpan<kBlend, kAlphaFactor, false>(st, s);
}

// Its loop's speed must not depend on where the linker happens to place it.
__attribute__((aligned(64))) void BlendSolidSpan(uint32_t colour, uint32_t* dest, int32_t count, uint32_t mask) {
    const __m128i zero = _mm_setzero_si128();
    const uint32_t a = colour >> 24;
    const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
    const __m128i weighted = _mm_mullo_epi16(source, _mm_set1_epi16(static_cast<short>(a)));
    const __m128i inverse = _mm_set1_epi16(static_cast<short>(255 - a));
    const __m128i keep = _mm_set1_epi32(static_cast<int>(~mask));
    const __m128i store = _mm_set1_epi32(static_cast<int>(mask));
    int32_t n = 0;
    for (; n + 4 <= count; n += 4) {
        const __m128i old = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + n)), keep);
        const __m128i low = Div255(_mm_add_epi16(weighted, _mm_mullo_epi16(_mm_unpacklo_epi8(old, zero), inverse)));
        const __m128i high = Div255(_mm_add_epi16(weighted, _mm_mullo_epi16(_mm_unpackhi_epi8(old, zero), inverse)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + n), _mm_and_si128(_mm_packus_epi16(low, high), store));
    }
    for (; n < count; ++n) dest[n] = BlendOver(colour, dest[n] | ~mask) & mask;
}

// Sums of one colour over the pixels: the colour's share, d + s x a / 255 rounded in every
// channel, is the same for each of them.
void AddSolidSpan(uint32_t colour, uint32_t* dest, int32_t count, uint32_t mask) {
    const uint32_t a = colour >> 24;
    const uint32_t share =
        Pack(Mul255(Channel(colour, 0), a), Mul255(Channel(colour, 1), a), Mul255(Channel(colour, 2), a), Mul255(a, a));
    const __m128i shareWide = _mm_set1_epi32(static_cast<int>(share));
    const __m128i keep = _mm_set1_epi32(static_cast<int>(~mask));
    const __m128i store = _mm_set1_epi32(static_cast<int>(mask));
    int32_t n = 0;
    for (; n + 4 <= count; n += 4) {
        const __m128i old = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + n)), keep);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + n), _mm_and_si128(_mm_adds_epu8(old, shareWide), store));
    }
    for (; n < count; ++n) dest[n] = BlendAdd(colour, dest[n] | ~mask) & mask;
}

template void BilinearModulateSpan<TFastBlend::kNone, false>(const TRasterState&, const TSpan&);
template void BilinearModulateSpan<TFastBlend::kNone, true>(const TRasterState&, const TSpan&);
template void BilinearModulateSpan<TFastBlend::kOver, false>(const TRasterState&, const TSpan&);
template void BilinearModulateSpan<TFastBlend::kOver, true>(const TRasterState&, const TSpan&);
template void BilinearModulateSpan<TFastBlend::kAdd, false>(const TRasterState&, const TSpan&);
template void BilinearModulateSpan<TFastBlend::kAdd, true>(const TRasterState&, const TSpan&);

}  // namespace os::display
