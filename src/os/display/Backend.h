#pragma once
// Where finished frames go. One backend is chosen when the display system is made: the
// SDL window for the game, memory for tests and tools.

#include "os/display/DisplayTypes.h"

#include <cstdint>

namespace os::display {

class TDisplayBackend {
public:
    virtual ~TDisplayBackend() = default;

    // The desktop's own mode (full screen never changes it).
    virtual TDesktopInfo GetDesktop() const = 0;
    // The client area frames are shown in while windowed.
    virtual void GetWindowSize(int32_t& width, int32_t& height) const = 0;
    // Full screen shows the frame scaled to fit the desktop, letterboxed.
    virtual void SetFullScreen(bool fullScreen) = 0;
    // Shows one frame of 0xAARRGGBB words (alpha ignored); always called on the main thread.
    virtual void Present(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes) = 0;
    // Maps a position in the window's pixels to the frame's pixels (scaling and letterbox).
    virtual void WindowToFrame(int32_t windowX, int32_t windowY, int32_t& frameX, int32_t& frameY) const = 0;
};

}  // namespace os::display
