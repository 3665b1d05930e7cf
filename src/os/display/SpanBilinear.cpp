#include "os/display/SpanBilinear.h"

#include "os/display/ColorMath.h"
#include "os/display/FixedMath.h"
#include "os/display/SpanBilinearWide.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace os::display {
namespace {

inline int32_t Clamp(int64_t v, int32_t last) { return static_cast<int32_t>(v < 0 ? 0 : (v > last ? last : v)); }

// The steps n in [0, count) for which low <= start + n step <= high; may be empty.
void InsideSteps(int64_t start, int64_t step, int64_t low, int64_t high, int32_t count, int32_t& first, int32_t& end) {
    int64_t a = 0, b = count;
    if (step == 0) {
        if (start < low || start > high) b = 0;
    } else if (step > 0) {
        a = std::max<int64_t>(a, CeilDivide(low - start, step));
        b = std::min<int64_t>(b, FloorDivide(high - start, step) + 1);
    } else {
        a = std::max<int64_t>(a, CeilDivide(high - start, step));
        b = std::min<int64_t>(b, FloorDivide(low - start, step) + 1);
    }
    first = static_cast<int32_t>(std::clamp<int64_t>(a, 0, count));
    end = static_cast<int32_t>(std::clamp<int64_t>(b, first, count));
}

// x / 255 rounded in every 16-bit lane, for x up to 255 x 255: with y = x + 128,
// (y + (y >> 8)) >> 8 equals (y x 257) >> 16, one high multiply.
inline __m128i Div255(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

inline __m128i WeightPair(int w) { return _mm_set1_epi32((w << 16) | (256 - w)); }

// Four texels weighted first across (fu) and then down (fv), truncating after each step like
// Lerp256: four 32-bit lanes blue, green, red, alpha.
inline __m128i Bilinear(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, int fu, int fv) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wu = WeightPair(fu);
    // Channel pairs (left, right) of each row, so one multiply-add blends a row across.
    const __m128i row0 = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(t00)), _mm_cvtsi32_si128(int(t10))), zero);
    const __m128i row1 = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(t01)), _mm_cvtsi32_si128(int(t11))), zero);
    const __m128i top = _mm_srli_epi32(_mm_madd_epi16(row0, wu), 8);
    const __m128i bottom = _mm_srli_epi32(_mm_madd_epi16(row1, wu), 8);
    // (top, bottom) pairs per channel, blended down the same way.
    const __m128i pairs = _mm_or_si128(top, _mm_slli_epi32(bottom, 16));
    return _mm_srli_epi32(_mm_madd_epi16(pairs, WeightPair(fv)), 8);
}

struct TTexelRows {
    const uint32_t* mWords;
    int32_t mPitch, mLastX, mLastY;
};

template <bool kClamp>
inline __m128i SampleAt(const TTexelRows& t, int64_t u, int64_t v) {
    const int64_t ux = u >> 16, vy = v >> 16;
    const int fu = static_cast<int>((u >> 8) & 0xFF), fv = static_cast<int>((v >> 8) & 0xFF);
    if constexpr (kClamp) {
        const int32_t x0 = Clamp(ux, t.mLastX), x1 = Clamp(ux + 1, t.mLastX);
        const uint32_t* r0 = t.mWords + static_cast<ptrdiff_t>(Clamp(vy, t.mLastY)) * t.mPitch;
        const uint32_t* r1 = t.mWords + static_cast<ptrdiff_t>(Clamp(vy + 1, t.mLastY)) * t.mPitch;
        return Bilinear(r0[x0], r0[x1], r1[x0], r1[x1], fu, fv);
    } else {
        const uint32_t* r0 = t.mWords + static_cast<ptrdiff_t>(vy) * t.mPitch + ux;
        return Bilinear(r0[0], r0[1], r0[t.mPitch], r0[t.mPitch + 1], fu, fv);
    }
}

