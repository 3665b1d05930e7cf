// The drawing half of the display layer: 2D mode, blend, filter and cull modes, texture
// binding, vertex formats and the pixel-exact 2D projection, viewports and the clip rectangle.

#include "core/Log.h"
#include "graphics/DisplayHost.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"

#include <algorithm>

using namespace os::display;

// Turns the engine's small mode numbers into device states and draws vertex sets with them.
// Begin2d puts the device into a known 2D state; callers then bind textures and draw, and End2d
// unbinds. Viewport and clip changes mark the projection dirty, and the next 2D draw of vertices
// that need transforming builds a pixel-exact one from mViewport, mClipRect and mTargetRect.
// Viewports reach the device through ApplyViewport, which clamps and scales them. The state
// setters do nothing without a device.
bool TPlatform::Begin2d() {
    if (mDevice) {
        TDevice& d = *mDevice;
        d.SetRenderState(TRenderState::kSpecularEnable, 0);
        d.SetRenderState(TRenderState::kClipping, 0);
        d.SetTextureStageState(0, TTextureStageState::kAddressU, kAddressClamp);
        d.SetTextureStageState(0, TTextureStageState::kAddressV, kAddressClamp);
    }
    SetBlendMode(0);
    SetFilterMode(1);
    SetZEnable(false);
    SetZWrite(false);
    // Nothing is culled, so a mirrored picture, whose corners run the other way round, still
    // draws.
    SetCullMode(0);
    SetWorldTransform(TMatrix4::Identity());
    SetViewTransform(TMatrix4::Identity());
    mProjectionDirty = true;
    return true;
}

// Blend, filter, depth and cull modes stay as 2D drawing left them, so 3D code has to set its own.
// The texture is unbound through the renderer if there is one, directly otherwise.
void TPlatform::End2d() {
    if (TRenderer* renderer = TRenderer::Peek())
        renderer->SetTexture(nullptr);
    else
        SetTexture(nullptr);
    SetWorldTransform(TMatrix4::Identity());
    SetViewTransform(TMatrix4::Identity());
}

void TPlatform::SetBlendMode(int32_t mode) {
    if (!mDevice) return;
    TDevice& d = *mDevice;
    const bool alphaMask = mRenderTargetTexture && mRenderTargetKind == 4;
    auto blend = [&d](uint32_t source, uint32_t dest) {
        d.SetRenderState(TRenderState::kSourceBlend, source);
        d.SetRenderState(TRenderState::kDestBlend, dest);
        d.SetRenderState(TRenderState::kAlphaBlendEnable, 1);
    };
    switch (mode) {
        case 0:
            // In a mask, mode 0 adds up and mode 3 overwrites, because the source alpha below is
            // fixed at 1: drawing 0.5 twice gives 1.0 in mode 0 and 0.5 in mode 3.
            if (alphaMask)
                blend(kBlendSourceAlpha, kBlendOne);
            else
                blend(kBlendSourceAlpha, kBlendInvSourceAlpha);
            break;
        case 1: d.SetRenderState(TRenderState::kAlphaBlendEnable, 0); break;
        case 2: blend(kBlendSourceAlpha, kBlendOne); break;
        case 3:
            if (alphaMask)
                blend(kBlendSourceAlpha, kBlendInvSourceAlpha);
            else
                blend(kBlendZero, kBlendInvSourceColor);
            break;
        default: break;
    }
    // All ones, so that the stages below which take alpha from the factor get full opacity.
    d.SetRenderState(TRenderState::kTextureFactor, 0xFFFFFFFFu);
    if (alphaMask) {
        // The mask is the drawn intensity: the texture's alpha in every colour channel.
        d.SetTextureStageState(0, TTextureStageState::kColorArg1, kTaTexture | kTaAlphaReplicate);
        d.SetTextureStageState(0, TTextureStageState::kColorOp, kTopSelectArg1);
        d.SetTextureStageState(0, TTextureStageState::kAlphaArg1, kTaTextureFactor);
        d.SetTextureStageState(0, TTextureStageState::kAlphaOp, kTopSelectArg1);
        return;
    }
    // Set again for ordinary targets, since an earlier mask may have left the alpha-replicating
    // stage behind.
    d.SetTextureStageState(0, TTextureStageState::kColorArg1, kTaTexture);
    d.SetTextureStageState(0, TTextureStageState::kColorOp, kTopModulate);
    // Opaque drawing takes its alpha from the factor; with the texture's own, the alpha test would
    // still drop the texels of alpha 0.
    if (mode == 1) {
        d.SetTextureStageState(0, TTextureStageState::kAlphaArg1, kTaTextureFactor);
        d.SetTextureStageState(0, TTextureStageState::kAlphaOp, kTopSelectArg1);
    } else {
        d.SetTextureStageState(0, TTextureStageState::kAlphaArg1, kTaTexture);
        d.SetTextureStageState(0, TTextureStageState::kAlphaOp, kTopModulate);
    }
}

