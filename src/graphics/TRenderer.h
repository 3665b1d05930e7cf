#pragma once
// The one object every other part of the engine draws through. It keeps the frame state
// (inside a frame, in 2D mode, drawing into a texture), the frame-rate figure, the FPS overlay,
// the current texture and the clip stack, checks the Begin2d/End2d state machine, and forwards
// the drawing to the display layer.

#include "core/TRect.h"
#include "core/TString.h"
#include "graphics/DeviceTexture.h"
#include "graphics/TVertexSet.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TPlatform;

class TRenderer {
public:
    // Made on first use (with the display layer; the display host must be set by then).
    static TRenderer* GetInstance();
    // The instance, or null while none exists; never makes one.
    static TRenderer* Peek();
    static void Destroy();

    bool BeginDraw(bool present);
    void EndDraw(bool present);
    bool Begin2d();
    void End2d();
    // Primitive types: 1 points, 2 lines, 3 line strip, 4 triangles, 5 strip, 6 fan.
    void DrawVertices(int32_t primitive, const TVertexSet& set);
    void DrawIndexedVertices(int32_t primitive, const TVertexSet& set, const uint16_t* indices, int32_t indexCount);

    void GetViewport(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
    void PushViewport(const TRect& rect);
    void PopViewport();
    // 0 alpha blend, 1 opaque, 2 additive, 3 multiply by the inverse colour.
    void SetBlendMode(int32_t mode);
    void SetCullMode(int32_t mode);
    // 0 point sampling, 1 bilinear.
    void SetFilterMode(int32_t mode);
    void SetTexture(const std::shared_ptr<TDeviceTexture>& texture);
    std::shared_ptr<TDeviceTexture> GetTexture() const { return mTexture; }
    bool NeedsSquareTextures() const;
    bool IsIn2d() const { return mIn2d; }
    bool IsDrawing() const { return mDrawing || mDrawingToTexture; }

    // Kind 0 opaque copy, 1 alpha as drawn, 2 and 3 drawn over the texture's pixels, 4 alpha mask.
    bool BeginRenderToTexture(const std::shared_ptr<TDeviceTexture>& target, int32_t kind);
    void EndRenderToTexture();

    // Without a target the rectangle is in viewport coordinates and cut to the viewport.
    void FillRect(const TRect& rect, const float colour[4], const std::shared_ptr<TDeviceTexture>& target = nullptr);

    void PushClipRect(const TRect& rect);
    // The bottom entry is never removed.
    void PopClipRect();
    TRect GetClipRect() const;
    bool HasClipRect() const { return !mClipStack.empty(); }

    void ToggleFpsDisplay() { mShowFps = !mShowFps; }
    float GetFps() const { return mFps; }
    // The overlay's text drawer (the text layout lives above the renderer): it draws the text
    // in the box (0, 0, 512, 512) at size 16 in opaque red.
    using TFpsTextDrawer = std::function<void(const TString& text)>;
    void SetFpsTextDrawer(TFpsTextDrawer drawer) { mFpsTextDrawer = std::move(drawer); }

    TPlatform& GetPlatform() { return *mPlatform; }

    // Whoever watches the program from outside its drawing (the test harness) hears of every
    // frame that was shown, on the main thread, with the microseconds its drawing took.
    using TFrameListener = std::function<void(uint32_t drawMicroseconds)>;
    void SetFrameListener(TFrameListener listener) { mFrameListener = std::move(listener); }

private:
    TRenderer();
    ~TRenderer();
    void DrawFpsOverlay();

    TPlatform* mPlatform;
    uint32_t mFrameIndex = 0;
    float mFps = 0.0f;
    uint32_t mFrameTicks[15] = {};
    bool mShowFps = false;
    TFpsTextDrawer mFpsTextDrawer;
    TFrameListener mFrameListener;
    std::chrono::steady_clock::time_point mDrawBegan;
    std::shared_ptr<TDeviceTexture> mTexture;
    std::vector<TRect> mClipStack;
    bool mIn2d = false;
    bool mDrawing = false;
    bool mDrawingToTexture = false;
};

// Ends 2D mode only when its Begin2d succeeded.
class TBegin2dScope {
public:
    TBegin2dScope() : mBegun(TRenderer::GetInstance()->Begin2d()) {}
    ~TBegin2dScope() { End(); }
    TBegin2dScope(const TBegin2dScope&) = delete;
    TBegin2dScope& operator=(const TBegin2dScope&) = delete;
    void End() {
        if (mBegun) TRenderer::GetInstance()->End2d();
        mBegun = false;
    }
    bool Begun() const { return mBegun; }

private:
    bool mBegun;
};
