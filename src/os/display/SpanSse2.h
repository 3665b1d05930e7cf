#pragma once
// The SSE2 arithmetic the narrow span loops share. Four pixels at a time, each as two 16-bit
// lanes of two vectors: "rb" holds blue and red (the word masked with 0x00FF00FF), "ag" green
// and alpha (the word shifted right by 8 in each 16-bit lane). Every step rounds as the
// scalar colour arithmetic does.

#include "os/display/Raster.h"

#include <emmintrin.h>

namespace os::display::sse2 {

// x / 255 rounded in every 16-bit lane, for x up to 255 x 255: with y = x + 128,
// (y + (y >> 8)) >> 8 equals (y x 257) >> 16, one high multiply.
inline __m128i Div255(__m128i x) { return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257)); }

inline __m128i Rb(__m128i words) { return _mm_and_si128(words, _mm_set1_epi32(0x00FF00FF)); }
inline __m128i Ag(__m128i words) { return _mm_srli_epi16(words, 8); }
inline __m128i Words(__m128i rb, __m128i ag) { return _mm_or_si128(rb, _mm_slli_epi16(ag, 8)); }

// Each pixel's alpha in both 16-bit lanes of its word, from its ag lanes.
inline __m128i AlphaLanes(__m128i ag) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(ag, 0xF5), 0xF5); }

// The colour (rb, ag, with its alpha in both lanes of each word as `alpha`) combined with
// `target` (the old pixels, their unstored bits set); lanes where `passes` is clear keep the
// target, as pixels failing the alpha test do. The result still needs the store mask.
template <TFastBlend kBlend>
inline __m128i Combine(__m128i colourRb, __m128i colourAg, __m128i alpha, __m128i passes, __m128i target) {
    if constexpr (kBlend == TFastBlend::kNone) {
        return _mm_or_si128(_mm_and_si128(passes, Words(colourRb, colourAg)), _mm_andnot_si128(passes, target));
    } else {
        // Alpha 0 keeps the target in both blends.
        alpha = _mm_and_si128(alpha, passes);
        const __m128i weightedRb = _mm_mullo_epi16(colourRb, alpha), weightedAg = _mm_mullo_epi16(colourAg, alpha);
        if constexpr (kBlend == TFastBlend::kAdd) {
            return _mm_adds_epu8(target, Words(Div255(weightedRb), Div255(weightedAg)));
        } else {
            const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
            return Words(Div255(_mm_add_epi16(weightedRb, _mm_mullo_epi16(Rb(target), inverse))),
                         Div255(_mm_add_epi16(weightedAg, _mm_mullo_epi16(Ag(target), inverse))));
        }
    }
}

}  // namespace os::display::sse2