// Modes other than 0 and 1 are ignored and the filter stays, unlike the cull and shade modes,
// where an unknown number picks a default.
void TPlatform::SetFilterMode(int32_t mode) {
    if (!mDevice || (mode != 0 && mode != 1)) return;
    const uint32_t filter = mode == 0 ? kFilterPoint : kFilterLinear;
    mDevice->SetTextureStageState(0, TTextureStageState::kMinFilter, filter);
    mDevice->SetTextureStageState(0, TTextureStageState::kMagFilter, filter);
    mDevice->SetTextureStageState(0, TTextureStageState::kMipFilter, filter);
}

// 2 and 3 cull one winding each; any other number turns culling off.
void TPlatform::SetCullMode(int32_t mode) {
    if (!mDevice) return;
    mDevice->SetRenderState(TRenderState::kCullMode,
                            mode == 2 ? kCullClockwise : (mode == 3 ? kCullCounterClockwise : kCullNone));
}

void TPlatform::SetShadeMode(int32_t mode) {
    if (mDevice) mDevice->SetRenderState(TRenderState::kShadeMode, mode == 2 ? kShadeGouraud : kShadeFlat);
}

void TPlatform::SetAmbient(uint32_t argb) {
    if (mDevice) mDevice->SetRenderState(TRenderState::kAmbient, argb);
}

void TPlatform::SetMaterial(const TMaterial& material) {
    if (mDevice) mDevice->SetMaterial(material);
}

void TPlatform::SetZEnable(bool enable) {
    if (mDevice) mDevice->SetRenderState(TRenderState::kZEnable, enable ? 1 : 0);
}

void TPlatform::SetZWrite(bool enable) {
    if (mDevice) mDevice->SetRenderState(TRenderState::kZWriteEnable, enable ? 1 : 0);
}

// 1 wraps and 2 mirrors; any other number clamps. The two directions are independent.
void TPlatform::SetTextureAddress(int32_t u, int32_t v) {
    if (!mDevice) return;
    auto mode = [](int32_t m) { return m == 1 ? kAddressWrap : (m == 2 ? kAddressMirror : kAddressClamp); };
    mDevice->SetTextureStageState(0, TTextureStageState::kAddressU, mode(u));
    mDevice->SetTextureStageState(0, TTextureStageState::kAddressV, mode(v));
}

void TPlatform::SetWorldTransform(const TMatrix4& matrix) {
    if (mDevice) mDevice->SetTransform(TTransformState::kWorld, matrix);
}

void TPlatform::SetViewTransform(const TMatrix4& matrix) {
    if (mDevice) mDevice->SetTransform(TTransformState::kView, matrix);
}

// The matrix is remembered even without a device, and setting one by hand marks the projection
// dirty, so 2D drawing replaces it with its own.
void TPlatform::SetProjection(const TMatrix4& matrix) {
    mProjection = matrix;
    mProjectionDirty = true;
    if (mDevice) ReportIfOutOfVideoMemory(mDevice->SetTransform(TTransformState::kProjection, matrix));
}

