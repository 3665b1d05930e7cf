#include "assembly/CursorImage.h"

#include <cstdint>
#include <vector>

#include "core/Log.h"
#include "graphics/DeviceTexture.h"
#include "graphics/ImageTarget.h"
#include "graphics/PngReader.h"

namespace {

constexpr uint32_t kColourKey = 0xFFFFFFFFu;
// Opaque white would vanish into the key; one step darker looks the same and stays.
constexpr uint32_t kKeptWhite = 0xFFFEFEFEu;

uint32_t KeyedPixel(const uint8_t* bgra) {
    if (bgra[3] < 128) return kColourKey;
    const uint32_t argb = 0xFF000000u | (uint32_t{bgra[2]} << 16) | (uint32_t{bgra[1]} << 8) | bgra[0];
    return argb == kColourKey ? kKeptWhite : argb;
}

}  // namespace

std::shared_ptr<TSurfaceTexture> LoadCursorImage(const char* name) {
    TSquareImage image;
    if (!LoadPngImage(name, image, nullptr)) {
        LogPrintf("Could not load the cursor picture %s", name);
        return nullptr;
    }
    const int width = image.Width(), height = image.Height();
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = image.Row(y);
        for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = KeyedPixel(row + x * 4);
    }
    return TSurfaceTexture::FromPixels(pixels, width, height);
}
