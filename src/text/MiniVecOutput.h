#pragma once
// Where the glyph rasteriser's runs go. The rasteriser knows nothing of the renderer or of
// textures: the renderer side hands it a line sink (runs drawn as screen-space line lists) and,
// for drawing into a texture, a target whose pixels it can lock. Tests use memory versions of
// both (text/MiniVecMemoryTarget.h).

#include <cstdint>

// One pre-transformed screen vertex, laid out as the display device's screen vertex: position,
// z = 0.1, rhw = 0.5, diffuse colour (alpha in the top byte), specular 0, texture u and v.
struct TMiniVecVertex {
    float x = 0;
    float y = 0;
    float z = 0.1f;
    float rhw = 0.5f;
    std::uint32_t diffuse = 0;
    std::uint32_t specular = 0;
    float u = 0;
    float v = 0;
};
static_assert(sizeof(TMiniVecVertex) == 32, "the device reads 32-byte screen vertices");

class TMiniVecLineSink {
public:
    virtual ~TMiniVecLineSink() = default;
    // Runs are drawn untextured: called when drawing starts.
    virtual void UnbindTexture() = 0;
    // Draws `count` vertices (pairs) as a line list in 2D mode.
    virtual void DrawLineList(const TMiniVecVertex* vertices, int count) = 0;
    // After writing into a target: the renderer clears the strip (0, 0, 800, 4) of the screen
    // to transparent black and asks the window manager for a redraw.
    virtual void TargetOutputDone() = 0;
};

// Locked 32-bit pixels, each word blue, green, red, alpha from the lowest byte up.
struct TMiniVecPixels {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes from one row to the next
};

// A run's colour laid over a pixel: colour channels blended by the run's alpha, the pixel's
// own alpha kept. Each channel becomes (colour * a + old * (255 - a)) / 255, rounded down.
inline std::uint32_t MiniVecBlend(std::uint32_t old, std::uint32_t argb) {
    const std::uint32_t a = argb >> 24, keep = 255 - a;
    // Red and blue side by side in 16-bit lanes, green on its own: no lane's sum passes
    // 255 * 255, where (sum + 1 + (sum >> 8)) >> 8 equals a division by 255, and no lane
    // carries into the next.
    std::uint32_t redBlue = (argb & 0xFF00FFu) * a + (old & 0xFF00FFu) * keep;
    std::uint32_t green = (argb >> 8 & 0xFFu) * a + (old >> 8 & 0xFFu) * keep;
    redBlue = (redBlue + 0x10001u + (redBlue >> 8 & 0xFF00FFu)) >> 8 & 0xFF00FFu;
    green = (green + 1 + (green >> 8)) >> 8;
    return (old & 0xFF000000u) | redBlue | green << 8;
}

class TMiniVecTarget {
public:
    virtual ~TMiniVecTarget() = default;
    // False when the pixels cannot be had; nothing is then written.
    virtual bool Lock(TMiniVecPixels* pixels) = 0;
    virtual void Unlock() = 0;
};

// The renderer's side of calibrating how line lists land on the device's pixels: test lines
// are drawn (through the line sink) into a 1024 x 512 render-target texture that is then read.
class TMiniVecProbe {
public:
    virtual ~TMiniVecProbe() = default;
    // Creates the texture, renders into it, fills (0, 0, 800, 4) opaque black and enters 2D
    // drawing. False when any of it fails.
    virtual bool BeginProbe() = 0;
    // Leaves 2D drawing and the texture.
    virtual void EndProbe() = 0;
    virtual bool LockProbe(TMiniVecPixels* pixels) = 0;
    virtual void UnlockProbe() = 0;
};
