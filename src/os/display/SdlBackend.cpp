/*
 * Shows finished 32-bit frames in an SDL window and translates window positions back into frame
 * pixels. The first Present with a window and a non-empty frame settles the output path: through a
 * renderer and a streaming texture if one could be created, otherwise through the window's
 * surface. Both paths scale by a placement computed from the frame and output sizes. Present
 * stores that placement under a mutex, and WindowToFrame reads it under the same mutex, so pointer
 * positions follow the last frame that went through.
 */
#include "os/display/SdlBackend.h"

#include "os/display/FrameToSurface.h"
#include "os/display/SdlRendererChoice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace os::display {

TSdlBackend::TSdlBackend(SDL_Window* window) : mWindow(window) {}

TSdlBackend::~TSdlBackend() {
    // The texture goes first: destroying a renderer also frees its textures, which would leave
    // this pointer stale.
    if (mTexture) SDL_DestroyTexture(mTexture);
    if (mRenderer) SDL_DestroyRenderer(mRenderer);
}

TDesktopInfo TSdlBackend::GetDesktop() const {
    TDesktopInfo d;
    SDL_DisplayMode mode;
    // SDL reports a negative index on failure; display 0 then stands in.
    const int index = mWindow ? std::max(SDL_GetWindowDisplayIndex(mWindow), 0) : 0;
    if (SDL_GetDesktopDisplayMode(index, &mode) == 0) {
        d.mWidth = mode.w;
        d.mHeight = mode.h;
        const int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
        // Depths above 16 count as 32, so a 24-bit mode gives 32, while 16 stays 16; an unknown
        // depth of 0 also becomes 32.
        d.mBitsPerPixel = bits > 16 ? 32 : (bits > 0 ? bits : 32);
    } else {
        d.mWidth = 1024;
        d.mHeight = 768;
    }
    // 8 bits give 1 << 8 = 256 colours; deeper modes give -1 instead of a count.
    d.mColours = d.mBitsPerPixel > 8 ? -1 : (1 << d.mBitsPerPixel);
    return d;
}

void TSdlBackend::GetWindowSize(int32_t& width, int32_t& height) const {
    int w = 0, h = 0;
    if (mWindow) SDL_GetWindowSize(mWindow, &w, &h);
    width = std::max(w, 1);
    height = std::max(h, 1);
}

void TSdlBackend::SetFullScreen(bool) {
    // The window layer puts the window itself over the screen; a frame always fits whatever
    // the window shows.
}

bool TSdlBackend::ChooseOutput() {
    if (!mWindow) return false;
    // A null renderer is remembered too, so creation is tried once and Present keeps to the
    // surface path from then on.
    if (!mOutputChosen) {
        mRenderer = CreateFrameRenderer(mWindow);
        mOutputChosen = true;
    }
    return true;
}

bool TSdlBackend::EnsureTexture(int32_t width, int32_t height) {
    if (mTexture && mTextureWidth == width && mTextureHeight == height) return true;
    if (mTexture) SDL_DestroyTexture(mTexture);
    mTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    // After a failure the size is zeroed and mTexture is null, so the next frame tries again.
    mTextureWidth = mTexture ? width : 0;
    mTextureHeight = mTexture ? height : 0;
    return mTexture != nullptr;
}

bool TSdlBackend::PresentThroughRenderer(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes,
                                         int32_t& outW, int32_t& outH, TFramePlacement& placement) {
    if (!EnsureTexture(width, height)) return false;
    SDL_UpdateTexture(mTexture, nullptr, pixels, pitchBytes);
    SDL_GetRendererOutputSize(mRenderer, &outW, &outH);
    placement = PlaceFrame(width, height, outW, outH);
    const SDL_Rect dest{placement.left, placement.top, placement.width, placement.height};
    SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
    // Clearing paints black whatever part of the output the placed frame leaves uncovered.
    SDL_RenderClear(mRenderer);
    SDL_RenderCopy(mRenderer, mTexture, nullptr, &dest);
    SDL_RenderPresent(mRenderer);
    return true;
}

bool TSdlBackend::PresentThroughSurface(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes,
                                        int32_t& outW, int32_t& outH, TFramePlacement& placement) {
    // Asked for at every frame: a window that changed its size has a new surface.
    SDL_Surface* surface = SDL_GetWindowSurface(mWindow);
    if (!surface) return SurfaceFailed("the window has no surface");
    outW = surface->w;
    outH = surface->h;
    placement = PlaceFrame(width, height, outW, outH);
    if (!mFrameToSurface.Put(*surface, pixels, width, height, pitchBytes, placement))
        return SurfaceFailed("no frame put");
    if (SDL_UpdateWindowSurface(mWindow) != 0) return SurfaceFailed("no frame shown");
    return true;
}

// Returns false in every case, so that callers can report and fail in one statement.
bool TSdlBackend::SurfaceFailed(const char* what) {
    // Said once: a window that cannot show one frame most likely cannot show the next either.
    if (!mSurfaceFailureLogged) std::fprintf(stderr, "Display: %s: %s\n", what, SDL_GetError());
    mSurfaceFailureLogged = true;
    return false;
}

void TSdlBackend::Present(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes) {
    if (width <= 0 || height <= 0 || !ChooseOutput()) return;
    int32_t outW = 0, outH = 0;
    TFramePlacement placement;
    const bool shown = mRenderer ? PresentThroughRenderer(pixels, width, height, pitchBytes, outW, outH, placement)
                                 : PresentThroughSurface(pixels, width, height, pitchBytes, outW, outH, placement);
    // A failed frame leaves the previous mapping in force.
    if (!shown) return;

    int winW = 0, winH = 0;
    SDL_GetWindowSize(mWindow, &winW, &winH);
    // Taken only after drawing, so readers don't wait for the present, yet see size, placement and
    // scale from one frame.
    std::lock_guard<std::mutex> lock(mMutex);
    mFrameWidth = width;
    mFrameHeight = height;
    mPlacement = placement;
    // Pointer positions come in window units, which a high-density screen draws with more pixels.
    mPixelsPerUnitX = winW > 0 && outW > 0 ? outW / double(winW) : 1.0;
    // An output 1600 pixels high in a window of 800 units gives 2.0.
    mPixelsPerUnitY = winH > 0 && outH > 0 ? outH / double(winH) : 1.0;
}

void TSdlBackend::WindowToFrame(int32_t windowX, int32_t windowY, int32_t& frameX, int32_t& frameY) const {
    std::lock_guard<std::mutex> lock(mMutex);
    // Until a first frame is stored there is no placement, and positions pass through unchanged.
    if (mFrameWidth <= 0) {
        frameX = windowX;
        frameY = windowY;
        return;
    }
    // Floor keeps positions left of or above the window consistent: at scale 1.5, -1 becomes -2,
    // where a plain cast would give -1.
    mPlacement.AreaToFrame(static_cast<int32_t>(std::floor(windowX * mPixelsPerUnitX)),
                           static_cast<int32_t>(std::floor(windowY * mPixelsPerUnitY)), mFrameWidth, mFrameHeight,
                           frameX, frameY);
}

}  // namespace os::display
