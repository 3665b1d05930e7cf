#pragma once
// What tests can make the display report or fail: the desktop, the device's capabilities,
// the video memory, another program owning the screen, a flip still on its way.

#include "os/display/DisplayTypes.h"

#include <cstdint>
#include <vector>

namespace os::display {

struct TDisplayFaults {
    // Desktop as reported; 0 keeps what the backend says.
    int32_t mDesktopWidth = 0;
    int32_t mDesktopHeight = 0;
    int32_t mDesktopBitsPerPixel = 0;

    // Video memory for surfaces created in (or defaulting to) video memory.
    uint64_t mVideoMemoryBytes = 256ull << 20;

    // Display devices DirectDraw objects can be made on (index 0 is the default device).
    int32_t mDisplayDeviceCount = 1;

    // The rendering device's capabilities.
    bool mHardwareDevice = true;
    bool mHardwareTransform = true;
    bool mSeparateTextureMemories = false;
    bool mSquareTexturesOnly = false;
    bool mGouraud = true;
    uint32_t mMaxTextureSize = 2048;
    uint32_t mMaxTextureAspectRatio = 0;  // 0: any
    bool mReportsTextureMemory = true;    // GetAvailableVidMem answers for textures
    bool mAlphaRenderTargets = true;      // surfaces with alpha can be 3D-device targets

    // Extra bytes at the end of every surface row, so code that assumes a tight pitch shows.
    int32_t mPitchPadding = 16;

    // Extra display modes on top of the built-in list.
    std::vector<TDisplayMode> mExtraModes;
};

}  // namespace os::display
