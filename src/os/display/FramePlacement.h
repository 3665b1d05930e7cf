#pragma once
// Where a frame lands on an area of another size (a full-screen window over a larger desktop):
// scaled to fit, keeping its shape, centred, with bars on the sides left over. Presenting and
// mapping the pointer back use the same placement, so a click lands on the pixel it shows.

#include <cstdint>

namespace os::display {

struct TFramePlacement {
    int32_t left = 0, top = 0, width = 0, height = 0;  // the frame's rectangle on the area

    // The frame pixel under a point of the area; points on the bars map outside the frame.
    void AreaToFrame(int32_t areaX, int32_t areaY, int32_t frameWidth, int32_t frameHeight, int32_t& frameX,
                     int32_t& frameY) const;
};

// A frame of frameWidth x frameHeight on an area of areaWidth x areaHeight; an empty frame or
// area leaves the frame where it is, unscaled.
TFramePlacement PlaceFrame(int32_t frameWidth, int32_t frameHeight, int32_t areaWidth, int32_t areaHeight);

}  // namespace os::display