// Null unbinds, and a texture whose surface has been released binds nothing either.
void TPlatform::SetTexture(const std::shared_ptr<TDeviceTexture>& texture) {
    if (!IsDeviceReady()) return;
    mDevice->SetTexture(0, texture ? texture->GetSurface() : nullptr);
}

TMatrix4 TPlatform::Build2dProjection() const {
    const TRect& v = mViewport;
    const TRect& c = mClipRect;
    // Distance from the viewport's corner to the clipped part, so vertices count from the
    // viewport's corner whatever is clipped: with the viewport at 100 and the clip at 130, dx is
    // 30 and a vertex at x = 30 lies on the visible left edge.
    const float dx = static_cast<float>(std::max(0, c.left - v.left));
    const float dy = static_cast<float>(std::max(0, c.top - v.top));
    const TRect q = TRect::Intersect(TRect::Intersect(v, mTargetRect), c);
    const float w = static_cast<float>(q.right - q.left), h = static_cast<float>(q.bottom - q.top);
    const float o = mTexelOffset;
    // Bottom is passed as the larger y, which makes y grow downwards as in window pixels. The
    // texel offset shifts both axes equally and leaves the size alone.
    TMatrix4 m = MatrixOrthoOffCenterLH(dx - o, dx + w - o, dy + h - o, dy - o, mNearPlane, mFarPlane);
    // z passes through unchanged: 2D layers keep the z their vertices carry.
    m.m[2][2] = 1.0f;
    m.m[2][3] = 0.0f;
    m.m[3][2] = 0.0f;
    m.m[3][3] = 1.0f;
    return m;
}

// Callers check mDevice first. Kind 0 and numbers outside 1 to 3 are model vertices, lit by the
// device; kinds 1 to 3 bring their own colours, so lighting is off.
void TPlatform::SelectVertexFormat(int32_t kind, uint32_t& fvf) {
    const bool model = kind == 0 || kind > 3 || kind < 0;
    mDevice->SetRenderState(TRenderState::kLighting, model ? 1 : 0);
    // Screen vertices are already in pixels and skip the transforms, so the projection needs no
    // attention.
    if (kind == 3) {
        fvf = kFvfScreenVertex;
        return;
    }
    fvf = model ? kFvfModelVertex : kFvfLitVertex;
    TRenderer* renderer = TRenderer::Peek();
    // Outside 2D mode a dirty projection is left alone, otherwise a 3D scene would lose its
    // perspective.
    if (mProjectionDirty && renderer && renderer->IsIn2d()) {
        mProjectionDirty = false;
        SetProjection(Build2dProjection());
    }
}

void TPlatform::DrawVertices(int32_t primitive, const TVertexSet& set) {
    // 1 to 6 are Direct3D's primitive types, from point list to triangle fan; anything else must
    // not reach the cast.
    if (!mDevice || primitive < 1 || primitive > 6) return;
    uint32_t fvf;
    SelectVertexFormat(set.GetKind(), fvf);
    const TResult r = mDevice->DrawPrimitive(static_cast<TPrimitiveType>(primitive), fvf, set.GetVertices(),
                                             static_cast<uint32_t>(set.GetCount()), 0);
    if (r == kDisplayErrOutOfVideoMemory) {
        LogPrintf("DrawVertices out of video memory");
        OutOfVideoMemory();
    }
}

// Unlike DrawVertices it tells the caller what went wrong: no device, a bad argument, or the
// device's own result.
TResult TPlatform::DrawIndexedVertices(int32_t primitive, const TVertexSet& set, const uint16_t* indices,
                                       int32_t indexCount) {
    if (!mDevice) return kDisplayErrGeneric;
    if (primitive < 1 || primitive > 6 || indexCount < 0) return kDisplayErrInvalidParams;
    uint32_t fvf;
    SelectVertexFormat(set.GetKind(), fvf);
    const TResult r = mDevice->DrawIndexedPrimitive(static_cast<TPrimitiveType>(primitive), fvf, set.GetVertices(),
                                                    static_cast<uint32_t>(set.GetCount()), indices,
                                                    static_cast<uint32_t>(indexCount), 0);
    ReportIfOutOfVideoMemory(r);
    return r;
}

