#pragma once
// The display surfaces: the front (primary) surface and the back buffer, as a flip chain in
// full screen or a primary plus an off-screen back buffer in a window, and presenting one
// onto the other.

#include "os/display/Display.h"
#include "os/window/WindowTypes.h"

#include <memory>

class TDisplayHost;

class CDisplay {
public:
    explicit CDisplay(TDisplayHost& host) : mHost(host) {}
    virtual ~CDisplay() { ReleaseAll(); }

    // Exclusive full screen at width x height, on the default display device first and then
    // on each attached one in turn.
    os::display::TResult CreateFullScreen(os::TWindowHandle window, int32_t width, int32_t height, int32_t bits);
    os::display::TResult CreateWindowed(os::TWindowHandle window, os::TWindowHandle clipperWindow, int32_t width,
                                        int32_t height, bool backBufferInVideoMemory, bool keepWindow);
    // Shows the back buffer: a copy onto the window, or a flip.
    os::display::TResult Present();
    void UpdateBounds();
    virtual void ReleaseAll();

    const std::shared_ptr<os::display::TDirectDraw>& GetDirectDraw() const { return mDirectDraw; }
    const std::shared_ptr<os::display::TSurface>& GetFrontBuffer() const { return mFront; }
    const std::shared_ptr<os::display::TSurface>& GetBackBuffer() const { return mBack; }
    // The client area in the primary surface's coordinates: (0, 0, width, height).
    const os::display::TDisplayRect& GetBounds() const { return mBounds; }
    bool IsWindowed() const { return mWindowed; }

private:
    TDisplayHost& mHost;
    std::shared_ptr<os::display::TDirectDraw> mDirectDraw;
    std::shared_ptr<os::display::TSurface> mFront;
    std::shared_ptr<os::display::TSurface> mBack;
    os::TWindowHandle mWindow = nullptr;
    os::display::TDisplayRect mBounds;
    bool mWindowed = false;
    static bool sCreatedOnce;  // a display was made in this process
};
