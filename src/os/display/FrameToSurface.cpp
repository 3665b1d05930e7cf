#include "os/display/FrameToSurface.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace os::display {
namespace {

// Whether a row of frame words is a row of the surface's pixels: 32-bit with red, green and
// blue where the frame has them (the byte above them is not shown).
bool SameLayout(const SDL_PixelFormat& format) {
    return format.BytesPerPixel == 4 && format.Rmask == 0x00FF0000u && format.Gmask == 0x0000FF00u &&
           format.Bmask == 0x000000FFu;
}

void FillBars(SDL_Surface& surface, const SDL_Rect& frame) {
    const Uint32 black = SDL_MapRGBA(surface.format, 0, 0, 0, 255);
    const int right = frame.x + frame.w, bottom = frame.y + frame.h;
    const SDL_Rect bars[4] = {{0, 0, surface.w, std::max(frame.y, 0)},
                              {0, bottom, surface.w, surface.h - bottom},
                              {0, frame.y, std::max(frame.x, 0), frame.h},
                              {right, frame.y, surface.w - right, frame.h}};
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(&surface, &bar, black);
}

}  // namespace

bool PutFrame(SDL_Surface& surface, const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes,
              const TFramePlacement& placement) {
    SDL_Rect dest{placement.left, placement.top, placement.width, placement.height};
    FillBars(surface, dest);
    const bool unscaled = dest.w == width && dest.h == height;
    const bool inside = dest.x >= 0 && dest.y >= 0 && dest.x + dest.w <= surface.w && dest.y + dest.h <= surface.h;
    if (unscaled && inside && SameLayout(*surface.format)) {
        if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) return false;
        const auto* from = reinterpret_cast<const uint8_t*>(pixels);
        auto* to = static_cast<uint8_t*>(surface.pixels) + static_cast<ptrdiff_t>(dest.y) * surface.pitch + dest.x * 4;
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(to + static_cast<ptrdiff_t>(y) * surface.pitch, from + static_cast<ptrdiff_t>(y) * pitchBytes,
                        static_cast<size_t>(width) * 4);
        if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
        return true;
    }
    // Anything else goes through SDL's own blitters, as its software renderer sends a texture:
    // copied without blending, scaled to the nearest texel.
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                            pitchBytes, SDL_PIXELFORMAT_ARGB8888);
    if (!frame) return false;
    SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
    const int failed =
        unscaled ? SDL_BlitSurface(frame, nullptr, &surface, &dest) : SDL_BlitScaled(frame, nullptr, &surface, &dest);
    SDL_FreeSurface(frame);
    return failed == 0;
}

}  // namespace os::display