// Cuts the rectangle to the target, scales it for an embedded window and hands it to the device.
// On an 800x600 target, -10,0,900,700 becomes 0,0,800,600, and an inverted rectangle becomes an
// empty one.
TResult TPlatform::ApplyViewport(const TRect& rect) {
    if (!mDevice) return kDisplayErrGeneric;
    const int32_t tw = mTargetRect.right - mTargetRect.left, th = mTargetRect.bottom - mTargetRect.top;
    int32_t left = std::max(0, rect.left), top = std::max(0, rect.top);
    int32_t right = std::max(left, rect.right), bottom = std::max(top, rect.bottom);
    // Keeps the corner on the target: a rectangle from 900 to 1000 on an 800-wide target shrinks
    // to the last column, 799 to 800. A target of no width gives -1, which is refused further
    // down.
    left = std::min(left, tw - 1);
    top = std::min(top, th - 1);
    right = std::min(right, tw);
    bottom = std::min(bottom, th);
    int64_t x = left, y = top, w = static_cast<int64_t>(right) - left, h = static_cast<int64_t>(bottom) - top;
    float scale = 1.0f;
    if (mHost.GetMouseScale(scale)) {
        auto round = [scale](int64_t value) { return static_cast<int64_t>(value * scale + 0.5f); };
        x = round(x);
        y = round(y);
        w = round(w);
        h = round(h);
        if (scale != 0.0f) {
            const int64_t maxW = static_cast<int64_t>(tw * scale + 0.5f);
            const int64_t maxH = static_cast<int64_t>(th * scale + 0.5f);
            // Position and size are rounded apart and can overshoot by a pixel: at scale 1.5 on
            // 800, x = 401 gives 602 and w = 399 gives 599, together 1201, so w is cut to 598.
            if (x + w > maxW) w = maxW - x;
            if (y + h > maxH) h = maxH - y;
        }
    }
    if (x < 0 || y < 0 || w < 0 || h < 0) return kDisplayErrInvalidParams;
    TViewport viewport;
    viewport.mX = static_cast<uint32_t>(x);
    viewport.mY = static_cast<uint32_t>(y);
    viewport.mWidth = static_cast<uint32_t>(w);
    viewport.mHeight = static_cast<uint32_t>(h);
    const TResult r = mDevice->SetViewport(viewport);
    ReportIfOutOfVideoMemory(r);
    return r;
}

// Gives the viewport as it was asked for, before clipping, clamping and scaling.
void TPlatform::GetViewport(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const {
    left = mViewport.left;
    top = mViewport.top;
    right = mViewport.right;
    bottom = mViewport.bottom;
}

void TPlatform::SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!mDevice) return;
    mProjectionDirty = true;
    const TRect previous = mViewport;
    mViewport = TRect(left, top, right, bottom);
    if (Failed(ApplyViewport(TRect::Intersect(mViewport, mClipRect)))) {
        LogPrintf("Bad viewport: %d, %d, %d, %d", left, top, right, bottom);
        // A refused viewport must not stay recorded, or the 2D projection would be built for a
        // rectangle the device does not use.
        mViewport = previous;
    }
}

// The old viewport is saved even if the new one is refused, so each push still needs its pop.
void TPlatform::PushViewport(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    mViewportStack.push_front(mViewport);
    SetViewport(left, top, right, bottom);
}

void TPlatform::PopViewport() {
    // Popping more than was pushed is a caller's fault; the viewport then stays.
    if (mViewportStack.empty()) return;
    mViewport = mViewportStack.front();
    mViewportStack.pop_front();
    ApplyViewport(mViewport);
    mProjectionDirty = true;
}

// The rectangle is kept even when false is returned, and later SetViewport calls are cut by it.
// Without a device the result is false as well.
bool TPlatform::SetClipRect(const TRect& rect) {
    mClipRect = rect;
    mProjectionDirty = true;
    return !Failed(ApplyViewport(TRect::Intersect(mViewport, mClipRect)));
}
