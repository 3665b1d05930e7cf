#pragma once
// A frame put into an SDL surface the window shows as it is: at its place, scaled to it where
// it is not at its own size, the bars around it black. It gives the pixels SDL's software
// renderer gives for the same frame drawn through a texture over a cleared window, without
// the renderer's copies (into the texture, then every pixel of the surface cleared).

#include "os/display/FramePlacement.h"

#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace os::display {

class TFrameToSurface {
public:
    // `pixels` are 0xAARRGGBB words, alpha ignored. False (with SDL's error) when SDL fails.
    bool Put(SDL_Surface& surface, const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes,
             const TFramePlacement& placement);

private:
    std::vector<uint32_t> mColumns;  // the source column of each column of a scaled frame
};

}  // namespace os::display
