#pragma once
// The glyph rasteriser's outputs and the text environment, backed by the renderer: runs drawn as
// screen-space line lists, textures locked as targets, the calibration probe rendered into a
// texture, and the viewport and window scale the layouts draw with.

#include <cstdint>
#include <memory>

#include "graphics/DeviceTexture.h"
#include "text/MiniVecOutput.h"
#include "text/TextEnvironment.h"

class TFontCache;
class TQmMiniVecDraw;

// Locks `surface` and hands out its pixels when they are 32-bit BGRA words, at most
// width x height of them; false (with a log line, the surface unlocked) otherwise.
bool LockTexturePixels(os::display::TSurface& surface, int width, int height, std::uint32_t flags,
                       TMiniVecPixels* pixels);

class TRendererLineSink : public TMiniVecLineSink {
public:
    void UnbindTexture() override;
    void DrawLineList(const TMiniVecVertex* vertices, int count) override;
    // The screen is asked to redraw through the display host, which hands it to the window
    // manager once there is one.
    void TargetOutputDone() override;
};

// Any texture of the engine as a target the rasteriser draws into.
class TTextureTarget : public TMiniVecTarget {
public:
    explicit TTextureTarget(std::shared_ptr<TDeviceTexture> texture) : mTexture(std::move(texture)) {}
    ~TTextureTarget() override { Unlock(); }
    TTextureTarget(const TTextureTarget&) = delete;
    TTextureTarget& operator=(const TTextureTarget&) = delete;

    bool Lock(TMiniVecPixels* pixels) override;
    void Unlock() override;

private:
    std::shared_ptr<TDeviceTexture> mTexture;
    // The surface that was locked: the texture may take a new one (device restore) meanwhile.
    std::shared_ptr<os::display::TSurface> mLocked;
};

// The calibration drawn through the renderer into a render-target texture of its own.
class TRendererProbe : public TMiniVecProbe {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 512;

    bool BeginProbe() override;
    void EndProbe() override;
    bool LockProbe(TMiniVecPixels* pixels) override;
    void UnlockProbe() override;

private:
    std::shared_ptr<TSurfaceTexture> mTexture;
    std::shared_ptr<os::display::TSurface> mLocked;
};

class TRendererTextEnvironment : public TTextEnvironment {
public:
    TRendererTextEnvironment(TFontCache& fonts, TQmMiniVecDraw& draw) : mFonts(fonts), mDraw(draw) {}

    TFontCache* GetFontCache() override { return &mFonts; }
    TQmMiniVecDraw* GetMiniVecDraw() override { return &mDraw; }
    TVec2 GetViewportOrigin() override;
    // The display host's mouse scale: 1 unless the application is embedded in a host window.
    float GetWindowScale() override;

private:
    TFontCache& mFonts;
    TQmMiniVecDraw& mDraw;
};
