/*
 * Links the text rasteriser to the renderer: lines are drawn as vertices, textures are locked for
 * direct pixel access, and a probe texture is rendered and then read back. Both kinds of texture
 * go through one locking function that accepts a single pixel layout. A held lock is remembered by
 * its surface, so the unlock reaches the same surface. The renderer is looked up anew in each call
 * that draws, and its absence is tolerated.
 */
#include "assembly/TextRendering.h"

#include <algorithm>

#include "core/Log.h"
#include "graphics/DisplayHost.h"
#include "graphics/TRenderer.h"
#include "graphics/TVertexSet.h"

using namespace os::display;

namespace {

constexpr int32_t kLineList = 2;

// The strip of the screen the renderer clears after text went into a target.
const TRect kTargetDoneStrip(0, 0, 800, 4);

// The alpha mask is not compared, so a 32-bit format without alpha passes too.
bool IsBgra32(const TPixelFormat& format) {
    return format.mBitCount == 32 && format.mRedMask == 0x00FF0000u && format.mGreenMask == 0x0000FF00u &&
           format.mBlueMask == 0x000000FFu;
}

}  // namespace

bool LockTexturePixels(TSurface& surface, int width, int height, uint32_t flags, TMiniVecPixels* pixels) {
    TSurfaceDesc desc;
    const TResult r = surface.Lock(nullptr, desc, flags);
    if (Failed(r)) {
        LogPrintf("Could not lock a texture for text: %x", static_cast<unsigned>(r));
        return false;
    }
    // A row must hold at least four bytes per pixel: a width of 256 needs a pitch of 1024 or more.
    // A negative pitch is turned down as well.
    if (!IsBgra32(desc.mPixelFormat) || desc.mSurface == nullptr || desc.mPitch < desc.mWidth * 4) {
        LogPrintf("Text cannot be drawn into a %u-bit texture", static_cast<unsigned>(desc.mPixelFormat.mBitCount));
        // The lock itself succeeded, so it has to be undone before reporting failure.
        surface.Unlock(nullptr);
        return false;
    }
    pixels->pixels = static_cast<uint8_t*>(desc.mSurface);
    // The size handed out never exceeds the surface: asking for 300 columns of a 256 wide surface
    // gives 256.
    pixels->width = std::clamp(width, 0, desc.mWidth);
    pixels->height = std::clamp(height, 0, desc.mHeight);
    pixels->pitch = desc.mPitch;
    return true;
}

void TRendererLineSink::UnbindTexture() {
    if (TRenderer* renderer = TRenderer::Peek()) renderer->SetTexture(nullptr);
}

void TRendererLineSink::DrawLineList(const TMiniVecVertex* vertices, int count) {
    TRenderer* renderer = TRenderer::Peek();
    if (!renderer || count <= 0) return;
    renderer->DrawVertices(kLineList, TVertexSet::FromScreenVertices(vertices, count));
}

void TRendererLineSink::TargetOutputDone() {
    if (TRenderer* renderer = TRenderer::Peek()) {
        const float transparent[4] = {0, 0, 0, 0};
        renderer->FillRect(kTargetDoneStrip, transparent);
    }
    // The redraw is requested even when no renderer exists, since it depends only on the host.
    if (TDisplayHost* host = GetDisplayHost()) host->InvalidateWindows();
}

bool TTextureTarget::Lock(TMiniVecPixels* pixels) {
    // A second lock is refused while one is held, so mLocked stands for exactly one lock to
    // release.
    if (mLocked || !mTexture) return false;
    std::shared_ptr<TSurface> surface = mTexture->GetSurface();
    if (!surface) return false;
    if (!LockTexturePixels(*surface, mTexture->GetWidth(), mTexture->GetHeight(), kLockWait, pixels)) return false;
    // Stored only after success, so Unlock and the destructor do nothing after a failed lock.
    mLocked = std::move(surface);
    return true;
}

void TTextureTarget::Unlock() {
    if (!mLocked) return;
    mLocked->Unlock(nullptr);
    mLocked.reset();
}

// Each failure undoes the steps before it, so after false no texture is kept and rendering into it
// has ended.
bool TRendererProbe::BeginProbe() {
    TRenderer* renderer = TRenderer::Peek();
    if (!renderer) return false;
    mTexture = TSurfaceTexture::Create(kWidth, kHeight);
    if (!mTexture) return false;
    if (!renderer->BeginRenderToTexture(mTexture, 0)) {
        mTexture.reset();
        return false;
    }
    if (!renderer->Begin2d()) {
        renderer->EndRenderToTexture();
        mTexture.reset();
        return false;
    }
    // Filled once in 2D mode: a fill while rendering into a texture is drawn as a quad, and
    // only 2D mode gives quads the screen projection.
    const float black[4] = {0, 0, 0, 1};
    renderer->FillRect(TRect(0, 0, 800, 4), black);
    return true;
}

void TRendererProbe::EndProbe() {
    TRenderer* renderer = TRenderer::Peek();
    if (!renderer) return;
    // Closed in the reverse order of BeginProbe: 2D mode first, then the texture target.
    if (renderer->IsIn2d()) renderer->End2d();
    renderer->EndRenderToTexture();
}

bool TRendererProbe::LockProbe(TMiniVecPixels* pixels) {
    // Without a successful BeginProbe there is no texture, so the lock fails here instead of
    // reading a null pointer.
    std::shared_ptr<TSurface> surface = mTexture ? mTexture->GetSurface() : nullptr;
    if (mLocked || !surface) return false;
    if (!LockTexturePixels(*surface, kWidth, kHeight, kLockWait | kLockReadOnly, pixels)) return false;
    mLocked = std::move(surface);
    return true;
}

void TRendererProbe::UnlockProbe() {
    if (mLocked) mLocked->Unlock(nullptr);
    // The surface is let go before the texture, so no reference held here keeps its memory alive.
    mLocked.reset();
    // The probe is read once: its video memory goes back now.
    mTexture.reset();
}

TVec2 TRendererTextEnvironment::GetViewportOrigin() {
    TRenderer* renderer = TRenderer::Peek();
    if (!renderer) return TVec2();
    int32_t left, top, right, bottom;
    renderer->GetViewport(left, top, right, bottom);
    return TVec2(static_cast<float>(left), static_cast<float>(top));
}

float TRendererTextEnvironment::GetWindowScale() {
    float scale = 1;
    TDisplayHost* host = GetDisplayHost();
    // When the host reports no scale, the answer is a plain 1 whatever it may have left in the
    // variable.
    if (!host || !host->GetMouseScale(scale)) return 1;
    return scale;
}
