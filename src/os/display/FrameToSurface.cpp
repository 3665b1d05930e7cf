#include "os/display/FrameToSurface.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace os::display {
namespace {

// Whether a row of frame words is a row of the surface's pixels: 32-bit with red, green and
// blue where the frame has them and no alpha (the byte above them is not shown; the frame's
// alpha means nothing and must not make a window with alpha see-through).
bool SameLayout(const SDL_PixelFormat& format) {
    return format.BytesPerPixel == 4 && format.Rmask == 0x00FF0000u && format.Gmask == 0x0000FF00u &&
           format.Bmask == 0x000000FFu && format.Amask == 0;
}

// Scaled to the nearest texel as SDL's blitters scale between these layouts: 16.16 steps of
// source size over destination size, each pixel sampled half a step in, the byte above the
// colours cleared. A row of the destination that samples the same source row as the one
// above it (about one in four where 600 rows fill 768) is a copy of that row.
void ScaleNearest(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes, SDL_Surface& surface,
                  const SDL_Rect& dest, std::vector<uint32_t>& columns) {
    const int64_t stepX = (int64_t{width} << 16) / dest.w, stepY = (int64_t{height} << 16) / dest.h;
    columns.resize(static_cast<size_t>(dest.w));
    for (int32_t x = 0, at = static_cast<int32_t>(stepX / 2); x < dest.w; ++x, at += static_cast<int32_t>(stepX))
        columns[static_cast<size_t>(x)] = static_cast<uint32_t>(at >> 16);
    auto* base = static_cast<uint8_t*>(surface.pixels) + static_cast<ptrdiff_t>(dest.y) * surface.pitch + dest.x * 4;
    int64_t at = stepY / 2;
    int64_t previous = -1;
    for (int32_t y = 0; y < dest.h; ++y, at += stepY) {
        auto* to = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * surface.pitch);
        const int64_t sourceRow = at >> 16;
        if (sourceRow == previous) {
            std::memcpy(to, base + static_cast<ptrdiff_t>(y - 1) * surface.pitch, static_cast<size_t>(dest.w) * 4);
            continue;
        }
        previous = sourceRow;
        const auto* from = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                             static_cast<ptrdiff_t>(sourceRow) * pitchBytes);
        for (int32_t x = 0; x < dest.w; ++x) to[x] = from[columns[static_cast<size_t>(x)]] & 0x00FFFFFFu;
    }
}

void CopyRows(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes, SDL_Surface& surface,
              const SDL_Rect& dest) {
    const auto* from = reinterpret_cast<const uint8_t*>(pixels);
    auto* to = static_cast<uint8_t*>(surface.pixels) + static_cast<ptrdiff_t>(dest.y) * surface.pitch + dest.x * 4;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(to + static_cast<ptrdiff_t>(y) * surface.pitch, from + static_cast<ptrdiff_t>(y) * pitchBytes,
                    static_cast<size_t>(width) * 4);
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

bool TFrameToSurface::Put(SDL_Surface& surface, const uint32_t* pixels, int32_t width, int32_t height,
                          int32_t pitchBytes, const TFramePlacement& placement) {
    SDL_Rect dest{placement.left, placement.top, placement.width, placement.height};
    FillBars(surface, dest);
    const bool unscaled = dest.w == width && dest.h == height;
    const bool inside = dest.x >= 0 && dest.y >= 0 && dest.w > 0 && dest.h > 0 && dest.x + dest.w <= surface.w &&
                        dest.y + dest.h <= surface.h;
    const SDL_PixelFormat& format = *surface.format;
    if (inside && (unscaled ? SameLayout(format) : format.format == SDL_PIXELFORMAT_RGB888)) {
        if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) return false;
        if (unscaled)
            CopyRows(pixels, width, height, pitchBytes, surface, dest);
        else
            ScaleNearest(pixels, width, height, pitchBytes, surface, dest, mColumns);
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
