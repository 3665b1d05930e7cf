#pragma once
// The pictures of the frame benchmarks: an 800x600 background and a 64x64 sprite, the same
// for the raw device, the renderer and the reference compositor so their times compare.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace benchscene {

constexpr int kWidth = 800, kHeight = 600, kSprites = 200, kSpriteSide = 64;

// A soft round blob with a coloured ring: transparent corners, opaque middle.
inline std::vector<uint32_t> SpritePixels() {
    std::vector<uint32_t> p(kSpriteSide * kSpriteSide);
    for (int y = 0; y < kSpriteSide; ++y)
        for (int x = 0; x < kSpriteSide; ++x) {
            const float dx = x + 0.5f - 32, dy = y + 0.5f - 32, d = std::sqrt(dx * dx + dy * dy) / 32;
            const uint32_t a = d >= 1 ? 0 : uint32_t(255 * std::min(1.0f, (1 - d) * 3));
            const uint32_t r = uint32_t(255 * (0.5f + 0.5f * std::cos(d * 9))), g = uint32_t(200 * d), b = 255 - r / 2;
            p[y * kSpriteSide + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    return p;
}

inline std::vector<uint32_t> BackgroundPixels() {
    std::vector<uint32_t> p(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            p[y * kWidth + x] = 0xFF000000u | (uint32_t(x * 255 / kWidth) << 16) | (uint32_t(y * 255 / kHeight) << 8) |
                                uint32_t(((x / 40 + y / 40) & 1) * 60 + 40);
    return p;
}

}  // namespace benchscene
