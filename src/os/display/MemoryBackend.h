#pragma once
// The backend of tests and tools: frames are kept in memory, to read as pixels or save as PNG.
// In full screen the window is taken to cover the desktop, and the pointer is mapped back
// from it as the frame would be placed there.

#include "os/display/Backend.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace os::display {

class TMemoryBackend : public TDisplayBackend {
public:
    TMemoryBackend(int32_t desktopWidth = 1280, int32_t desktopHeight = 1024, int32_t desktopBits = 32);

    TDesktopInfo GetDesktop() const override;
    void GetWindowSize(int32_t& width, int32_t& height) const override;
    void SetFullScreen(bool fullScreen) override;
    void Present(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes) override;
    void WindowToFrame(int32_t windowX, int32_t windowY, int32_t& frameX, int32_t& frameY) const override;

    void SetWindowSize(int32_t width, int32_t height);
    bool IsFullScreen() const;
    uint32_t GetPresentCount() const;
    // The last frame shown, 0xFFRRGGBB words, rows `width` apart; false before the first.
    bool GetLastFrame(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) const;
    bool SaveLastFrame(const std::string& pngPath) const;

private:
    mutable std::mutex mMutex;
    TDesktopInfo mDesktop;
    int32_t mWindowWidth = 800, mWindowHeight = 600;
    bool mFullScreen = false;
    uint32_t mPresentCount = 0;
    std::vector<uint32_t> mFrame;
    int32_t mFrameWidth = 0, mFrameHeight = 0;
};

}  // namespace os::display
