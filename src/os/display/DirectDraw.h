#pragma once
// The display object: cooperative level, display modes, surface creation, video memory,
// restoring lost surfaces, and the way to the 3D device.

#include "os/display/DisplayTypes.h"
#include "os/display/Surface.h"

#include <memory>
#include <vector>

namespace os::display {

struct TDisplayShared;
class TDirect3D;

class TDirectDraw : public std::enable_shared_from_this<TDirectDraw> {
public:
    ~TDirectDraw();

    // kCoopNormal for a window; kCoopExclusive | kCoopFullScreen for full screen, which shows
    // frames on the desktop's own mode, scaled to fit and letterboxed.
    TResult SetCooperativeLevel(uint32_t flags);
    // kDisplayOk while the display is ours; kDisplayErrExclusiveModeAlreadySet while another
    // program owns the screen; kDisplayErrNoExclusiveMode for a full-screen owner that lost it
    // and has not asked again; kDisplayErrWrongMode after the desktop mode changed.
    TResult TestCooperativeLevel() const;

    // The current mode: the one set in full screen, else the desktop's.
    TResult GetDisplayMode(TSurfaceDesc& desc) const;
    TResult EnumDisplayModes(std::vector<TSurfaceDesc>& modes) const;
    TResult SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel);
    TResult RestoreDisplayMode();

    // Primary surface (kCapsPrimarySurface, with kCapsFlip | kCapsComplex and a back-buffer
    // count of 1 for a full-screen flip chain), off-screen plain surfaces, textures, render
    // targets (kCaps3DDevice) and z-buffers. Width, height and pixel format default to the
    // display mode's; video memory is the default and is charged to the budget. A texture with
    // kCapsMipMap is a chain of levels, each half the size of the one above down to 1 x 1
    // (or kSdMipMapCount of them), reached through GetAttachedSurface.
    TResult CreateSurface(const TSurfaceDesc& desc, std::shared_ptr<TSurface>& out);

    TResult GetAvailableVidMem(const TSurfaceCaps& caps, uint32_t* total, uint32_t* free) const;
    TResult GetCaps(TDirectDrawCaps& caps) const;
    TResult GetDeviceIdentifier(TDeviceIdentifier& id) const;
    // Gives every lost surface of this display its memory back (their pixels are cleared).
    TResult RestoreAllSurfaces();
    TResult FlipToGDISurface();

    TResult GetDirect3D(std::shared_ptr<TDirect3D>& out);

private:
    friend class TDisplaySystem;
    TDirectDraw() = default;
    bool LostExclusive() const;  // caller holds the shared mutex
    // How many levels a surface of the description has: 1 unless it is a mipmapped texture,
    // -1 when it asks for more than its size allows.
    static int32_t MipLevelCount(const TSurfaceDesc& desc, int32_t width, int32_t height);
    TResult CreateMipChain(int32_t width, int32_t height, const TPixelFormat& format, const TSurfaceCaps& caps,
                           int32_t levels, bool cleared, std::shared_ptr<TSurface>& out);

    std::shared_ptr<TDisplayShared> mShared;
    int32_t mDeviceIndex = 0;
    uint32_t mCooperativeFlags = 0;
    uint32_t mExclusiveGeneration = 0;  // another program took the screen since we asked for it
    uint32_t mDesktopGeneration = 0;
    TDisplayMode mMode;  // set by SetDisplayMode; zero while the desktop's applies
    std::shared_ptr<TDirect3D> mDirect3D;
};

}  // namespace os::display
