#pragma once
// The engine's picture: an asset owning one device surface (its texture data) that draws
// itself as a textured quad with a draw spec and can be copied into another texture or the
// back buffer. Textures are shared through the asset cache by a key made of the file name and
// the options, so everything naming the same file the same way draws the same surface.

#include "core/TAsset.h"
#include "core/TRect.h"
#include "core/TString.h"
#include "graphics/DeviceTexture.h"
#include "graphics/TDrawSpec.h"

#include <memory>
#include <utility>

class TTextureData;

// Options of TTexture::Get.
constexpr unsigned kTextureOptionMipmap = 1;
constexpr unsigned kTextureOptionAlpha = 2;
constexpr unsigned kTextureOptionNoAlpha = 4;

class TTexture : public TAsset, public TDeviceTexture {
public:
    static TClassId ClassId() { return MakeClassId(&TTexture::ClassId); }

    // The texture of a file ("?slow", "?simple", "?alpha", "?mipmap" suffixes add options),
    // shared by key; empty when it does not load.
    static std::shared_ptr<TTexture> Get(const TString& name, unsigned options = 0);
    // Alpha from the red channel of a second image of the same side.
    static std::shared_ptr<TTexture> GetMasked(const TString& name, const TString& mask, bool mipmap);
    // A plain off-screen surface with alpha decided by the image (cursor pictures).
    static std::shared_ptr<TTexture> GetSimple(const TString& name);
    // A blank texture of that size; re-created blank after device loss.
    static std::shared_ptr<TTexture> Create(int width, int height, bool alpha);
    // The same as a target of render to texture: a surface the device draws into, with a
    // z-buffer of its own. An alpha target the device cannot draw into becomes an ordinary
    // alpha texture.
    static std::shared_ptr<TTexture> CreateRenderTarget(int width, int height, bool alpha);
    // Enters a texture in the asset cache; an empty key means its own generated key.
    static void Register(const TString& key, const std::shared_ptr<TTexture>& texture);

    // The key of a texture without a file: unique while the texture lives.
    TString GeneratedKey() const;

    TTexture();
    ~TTexture() override;
    TTexture(const TTexture&) = delete;
    TTexture& operator=(const TTexture&) = delete;

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
    void Release() override;
    void Restore() override;
    virtual void Draw(const TDrawSpec& spec);
    // Angle in radians.
    virtual void Draw(float x, float y, float alpha = 1.0f, float scale = 1.0f, float angle = 0.0f, int flags = 0);
    // Copies the picture (or a rectangle of it, clamped to it) to (x, y) of the target, or of
    // the back buffer without one; not while the renderer draws.
    virtual void Blit(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& target);
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;

    std::shared_ptr<os::display::TSurface> GetSurface() const override;

    bool HasAlpha() const;
    // 32-bit blue, green, red, alpha words, *rowLength words a row.
    bool Lock(uint8_t** pixels, unsigned* rowLength);
    void Unlock();
    // The power-of-two surface the loader asked for.
    std::pair<int, int> GetSurfaceSize() const;

    TTextureData* GetData() const { return mData; }

private:
    TTextureData* mData;
};

// Makes the asset map's texture slot load images through TTexture::Get, and installs the
// texture data into the display layer.
void RegisterTextureLoader();
