/*
 * Loads a PNG and repacks its rows into one gap-free array of 32-bit pixels, from which the cursor
 * texture is made.
 */
#include "assembly/CursorImage.h"

#include <cstdint>
#include <vector>

#include "core/Log.h"
#include "graphics/DeviceTexture.h"
#include "graphics/ImageTarget.h"
#include "graphics/PngReader.h"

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
        for (int x = 0; x < width; ++x) {
            const uint8_t* bgra = row + x * 4;
            // Shifting gives the same word on any byte order: the bytes 10 20 30 FF (hexadecimal,
            // blue first) become 0xFF302010.
            pixels[static_cast<size_t>(y) * width + x] =
                (uint32_t{bgra[3]} << 24) | (uint32_t{bgra[2]} << 16) | (uint32_t{bgra[1]} << 8) | bgra[0];
        }
    }
    return TSurfaceTexture::CursorFromPixels(pixels, width, height);
}
