#pragma once
// Texture helpers on top of the device: make a texture the device can use, close to the
// size and format asked for, and fill a texture from 32-bit pixels.

#include "os/display/Device.h"
#include "os/display/DirectDraw.h"

#include <memory>

namespace os::display {

// Width and height grow to powers of two (square ones when the device asks for that) and
// shrink to the device's limit; a format the device does not offer becomes the nearest one
// it does. The three in/out arguments say what was made. Textures live in video memory,
// so running out reports kDisplayErrOutOfVideoMemory. `cleared` false leaves the memory unset
// for a caller that writes every byte itself. `mipmaps` asks for the whole chain of levels.
TResult CreateTexture(TDirectDraw& directDraw, const TDevice& device, int32_t& width, int32_t& height,
                      TPixelFormat& format, std::shared_ptr<TSurface>& out, bool cleared = true, bool mipmaps = false);

// Which level LoadTextureFromMemory fills: the top one, or the top one and then every level
// below it, each filtered down from the one above.
inline constexpr int32_t kAllMipLevels = -1;

// Converts `rect` of 0xAARRGGBB source pixels (rows `pitchBytes` apart) into the texture's
// top-left corner; what does not fit is left out.
TResult LoadTextureFromMemory(TSurface& texture, const uint32_t* pixels, int32_t pitchBytes, const TDisplayRect& rect,
                              int32_t mipLevel = 0);

// Fills every level below the top one of a mipmapped texture from the level above it: each
// texel the mean of the 2 x 2 texels it covers. Nothing to do for a texture of one level.
TResult GenerateMipLevels(TSurface& texture);

}  // namespace os::display
