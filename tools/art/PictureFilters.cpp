/*
 * Rewrites RGBA pixels in place, four bytes at a time, splitting them at one shared alpha
 * threshold, so a picture's keyed form and its hit mask agree on its outline.
 */
#include "PictureFilters.h"

namespace {

// Alpha 127 counts as outside, 128 as inside.
constexpr uint8_t kCovered = 128;

}  // namespace

void MakeColourKeyed(TRgbaImage& image) {
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        uint8_t* p = &image.pixels[i];
        if (p[3] < kCovered) {
            p[0] = p[1] = p[2] = 255;
            p[3] = 0;
            continue;
        }
        p[3] = 255;
        if (p[0] == 255 && p[1] == 255 && p[2] == 255) p[0] = p[1] = p[2] = 254;
    }
}

void MakeHitMask(TRgbaImage& image) {
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        uint8_t* p = &image.pixels[i];
        const uint8_t value = p[3] >= kCovered ? 255 : 0;
        p[0] = p[1] = p[2] = value;
        p[3] = 255;
    }
}
