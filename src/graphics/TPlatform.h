#pragma once
// The display layer under the renderer: creates and re-creates the display (window or full
// screen, fallbacks and their message boxes), begins and ends frames, notices and repairs a
// lost device, switches to the low-memory mode when video memory runs out, and keeps the
// drawing state of 2D mode (blend, filter, viewports, clip, render to texture, fills).
// Callers draw through TRenderer; the application's platform code reaches this directly for
// the display mode, the cursor and recovery.
//
// The class is large, so its definition is spread by concern (each section below names its file):
// DisplaySetup.cpp (creation, display modes, fallbacks, default states), TexelOffset.cpp
// (the texel-offset probe), FrameLoop.cpp (frames, device loss and restore, the low-memory
// mode), DrawState.cpp (2D mode, states, transforms, vertices, viewports, clip) and
// RenderToTexture.cpp (render targets, drawing into textures, fills). The cursor methods
// forward to TDXContext (MouseCursor.cpp).

#include "core/TMat4.h"
#include "core/TRect.h"
#include "graphics/DeviceTexture.h"
#include "graphics/TDXContext.h"
#include "graphics/TVertexSet.h"
#include "os/display/Display.h"

#include <list>
#include <memory>

class TDisplayHost;
class TDxTextureData;

// Hooks the texture data installs: its factory, and the reset of its pixel-format cache.
using TTextureDataFactory = TDxTextureData* (*)();
using TPixelFormatCacheReset = void (*)();

// Reports a device result of kDisplayErrOutOfVideoMemory to the display layer; others pass.
void ReportIfOutOfVideoMemory(os::display::TResult result);

class TPlatform {
public:
    // Made by the renderer; the host must have been set (SetDisplayHost).
    static TPlatform* Create();
    static TPlatform* GetInstance();
    static void Destroy();
    ~TPlatform();

    // --- display set-up (DisplaySetup.cpp; DetectTexelOffset in TexelOffset.cpp) ---
    void SetDisplay(int32_t width, int32_t height, bool fullScreen, bool force, bool quiet, bool hostedChild);
    bool SetFullScreen(bool fullScreen);
    bool IsFullScreen() const { return mFullScreen; }
    void GetDisplaySize(int32_t& width, int32_t& height, bool& fullScreen) const;
    void ReadDesktopMode() { mContext->ReadDesktopMode(); }
    // Once per process: finds the texel offset that makes 2D drawing pixel exact.
    void DetectTexelOffset();
    float GetTexelOffset() const { return mTexelOffset; }
    void FlipToGdiSurface();

    // --- frames and recovery (FrameLoop.cpp) ---
    bool BeginDraw(bool present);
    void EndDraw(bool present);
    bool IsDeviceReady();
    void Restore();
    void RestoreAssets();
    void OutOfVideoMemory();
    void ResetWorkingCount() { mWorkingCount = 0; }
    void MarkBroken();
    bool IsBroken() const { return mBroken; }
    bool IsFatal() const { return mFatal; }
    bool IsLowMemoryVideo() const { return mLowMemoryVideo; }
    uint32_t GetWorkingCount() const { return mWorkingCount; }

