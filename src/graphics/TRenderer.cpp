/*
 * Forwards drawing to the platform object and keeps the state that decides whether a call may
 * pass. A frame runs BeginDraw, Begin2d, the drawing, End2d and EndDraw; vertex calls outside 2D
 * mode are logged and dropped. Rendering to a texture shares the drawing flag with a normal frame,
 * so it starts only when neither is under way. EndDraw also works out the frame rate, paints the
 * overlay and reports how long the frame took.
 */
#include "graphics/TRenderer.h"

#include "core/AppTime.h"
#include "core/Log.h"
#include "graphics/TPlatform.h"

#include <algorithm>

namespace {
TRenderer* gRenderer = nullptr;
// Must equal the length of mFrameTicks in the class, since EndDraw wraps its index by this number.
constexpr uint32_t kFrameRing = 15;
}  // namespace

TRenderer* TRenderer::GetInstance() {
    if (!gRenderer) gRenderer = new TRenderer();
    return gRenderer;
}

TRenderer* TRenderer::Peek() { return gRenderer; }

// Clearing the pointer makes Peek return null again and lets a later GetInstance build a new
// renderer.
void TRenderer::Destroy() {
    TPlatform::Destroy();
    delete gRenderer;
    gRenderer = nullptr;
}

TRenderer::TRenderer() : mPlatform(TPlatform::Create()) {}

TRenderer::~TRenderer() = default;

// The clock starts before the platform is asked, so the time reported by EndDraw includes the
// platform's own BeginDraw. Without a platform the result is false.
bool TRenderer::BeginDraw(bool present) {
    mDrawBegan = std::chrono::steady_clock::now();
    mDrawing = mPlatform && mPlatform->BeginDraw(present);
    return mDrawing;
}

