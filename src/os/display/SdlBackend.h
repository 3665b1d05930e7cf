#pragma once
// Frames shown in an SDL window: through a streaming texture where GL runs on graphics
// hardware, else put into the window's own surface. The window belongs to the window layer;
// this backend only draws into it, on the main thread.

#include "os/display/Backend.h"
#include "os/display/FramePlacement.h"
#include "os/display/FrameToSurface.h"

#include <mutex>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace os::display {

class TSdlBackend : public TDisplayBackend {
public:
    explicit TSdlBackend(SDL_Window* window);
    ~TSdlBackend() override;
    TSdlBackend(const TSdlBackend&) = delete;
    TSdlBackend& operator=(const TSdlBackend&) = delete;

    TDesktopInfo GetDesktop() const override;
    void GetWindowSize(int32_t& width, int32_t& height) const override;
    // Frames are scaled to whatever the window shows, full screen or not.
    void SetFullScreen(bool fullScreen) override;
    void Present(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes) override;
    void WindowToFrame(int32_t windowX, int32_t windowY, int32_t& frameX, int32_t& frameY) const override;

private:
    // Both give the renderer's or surface's size and where the frame went on it; false when
    // nothing could be shown.
    bool PresentThroughRenderer(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes,
                                int32_t& outW, int32_t& outH, TFramePlacement& placement);
    bool PresentThroughSurface(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes, int32_t& outW,
                               int32_t& outH, TFramePlacement& placement);
    bool SurfaceFailed(const char* what);
    bool ChooseOutput();
    bool EnsureTexture(int32_t width, int32_t height);

    SDL_Window* mWindow;
    bool mOutputChosen = false;
    SDL_Renderer* mRenderer = nullptr;  // null once chosen: the window's surface
    bool mSurfaceFailureLogged = false;
    TFrameToSurface mFrameToSurface;
    SDL_Texture* mTexture = nullptr;
    int32_t mTextureWidth = 0, mTextureHeight = 0;

    mutable std::mutex mMutex;  // the placement below, read by whoever maps the mouse
    int32_t mFrameWidth = 0, mFrameHeight = 0;
    TFramePlacement mPlacement;  // in the renderer's pixels
    double mPixelsPerUnitX = 1.0, mPixelsPerUnitY = 1.0;
};

}  // namespace os::display