    // --- drawing state (DrawState.cpp; render targets and fills in RenderToTexture.cpp) ---
    bool Begin2d();
    void End2d();
    void SetBlendMode(int32_t mode);
    void SetFilterMode(int32_t mode);
    void SetCullMode(int32_t mode);
    void SetShadeMode(int32_t mode);
    void SetAmbient(uint32_t argb);
    void SetMaterial(const os::display::TMaterial& material);
    void SetZEnable(bool enable);
    void SetZWrite(bool enable);
    void SetTextureAddress(int32_t u, int32_t v);
    void SetWorldTransform(const os::display::TMatrix4& matrix);
    void SetViewTransform(const os::display::TMatrix4& matrix);
    void SetProjection(const os::display::TMatrix4& matrix);
    void SetTexture(const std::shared_ptr<TDeviceTexture>& texture);
    void DrawVertices(int32_t primitive, const TVertexSet& set);
    os::display::TResult DrawIndexedVertices(int32_t primitive, const TVertexSet& set, const uint16_t* indices,
                                             int32_t indexCount);
    void GetViewport(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
    void PushViewport(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void PopViewport();
    void SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom);
    bool SetClipRect(const TRect& rect);
    bool SetRenderTarget(const std::shared_ptr<os::display::TSurface>& current,
                         const std::shared_ptr<os::display::TSurface>& next);
    // A texture that render to texture can draw into: the engine's render-target texture
    // (flag kTextureRenderTarget, its own z-buffer) once texture data is installed.
    std::shared_ptr<TDeviceTexture> CreateRenderTargetTexture(int32_t width, int32_t height, bool alpha);
    bool BeginRenderToTexture(const std::shared_ptr<TDeviceTexture>& texture, int32_t kind);
    void EndRenderToTexture();
    void FillRect(const TRect& rect, const float colour[4], const std::shared_ptr<TDeviceTexture>& target);

    // The texture data's hooks (DisplaySetup.cpp).
    TDxTextureData* CreateTextureData();
    static void SetTextureDataHooks(TTextureDataFactory factory, TPixelFormatCacheReset reset);

    // --- the software cursor (HideSystemCursor in DisplaySetup.cpp) ---
    os::TPoint UpdateMouseCursor(int32_t x, int32_t y) { return mContext->UpdateMouseCursor(x, y); }
    bool SetMouseCursor(const std::shared_ptr<TDeviceTexture>& texture, int32_t hotspotX, int32_t hotspotY) {
        return mContext->SetMouseCursor(texture, hotspotX, hotspotY);
    }
    void HideMouseCursor() { mContext->HideMouseCursor(); }
    void ResetMouseCursor() { mContext->ResetMouseCursor(); }
    os::TPoint GetMousePosition() const { return mContext->GetMousePosition(); }
    os::TPoint ReadMousePositionNow() { return mContext->ReadMousePositionNow(); }
    void UpdateDisplayBounds() { mContext->UpdateDisplayBounds(); }
    bool HideSystemCursor();
    bool IsFlipDone() const { return mContext->IsFlipDone(); }

    // --- what textures and tests read ---
    TDXContext& GetContext() { return *mContext; }
    const std::shared_ptr<os::display::TDevice>& GetDevice() const { return mDevice; }
    const std::shared_ptr<os::display::TDirectDraw>& GetDirectDraw() const { return mDirectDraw; }
    const std::shared_ptr<os::display::TSurface>& GetBackBuffer() const { return mBackBuffer; }
    bool HasSeparateTextureMemories() const { return mSeparateTextureMemories; }
    bool NeedsSquareTextures() const { return mSquareTexturesOnly; }
    const TRect& GetTargetRect() const { return mTargetRect; }

private:
    explicit TPlatform(TDisplayHost& host);
    void ReadLowMemoryMarker();
    bool FallBack(int32_t width, int32_t height, bool fullScreen, bool force, bool quiet);
    void SetDefaultStates();
    void SetDefaultProjection();
    void CentreWindow();
    os::display::TResult ApplyViewport(const TRect& rect);
    os::display::TMatrix4 Build2dProjection() const;
    void SelectVertexFormat(int32_t kind, uint32_t& fvf);
    void ExitProcess(int32_t code);
    float EmbeddedScale() const;

    TDisplayHost& mHost;
    std::shared_ptr<os::display::TDirectDraw> mDirectDraw;
    std::shared_ptr<os::display::TDirect3D> mDirect3D;
    std::shared_ptr<os::display::TDevice> mDevice;
    std::unique_ptr<TDXContext> mContext;
    std::shared_ptr<os::display::TSurface> mRenderTarget;
    std::list<TRect> mViewportStack;
    TRect mViewport;
    TRect mTargetRect;
    TRect mClipRect;
    TRect mSavedTargetRect;
    std::shared_ptr<os::display::TSurface> mBackBuffer;
    bool mFullScreen = false;
    bool mBroken = false;
    uint32_t mBrokenTime = 0;
    bool mOutOfVideoMemoryPending = false;
    int32_t mRenderTargetKind = 0;
    std::shared_ptr<TDeviceTexture> mRenderTargetTexture;
    bool mFallbackInProgress = false;
    bool mFatal = false;
    bool mSeparateTextureMemories = false;
    bool mSquareTexturesOnly = false;
    uint32_t mWorkingCount = 0;
    bool mLowMemoryVideo = false;
    bool mInScene = false;
    bool mProjectionDirty = true;
    os::display::TMatrix4 mProjection;
    float mNearPlane = 0.1f;
    float mFarPlane = 1000.0f;
    bool mTexelTestDone = false;
    float mTexelOffset = -0.5f;
    bool mCursorDefaulted = false;  // the default cursor was set once in this process
};
