#pragma once
// The rendering context behind the display layer: the display surfaces, the z-buffer, the 3D
// device chosen for them, and the software mouse cursor drawn straight onto the visible surface.
//
// Threads: the cursor thread calls UpdateMouseCursor(-1, -1); everything else belongs to the
// main thread. All cursor state and all drawing onto the front surface happen inside the
// cursor mutex, which the thread waits for at most 5 ms.

#include "core/TString.h"
#include "graphics/CDisplay.h"
#include "graphics/DeviceTexture.h"
#include "os/display/Display.h"
#include "os/system/Mutex.h"
#include "os/window/WindowTypes.h"

#include <atomic>
#include <memory>

class TDisplayHost;
class MouseTextureListener;

class TDXContext {
public:
    explicit TDXContext(TDisplayHost& host);
    virtual ~TDXContext();
    TDXContext(const TDXContext&) = delete;
    TDXContext& operator=(const TDXContext&) = delete;

    // Makes the display, z-buffer and device. flags bit 1: keep the window's style and size.
    bool Create(os::TWindowHandle window, bool fullScreen, int32_t width, int32_t height, int32_t bits, int32_t flags);
    void ReleaseAll();
    void ReadDesktopMode();
    os::display::TResult ClearZBuffer();

    const std::shared_ptr<os::display::TSurface>& GetBackBuffer() const { return mDisplay.GetBackBuffer(); }
    const std::shared_ptr<os::display::TSurface>& GetFrontBuffer() const { return mDisplay.GetFrontBuffer(); }
    const std::shared_ptr<os::display::TDirectDraw>& GetDirectDraw() const { return mDisplay.GetDirectDraw(); }
    const std::shared_ptr<os::display::TDirect3D>& GetDirect3D() const { return mDirect3D; }
    const std::shared_ptr<os::display::TDevice>& GetDevice() const { return mDevice; }
    bool IsWindowed() const { return mDisplay.IsWindowed(); }

    void SetClipperWindow(os::TWindowHandle window) { mClipperWindow = window; }
    int32_t GetDesktopColours() const { return mDesktopColours; }
    int32_t GetDesktopWidth() const { return mDesktopWidth; }
    int32_t GetDesktopHeight() const { return mDesktopHeight; }
    bool IsPalettisedUnusable() const { return mPalettisedUnusable; }
    bool HasNoWindowMemory() const { return mNoWindowMemory; }
    void SetRenderTarget16Fails() { mRenderTarget16Fails = true; }
    bool RenderTarget16Fails() const { return mRenderTarget16Fails; }
    const TString& GetDeviceInfo() const { return mDeviceInfo; }

    // --- the software cursor ---
    // Draws the cursor at the last mouse position read; x = -1 (the cursor thread) first reads
    // it again. Returns the position drawn at, or what came in when no cursor image exists.
    os::TPoint UpdateMouseCursor(int32_t x, int32_t y);
    bool SetMouseCursor(const std::shared_ptr<TDeviceTexture>& texture, int32_t hotspotX, int32_t hotspotY);
    void HideMouseCursor();
    void ResetMouseCursor();
    os::TPoint GetMousePosition() const { return mCursorPos.Load(); }
    // Reads the position from the system now (the pump converting a mouse message wants the
    // pointer where that message left it, not where the last draw saw it).
    os::TPoint ReadMousePositionNow() {
        ReadMousePosition();
        return mCursorPos.Load();
    }
    void UpdateDisplayBounds();
    os::TPoint GetDisplayBounds() const { return {mDisplay.GetBounds().left, mDisplay.GetBounds().top}; }
    bool HasCursorImage() const { return mCursorTexture && mCursorWidth > 0 && mCursorHeight > 0; }
    bool IsFlipDone() const;
    // Full screen: the front surface copied into the back buffer without the cursor.
    bool PrepareFrame();
    // The frame with the cursor composed in, shown; the back buffer keeps no cursor.
    os::display::TResult PresentFrame();
    // Rebuilds the cursor surfaces after a device restore.
    void RestoreMouseImage();
    // The cursor mutex's name, for threads that share it.
    const std::string& GetCursorMutexName() const { return mCursorMutexName; }

private:
    friend class MouseTextureListener;

    // The few fields the cursor thread reads before it takes the mutex.
    struct TSharedPoint {
        std::atomic<int32_t> x{-1}, y{-1};
        os::TPoint Load() const { return {x.load(), y.load()}; }
        void Store(os::TPoint p) {
            x = p.x;
            y = p.y;
        }
    };

    struct TCursorRect {
        os::display::TDisplayRect full;  // the whole cursor on the surface
        os::display::TDisplayRect clip;  // the part inside the bounds it was drawn in
    };

    void LogDeviceIdentifier();
    bool CreateSaveUnders();
    void ReadMousePosition();
    void ResetCursorState();
    TCursorRect CursorRectAt(os::TPoint pos, bool frameCall) const;
    void DrawCursor(bool frameCall);
    void RestoreSaveUnder(os::display::TSurface& target);
    os::display::TSurface* CursorTargetSurface() const;

    TDisplayHost& mHost;
    TString mDeviceInfo;
    os::TWindowHandle mClipperWindow = nullptr;
    CDisplay mDisplay;
    std::shared_ptr<os::display::TDirect3D> mDirect3D;
    std::shared_ptr<os::display::TDevice> mDevice;
    std::shared_ptr<os::display::TSurface> mZBuffer;
    os::display::TDeviceDesc mDeviceDesc;
    os::display::TSurfaceDesc mDisplayMode;
    os::display::TPixelFormat mZBufferFormat;
    bool mHardwareDevice = false;
    bool mPalettisedUnusable = false;
    bool mNoWindowMemory = false;
    bool mBackBufferInVideoMemory = false;
    bool mRenderTarget16Fails = false;
    int32_t mDesktopColours = -1;
    int32_t mDesktopWidth = 0;
    int32_t mDesktopHeight = 0;
    uint32_t mColourKey = 0;

    // Cursor state.
    MouseTextureListener* mCursorTask = nullptr;
    int32_t mSaveUnderIndex = 0;
    std::atomic<uint32_t> mLastCursorDraw{0};
    bool mCursorOnBackBuffer = false;
    std::shared_ptr<os::display::TSurface> mSaveUnder[2];
    std::shared_ptr<os::display::TSurface> mCursorSurface;
    bool mCursorDrawn = false;
    bool mSaveUnderFailed = false;
    std::atomic<bool> mCursorSurfaceLost{false};
    TSharedPoint mCursorPos;
    std::atomic<bool> mCursorPosKnown{false};
    os::TPoint mLastDrawnPos{-1, -1};
    TCursorRect mLastRect;
    os::TPoint mHotspot;  // negated
    int32_t mCursorWidth = 0;
    int32_t mCursorHeight = 0;
    std::shared_ptr<TDeviceTexture> mCursorTexture;
    std::string mCursorMutexName;
    std::shared_ptr<os::TMutex> mCursorMutex;
    std::atomic<bool> mRestoringMouseImage{false};
};
