#pragma once
// The root of the display layer: made once at start-up on a backend (the SDL window or
// memory), it reports the desktop and makes display objects. Its fault controls let tests
// lose surfaces, let another program take the screen and change the desktop.

#include "os/display/Backend.h"
#include "os/display/DirectDraw.h"
#include "os/display/Faults.h"

#include <memory>

namespace os::display {

struct TDisplayShared;

class TDisplaySystem {
public:
    // The thread that makes the system is the main thread: only it shows frames.
    explicit TDisplaySystem(std::shared_ptr<TDisplayBackend> backend, const TDisplayFaults& faults = {});
    ~TDisplaySystem();

    TDesktopInfo GetDesktop() const;
    int32_t GetDisplayDeviceCount() const;
    // deviceIndex 0 is the default display device; 1.. are the attached ones.
    TResult CreateDirectDraw(int32_t deviceIndex, std::shared_ptr<TDirectDraw>& out);

    // Main thread, when idle: shows what other threads (the cursor) drew onto the primary.
    void PresentPending();
    // A window position (mouse) in frame pixels, undoing full-screen scaling and letterbox.
    void WindowToFrame(int32_t windowX, int32_t windowY, int32_t& frameX, int32_t& frameY) const;

    // Fault controls.
    void SetFaults(const TDisplayFaults& faults);
    TDisplayFaults GetFaults() const;
    void LoseAllSurfaces();
    // Another program owns the screen (true: every surface is lost) or gives it back.
    void SetExclusiveModeTaken(bool taken);
    // The desktop changes mode: surfaces are lost and can be restored only by a new display object.
    void ChangeDesktopMode(int32_t width, int32_t height, int32_t bitsPerPixel);
    void SetFlipPending(bool pending);
    uint64_t GetVideoMemoryUsed() const;

private:
    std::shared_ptr<TDisplayShared> mShared;
};

}  // namespace os::display
