#pragma once
// Texture data on a device surface: ordinary textures through the texture helpers, render
// targets and plain "simple" surfaces created directly. Converts 32-bit pixels into whatever
// format the device chose and back for locking, copies rectangles into other surfaces, and
// rebuilds itself from its files after the device was lost.

#include "graphics/TTextureData.h"
#include "os/display/Display.h"

#include <memory>
#include <vector>

class TDxTextureData : public TTextureData {
public:
    TDxTextureData() = default;
    ~TDxTextureData() override;
    TDxTextureData(const TDxTextureData&) = delete;
    TDxTextureData& operator=(const TDxTextureData&) = delete;

    void Release() override;
    bool Restore() override;
    bool Upload(const uint8_t* pixels, int width, int height) override;
    bool CreateSurface(int width, int height) override;
    bool CreateSurfaceToFill(int width, int height) override;
    void Blit(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& target) override;
    void Clear() override;
    bool Lock(uint8_t** pixels, unsigned* rowLength) override;
    void Unlock() override;
    bool LockForFill(uint8_t** pixels, size_t* pitch, int* width, int* height, bool* clearAlpha) override;
    bool UnlockFill() override;

    const std::shared_ptr<os::display::TSurface>& GetSurface() const { return mSurface; }
    int GetOffsetX() const { return mOffsetX; }
    int GetOffsetY() const { return mOffsetY; }

    // Installs the factory and the format-cache reset into the display layer.
    static void InstallHooks();
    // The display was set up again: the chosen alpha format may no longer be offered.
    static void ResetPixelFormatCache();

private:
    bool CreateDirect(int width, int height, const os::display::TPixelFormat& display);
    bool CreateThroughHelpers(int width, int height, const os::display::TPixelFormat& display);
    bool TryCreate(os::display::TSurfaceDesc desc);
    void AttachZBuffer();
    bool ConvertIn(const uint8_t* pixels, int width, int height);
    bool ReadBack(uint32_t* out);
    void RefreshMipLevels();

    std::shared_ptr<os::display::TSurface> mSurface;
    std::shared_ptr<os::display::TSurface> mZBuffer;
    int mMipLevels = 0;  // os::display::kAllMipLevels for a mipmapped texture
    int mOffsetX = 0, mOffsetY = 0;
    bool mMadeByD3dx = false;
    std::vector<uint32_t> mLockCopy;
    bool mLockedCopy = false;
    bool mLockedDirect = false;
    bool mLockedFill = false;
    bool mUncleared = false;  // the surface being made is written whole by its caller
};
