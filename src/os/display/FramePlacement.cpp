/*
 * Fits a frame into an area with one scale for both axes, and maps area points back through the
 * resulting rectangle.
 */
#include "os/display/FramePlacement.h"

#include <algorithm>
#include <cmath>

namespace os::display {

TFramePlacement PlaceFrame(int32_t frameWidth, int32_t frameHeight, int32_t areaWidth, int32_t areaHeight) {
    TFramePlacement placement;
    placement.width = frameWidth;
    placement.height = frameHeight;
    if (frameWidth <= 0 || frameHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return placement;
    // The smaller ratio wins so both sides fit: 800x600 on 1920x1080 takes 1.8, giving 1440x1080
    // at left 240.
    const double scale = std::min(areaWidth / double(frameWidth), areaHeight / double(frameHeight));
    // Very thin frames could round to 0, which AreaToFrame would treat as unplaced.
    placement.width = std::max(1, static_cast<int32_t>(std::lround(frameWidth * scale)));
    placement.height = std::max(1, static_cast<int32_t>(std::lround(frameHeight * scale)));
    placement.left = (areaWidth - placement.width) / 2;
    placement.top = (areaHeight - placement.height) / 2;
    return placement;
}

void TFramePlacement::AreaToFrame(int32_t areaX, int32_t areaY, int32_t frameWidth, int32_t frameHeight,
                                  int32_t& frameX, int32_t& frameY) const {
    if (width <= 0 || height <= 0 || frameWidth <= 0 || frameHeight <= 0) {
        frameX = areaX;
        frameY = areaY;
        return;
    }
    // Whole-pixel arithmetic: the area pixel's left edge, scaled, floored.
    frameX = static_cast<int32_t>(std::floor((int64_t(areaX) - left) * double(frameWidth) / width));
    // Floor keeps bar points outside: in that example, area x 239 gives about -0.56, so -1, where
    // truncation would give 0.
    frameY = static_cast<int32_t>(std::floor((int64_t(areaY) - top) * double(frameHeight) / height));
}

}  // namespace os::display
