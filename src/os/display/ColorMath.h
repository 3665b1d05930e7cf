#pragma once
// Integer colour arithmetic shared by the span loops, the point and line paths and their
// reference: every path must round the same way so frames compare exactly.

#include <cstdint>

namespace os::display {

// a x b / 255 rounded, for a, b in 0..255.
inline uint32_t Mul255(uint32_t a, uint32_t b) {
    uint32_t x = a * b + 128;
    return (x + (x >> 8)) >> 8;
}

// x / 255 rounded, for x up to 255 x 255 x 2.
inline uint32_t Div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// A channel interpolated in 8.16 fixed point, as a byte.
inline uint32_t ClampChannel(int32_t fixed) {
    int32_t v = fixed >> 16;
    return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline uint32_t Channel(uint32_t argb, int i) { return (argb >> (8 * i)) & 0xFF; }

inline uint32_t Pack(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | (g << 8) | (r << 16) | (a << 24); }

// Linear blend of two words channel by channel with weight w/256 of `b`, w in 0..255.
inline uint32_t Lerp256(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t iw = 256 - w;
    uint32_t rb = ((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w) >> 8;
    uint32_t ag = (((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w) >> 8;
    return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
}

// Channel-wise modulate of two words.
inline uint32_t Modulate(uint32_t a, uint32_t b) {
    return Pack(Mul255(Channel(a, 0), Channel(b, 0)), Mul255(Channel(a, 1), Channel(b, 1)),
                Mul255(Channel(a, 2), Channel(b, 2)), Mul255(Channel(a, 3), Channel(b, 3)));
}

// Source over destination by the source's alpha: (s x a + d x (255 - a)) / 255 in every channel.
inline uint32_t BlendOver(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24, ia = 255 - a;
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) out |= Div255(Channel(s, i) * a + Channel(d, i) * ia) << (8 * i);
    return out;
}

// Source added to destination by the source's alpha, (s x a + d x 255) / 255 in every channel
// and at most 255. That rounds exactly as d + s x a / 255 rounded, saturated, which is what
// the vector loops compute with saturating byte additions.
inline uint32_t BlendAdd(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t v = Channel(d, i) + Mul255(Channel(s, i), a);
        out |= (v > 255 ? 255 : v) << (8 * i);
    }
    return out;
}

}  // namespace os::display
