#pragma once
// What the display layer needs of a texture: its surface on the device and its size. The
// texture classes of the engine implement it; TSurfaceTexture is the plain one the display
// layer makes for itself (texel test, render targets, cursor images from raw pixels).

#include "os/display/Display.h"

#include <cstdint>
#include <memory>
#include <vector>

class TDeviceTexture {
public:
    virtual ~TDeviceTexture() = default;
    // Null while the texture has no device surface (released, or never made).
    virtual std::shared_ptr<os::display::TSurface> GetSurface() const = 0;
    // The picture's size in pixels (the surface may be larger: powers of two).
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // Called before the surface is taken again after a device restore; a texture that
    // reloads itself through the asset cache has nothing to do here.
    virtual void RestoreSurface() {}
};

class TSurfaceTexture : public TDeviceTexture {
public:
    explicit TSurfaceTexture(std::shared_ptr<os::display::TSurface> surface, int32_t width = -1, int32_t height = -1);

    // A 32-bit A8R8G8B8 texture of the current display's device, at least width x height;
    // null (with a log line) when there is no device or no memory for it.
    static std::shared_ptr<TSurfaceTexture> Create(int32_t width, int32_t height);
    // The same in another format (the nearest the device offers).
    static std::shared_ptr<TSurfaceTexture> Create(int32_t width, int32_t height, os::display::TPixelFormat format);
    // A 32-bit texture filled from 0xAARRGGBB pixels, rows `width` apart.
    static std::shared_ptr<TSurfaceTexture> FromPixels(const std::vector<uint32_t>& argb, int32_t width,
                                                       int32_t height);
    // A picture for the software cursor, which draws with a colour key instead of alpha: in
    // the back buffer's colours, its pixels less than half opaque turned into the key.
    static std::shared_ptr<TSurfaceTexture> CursorFromPixels(const std::vector<uint32_t>& argb, int32_t width,
                                                             int32_t height);

    std::shared_ptr<os::display::TSurface> GetSurface() const override { return mSurface; }
    int32_t GetWidth() const override { return mWidth; }
    int32_t GetHeight() const override { return mHeight; }
    // A texture made from pixels makes its surface again on the current device, from them.
    void RestoreSurface() override;

private:
    static std::shared_ptr<TSurfaceTexture> FromPixels(const std::vector<uint32_t>& argb, int32_t width, int32_t height,
                                                       bool keyed);

    std::vector<uint32_t> mPixels;  // kept only when made from pixels
    bool mKeyed = false;
    std::shared_ptr<os::display::TSurface> mSurface;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};