void TRenderer::EndDraw(bool present) {
    mDrawing = false;
    const uint32_t now = GetAppTime();
    mFrameTicks[mFrameIndex] = now;
    mFrameIndex = (mFrameIndex + 1) % kFrameRing;
    // True once in 15 frames, when slot 14 has just been written and slot 0 is the oldest tick.
    // Unsigned subtraction keeps the span right even if the tick counter wrapped in between.
    if (mFrameIndex == 0) {
        // The ring holds 15 ticks, so 14 intervals lie between the oldest and the newest.
        const uint32_t span = now - mFrameTicks[0];
        // A span of 233 gives 1000 * 14 / 233, about 60.1. A zero span keeps the previous figure
        // instead of dividing by zero.
        if (span) mFps = 1000.0f * (kFrameRing - 1) / static_cast<float>(span);
    }
    // The overlay has to be drawn before the platform ends the frame.
    if (mShowFps) DrawFpsOverlay();
    if (mPlatform) mPlatform->EndDraw(present);
    if (present && mFrameListener) {
        const auto took = std::chrono::steady_clock::now() - mDrawBegan;
        mFrameListener(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
    }
}

void TRenderer::DrawFpsOverlay() {
    const TString text = TString::Format("Tessavale Version %d.%d.%d.%d<br>FPS<tab pos='200'>%f<br>", 4, 0, 5, 1, mFps);
    // If 2D mode is still on here, Begin2d refuses and the scope leaves the outer 2D mode alone.
    TBegin2dScope scope;
    const float black[4] = {0, 0, 0, 1};
    FillRect(TRect(0, 0, 300, 40), black);
    if (mFpsTextDrawer) mFpsTextDrawer(text);
    scope.End();
}

bool TRenderer::Begin2d() {
    if (mIn2d) {
        LogPrintf("Begin2d called when already in Begin2d state");
        return false;
    }
    // 2D mode is entered only with a platform, which is why End2d and the vertex calls use
    // mPlatform without a null test.
    mIn2d = mPlatform && mPlatform->Begin2d();
    return mIn2d;
}

void TRenderer::End2d() {
    if (!mIn2d) {
        LogPrintf("End2d called when not in Begin2d state");
        return;
    }
    mPlatform->End2d();
    mIn2d = false;
}

void TRenderer::DrawVertices(int32_t primitive, const TVertexSet& set) {
    if (!mIn2d) {
        LogPrintf("DrawVertices called when not in Begin2d or Begin3d state");
        return;
    }
    mPlatform->DrawVertices(primitive, set);
}

void TRenderer::DrawIndexedVertices(int32_t primitive, const TVertexSet& set, const uint16_t* indices,
                                    int32_t indexCount) {
    if (!mIn2d) {
        LogPrintf("DrawIndexedVertices called when not in Begin2d or Begin3d state");
        return;
    }
    mPlatform->DrawIndexedVertices(primitive, set, indices, indexCount);
}

void TRenderer::GetViewport(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const {
    left = top = right = bottom = 0;
    if (mPlatform) mPlatform->GetViewport(left, top, right, bottom);
}

void TRenderer::PushViewport(const TRect& rect) {
    if (mPlatform) mPlatform->PushViewport(rect.left, rect.top, rect.right, rect.bottom);
}

void TRenderer::PopViewport() {
    if (mPlatform) mPlatform->PopViewport();
}

void TRenderer::SetBlendMode(int32_t mode) {
    if (mPlatform) mPlatform->SetBlendMode(mode);
}

void TRenderer::SetCullMode(int32_t mode) {
    if (mPlatform) mPlatform->SetCullMode(mode);
}

void TRenderer::SetFilterMode(int32_t mode) {
    if (mPlatform) mPlatform->SetFilterMode(mode);
}

void TRenderer::SetTexture(const std::shared_ptr<TDeviceTexture>& texture) {
    // The shared pointer keeps the bound texture alive until another one, or null, is set.
    mTexture = texture;
    if (mPlatform) mPlatform->SetTexture(texture);
}

bool TRenderer::NeedsSquareTextures() const { return mPlatform && mPlatform->NeedsSquareTextures(); }

bool TRenderer::BeginRenderToTexture(const std::shared_ptr<TDeviceTexture>& target, int32_t kind) {
    if (mDrawing || mDrawingToTexture || !mPlatform) return false;
    mDrawingToTexture = mPlatform->BeginRenderToTexture(target, kind);
    // Setting both flags makes IsDrawing true, so TTexture::Blit refuses to copy in the meantime.
    mDrawing = mDrawingToTexture;
    return mDrawingToTexture;
}

void TRenderer::EndRenderToTexture() {
    if (mPlatform) mPlatform->EndRenderToTexture();
    mDrawingToTexture = false;
    mDrawing = false;
}

void TRenderer::FillRect(const TRect& rect, const float colour[4], const std::shared_ptr<TDeviceTexture>& target) {
    if (!mPlatform) return;
    TRect r = rect;
    if (!target) {
        int32_t vl, vt, vr, vb;
        GetViewport(vl, vt, vr, vb);
        // With a viewport of (100, 50, 400, 300), the rectangle (10, 0, 500, 40) moves to (110,
        // 50, 600, 90) and is cut to (110, 50, 400, 90). With a target the rectangle is passed on
        // as given.
        r = TRect::Intersect(TRect(rect.left + vl, rect.top + vt, rect.right + vl, rect.bottom + vt),
                             TRect(vl, vt, vr, vb));
    }
    mPlatform->FillRect(r, colour, target);
}

void TRenderer::PushClipRect(const TRect& rect) {
    mClipStack.push_back(rect);
    if (mPlatform) mPlatform->SetClipRect(rect);
}

void TRenderer::PopClipRect() {
    // Popping restores the entry below, so at least two are needed; the last one stays in force.
    if (mClipStack.size() < 2) return;
    mClipStack.pop_back();
    if (mPlatform) mPlatform->SetClipRect(mClipStack.back());
}

TRect TRenderer::GetClipRect() const { return mClipStack.empty() ? TRect() : mClipStack.back(); }
