/*
 * Keeps a private, opaque copy of the last presented frame along with simulated desktop and window
 * settings. Present fills the copy, and the frame readers and the pointer mapping work from it.
 * One mutex guards all of this state, and each accessor takes it for its whole body, so pixels and
 * size stay in step.
 */
#include "os/display/MemoryBackend.h"

#include "os/display/FramePlacement.h"
#include "os/display/PngFile.h"

#include <cstring>

namespace os::display {

TMemoryBackend::TMemoryBackend(int32_t desktopWidth, int32_t desktopHeight, int32_t desktopBits) {
    mDesktop.mWidth = desktopWidth;
    mDesktop.mHeight = desktopHeight;
    mDesktop.mBitsPerPixel = desktopBits;
    // Depths above 8 bits report -1 instead of a count; 8 bits gives 1 << 8 = 256.
    mDesktop.mColours = desktopBits > 8 ? -1 : (1 << desktopBits);
}

TDesktopInfo TMemoryBackend::GetDesktop() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDesktop;
}

void TMemoryBackend::GetWindowSize(int32_t& width, int32_t& height) const {
    std::lock_guard<std::mutex> lock(mMutex);
    width = mWindowWidth;
    height = mWindowHeight;
}

void TMemoryBackend::SetFullScreen(bool fullScreen) {
    std::lock_guard<std::mutex> lock(mMutex);
    mFullScreen = fullScreen;
}

void TMemoryBackend::Present(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes) {
    std::lock_guard<std::mutex> lock(mMutex);
    // Rows are packed here whatever the source pitch, so padding after each source row is dropped
    // and readers can step by the width alone.
    mFrame.resize(static_cast<size_t>(width) * height);
    // Copied first and made opaque in place: reading the frame while writing the copy, the
    // compiler cannot rule out that they overlap, and would set alpha one pixel at a time.
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* out = mFrame.data() + static_cast<size_t>(y) * width;
        std::memcpy(out, reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * pitchBytes,
                    static_cast<size_t>(width) * 4);
        for (int32_t x = 0; x < width; ++x) out[x] |= 0xFF000000u;
    }
    mFrameWidth = width;
    mFrameHeight = height;
    ++mPresentCount;
}

void TMemoryBackend::WindowToFrame(int32_t windowX, int32_t windowY, int32_t& frameX, int32_t& frameY) const {
    std::lock_guard<std::mutex> lock(mMutex);
    // A window shows the frame pixel for pixel; full screen covers the desktop.
    if (!mFullScreen || mFrameWidth <= 0) {
        // Before the first frame there is no size to scale by, so full screen also passes the
        // point through unchanged.
        frameX = windowX;
        frameY = windowY;
        return;
    }
    PlaceFrame(mFrameWidth, mFrameHeight, mDesktop.mWidth, mDesktop.mHeight)
        .AreaToFrame(windowX, windowY, mFrameWidth, mFrameHeight, frameX, frameY);
}

void TMemoryBackend::SetWindowSize(int32_t width, int32_t height) {
    std::lock_guard<std::mutex> lock(mMutex);
    mWindowWidth = width;
    mWindowHeight = height;
}

bool TMemoryBackend::IsFullScreen() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFullScreen;
}

uint32_t TMemoryBackend::GetPresentCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPresentCount;
}

bool TMemoryBackend::GetLastFrame(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) const {
    std::lock_guard<std::mutex> lock(mMutex);
    // The count, not the buffer, tells whether a frame was presented; on false the outputs are
    // left untouched.
    if (mPresentCount == 0) return false;
    pixels = mFrame;
    width = mFrameWidth;
    height = mFrameHeight;
    return true;
}

bool TMemoryBackend::SaveLastFrame(const std::string& pngPath) const {
    // The mutex is not recursive and GetLastFrame locks it, so it must not be held here. Writing
    // from a copy also lets Present go on during the slow file work.
    std::vector<uint32_t> pixels;
    int32_t width, height;
    if (!GetLastFrame(pixels, width, height)) return false;
    return WritePng(pngPath, pixels.data(), width, height, width * 4);
}

}  // namespace os::display