template <bool kClamp>
inline bool AllTransparent(const TTexelRows& t, int64_t u, int64_t v) {
    const int64_t ux = u >> 16, vy = v >> 16;
    const uint32_t* r0;
    const uint32_t* r1;
    int32_t x0, x1;
    if constexpr (kClamp) {
        x0 = Clamp(ux, t.mLastX), x1 = Clamp(ux + 1, t.mLastX);
        r0 = t.mWords + static_cast<ptrdiff_t>(Clamp(vy, t.mLastY)) * t.mPitch;
        r1 = t.mWords + static_cast<ptrdiff_t>(Clamp(vy + 1, t.mLastY)) * t.mPitch;
    } else {
        x0 = static_cast<int32_t>(ux), x1 = x0 + 1;
        r0 = t.mWords + static_cast<ptrdiff_t>(vy) * t.mPitch;
        r1 = r0 + t.mPitch;
    }
    return ((r0[x0] | r0[x1] | r1[x0] | r1[x1]) >> 24) == 0;
}

struct TRun {
    int64_t u, v;
    int32_t c[4];
};

template <bool kBlend, bool kAlphaFactor, bool kClamp>
void RunPixels(const TRasterState& st, const TSpan& s, const TTexelRows rows, TRun& run, uint32_t* dest, int32_t count) {
    const TTexelRows t = rows;  // a local copy: target stores cannot alias it
    const __m128i zero = _mm_setzero_si128();
    const uint32_t mask = st.mStoreMask;
    const int16_t ref = static_cast<int16_t>(st.mAlphaTest ? st.mAlphaRef : 0);
    const __m128i refMinusOne = _mm_set1_epi16(static_cast<int16_t>(ref - 1));
    const __m128i factorAlpha =
        _mm_set_epi16(short(st.mTextureFactor >> 24), 0, 0, 0, short(st.mTextureFactor >> 24), 0, 0, 0);
    const __m128i keepColour = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const bool flat = (s.mDc[0] | s.mDc[1] | s.mDc[2] | s.mDc[3]) == 0;
    const __m128i flatDiffuse = _mm_set_epi16(0, 0, 0, 0, short(ClampChannel(run.c[3])), short(ClampChannel(run.c[2])),
                                              short(ClampChannel(run.c[1])), short(ClampChannel(run.c[0])));
    const __m128i flatPair = _mm_unpacklo_epi64(flatDiffuse, flatDiffuse);
    // Locals, not the run's fields: stores into the target could otherwise alias them.
    int64_t u = run.u, v = run.v;
    const int64_t du = s.mDu, dv = s.mDv;
    int32_t c[4] = {run.c[0], run.c[1], run.c[2], run.c[3]};
    const int32_t dc[4] = {s.mDc[0], s.mDc[1], s.mDc[2], s.mDc[3]};
    auto diffuseNow = [&] {
        return _mm_set_epi16(0, 0, 0, 0, short(ClampChannel(c[3])), short(ClampChannel(c[2])), short(ClampChannel(c[1])),
                             short(ClampChannel(c[0])));
    };
    auto advance = [&] {
        u += du;
        v += dv;
        if (!flat)
            for (int i = 0; i < 4; ++i) c[i] += dc[i];
    };

    // Two pixels at a time: everything after the texel fetch works on both at once.
    int32_t n = 0;
    for (; n < count; n += 2) {
        const bool pair = n + 1 < count;
        const int64_t u0 = u, v0 = v;
        const __m128i d0 = flat ? flatDiffuse : diffuseNow();
        advance();
        const int64_t u1 = pair ? u : u0, v1 = pair ? v : v0;
        const __m128i d1 = flat ? flatDiffuse : diffuseNow();
        if (pair) advance();
        if constexpr (!kAlphaFactor) {
            // Transparent texels modulate to alpha 0, which no reference of 1 or more passes
            // and which blends to the old pixel.
            if ((ref > 0 || kBlend) && AllTransparent<kClamp>(t, u0, v0) && AllTransparent<kClamp>(t, u1, v1)) continue;
        }
        const __m128i texels = _mm_packs_epi32(SampleAt<kClamp>(t, u0, v0), SampleAt<kClamp>(t, u1, v1));
        const __m128i diffuse = flat ? flatPair : _mm_unpacklo_epi64(d0, d1);
        __m128i colour = Div255(_mm_mullo_epi16(texels, diffuse));
        if constexpr (kAlphaFactor) colour = _mm_or_si128(_mm_and_si128(colour, keepColour), factorAlpha);
        __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(colour, 0xFF), 0xFF);
        // Pixels failing the alpha test keep what is there: for blending, alpha and colour 0 do that.
        const __m128i passes = _mm_cmpgt_epi16(alpha, refMinusOne);
        uint64_t old;
        if (pair)
            std::memcpy(&old, dest + n, 8);
        else
            old = dest[n];
        old |= ~(uint64_t{mask} | (uint64_t{mask} << 32));
        const __m128i oldWide = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(old)), zero);
        __m128i out;
        if constexpr (kBlend) {
            colour = _mm_and_si128(colour, passes);
            alpha = _mm_and_si128(alpha, passes);
            const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
            out = Div255(_mm_add_epi16(_mm_mullo_epi16(colour, alpha), _mm_mullo_epi16(oldWide, inverse)));
        } else {
            out = _mm_or_si128(_mm_and_si128(passes, colour), _mm_andnot_si128(passes, oldWide));
        }
        const uint64_t packed = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(out, zero))) &
                                (uint64_t{mask} | (uint64_t{mask} << 32));
        if (pair)
            std::memcpy(dest + n, &packed, 8);
        else
            dest[n] = static_cast<uint32_t>(packed);
    }
    run.u = u;
    run.v = v;
    for (int i = 0; i < 4; ++i) run.c[i] = c[i];
}

}  // namespace

