#include "sound/FloatToPcm16.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

int16_t ToSample(float value) {
    float scaled = value * 32768.0f;
    // Written so that a NaN fails both tests and ends at the bottom, as the vector path does.
    if (!(scaled >= -32768.0f)) return -32768;
    if (scaled > 32767.0f) return 32767;
    return static_cast<int16_t>(std::lrintf(scaled));
}

#if defined(__SSE2__)
// Four values scaled, clamped and rounded (the default rounding mode: nearest, halves to even).
__m128i ToSamples4(const float* values) {
    __m128 scaled = _mm_mul_ps(_mm_loadu_ps(values), _mm_set1_ps(32768.0f));
    // max takes its second operand for a NaN, so a NaN becomes the bottom of the range.
    scaled = _mm_min_ps(_mm_max_ps(scaled, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
    return _mm_cvtps_epi32(scaled);
}
#endif

}  // namespace

void FloatToPcm16(const float* const* channels, int channelCount, long frames, uint8_t* out) {
    long frame = 0;
#if defined(__SSE2__)
    if (channelCount == 1) {
        for (; frame + 8 <= frames; frame += 8) {
            __m128i low = ToSamples4(channels[0] + frame);
            __m128i high = ToSamples4(channels[0] + frame + 4);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + frame * 2), _mm_packs_epi32(low, high));
        }
    } else if (channelCount == 2) {
        for (; frame + 8 <= frames; frame += 8) {
            __m128i left = _mm_packs_epi32(ToSamples4(channels[0] + frame), ToSamples4(channels[0] + frame + 4));
            __m128i right = _mm_packs_epi32(ToSamples4(channels[1] + frame), ToSamples4(channels[1] + frame + 4));
            auto* to = reinterpret_cast<__m128i*>(out + frame * 4);
            _mm_storeu_si128(to, _mm_unpacklo_epi16(left, right));
            _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(left, right));
        }
    }
#endif
    for (; frame < frames; ++frame) {
        for (int channel = 0; channel < channelCount; ++channel) {
            const auto sample = static_cast<uint16_t>(ToSample(channels[channel][frame]));
            uint8_t* to = out + (frame * channelCount + channel) * 2;
            to[0] = static_cast<uint8_t>(sample);
            to[1] = static_cast<uint8_t>(sample >> 8);
        }
    }
}