template <bool kBlend, bool kAlphaFactor>
void BilinearModulateSpan(const TRasterState& st, const TSpan& s) {
    const TSampler& sampler = st.mSampler;
    TWideRun wide;
    TRowSpan row;
    if (WideRunFor(st, s, wide, row)) {
        BilinearModulateWide<kBlend, kAlphaFactor>(wide, &row, 1);
        return;
    }
    const TTexelRows rows{sampler.mWords, sampler.mPitchWords, sampler.mWidth - 1, sampler.mHeight - 1};
    TRun run{s.mU - 32768, s.mV - 32768, {s.mC[0], s.mC[1], s.mC[2], s.mC[3]}};
    uint32_t* dest = reinterpret_cast<uint32_t*>(s.mDest);
    // Where both texel columns and rows lie inside the texture no clamping is needed; that part
    // of a span is one run, with clamped runs before and after it.
    int32_t xFirst, xEnd, yFirst, yEnd;
    InsideSteps(run.u, s.mDu, 0, int64_t{sampler.mWidth - 1} * 65536 - 1, s.mCount, xFirst, xEnd);
    InsideSteps(run.v, s.mDv, 0, int64_t{sampler.mHeight - 1} * 65536 - 1, s.mCount, yFirst, yEnd);
    int32_t first = std::max(xFirst, yFirst), end = std::min(xEnd, yEnd);
    if (first >= end) first = end = s.mCount;
    RunPixels<kBlend, kAlphaFactor, true>(st, s, rows, run, dest, first);
    RunPixels<kBlend, kAlphaFactor, false>(st, s, rows, run, dest + first, end - first);
    RunPixels<kBlend, kAlphaFactor, true>(st, s, rows, run, dest + end, s.mCount - end);
}

void BlendSolidSpan(uint32_t colour, uint32_t* dest, int32_t count, uint32_t mask) {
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

template void BilinearModulateSpan<false, false>(const TRasterState&, const TSpan&);
template void BilinearModulateSpan<false, true>(const TRasterState&, const TSpan&);
template void BilinearModulateSpan<true, false>(const TRasterState&, const TSpan&);
template void BilinearModulateSpan<true, true>(const TRasterState&, const TSpan&);

}  // namespace os::display
