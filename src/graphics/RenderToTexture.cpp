// Render targets, drawing into a texture through the back buffer, and rectangle fills.

#include "core/Log.h"
#include "graphics/DisplayHost.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"

#include <algorithm>
#include <cmath>

using namespace os::display;

namespace {

TDisplayRect ToDisplayRect(const TRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// An inverted rectangle counts as empty too.
bool IsEmpty(const TRect& r) { return r.right <= r.left || r.bottom <= r.top; }

uint32_t FillChannel(uint32_t mask, float component) {
    if (!(component > 0.0f)) return 0;
    const double value = std::min(1.0, static_cast<double>(component)) * mask;
    return mask & static_cast<uint32_t>(value);
}

// Runs `visit(stored word&)`-style edits over every texel of a locked surface.
template <class Visit>
bool EditTexels(TSurface& surface, int32_t width, int32_t height, Visit visit) {
    TSurfaceDesc desc;
    if (Failed(surface.Lock(nullptr, desc, kLockWait))) return false;
    const TFormatCodec codec = TFormatCodec::For(desc.mPixelFormat);
    // The caller's size is only an upper limit: the walk never leaves the locked surface.
    width = std::min(width, desc.mWidth);
    height = std::min(height, desc.mHeight);
    for (int32_t y = 0; y < height; ++y) {
        // Rows are mPitch bytes apart, which may be more than width times the texel size.
        uint8_t* row = static_cast<uint8_t*>(desc.mSurface) + static_cast<ptrdiff_t>(y) * desc.mPitch;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = row + x * codec.mBytes;
            codec.Store(p, codec.Encode(visit(x, y, codec.Decode(codec.Load(p)))));
        }
    }
    surface.Unlock(nullptr);
    return true;
}

int32_t SurfaceWidth(TSurface& s) {
    TSurfaceDesc d;
    return Failed(s.GetSurfaceDesc(d)) ? 0 : d.mWidth;
}

int32_t SurfaceHeight(TSurface& s) {
    TSurfaceDesc d;
    return Failed(s.GetSurfaceDesc(d)) ? 0 : d.mHeight;
}

}  // namespace

bool TPlatform::SetRenderTarget(const std::shared_ptr<TSurface>& current, const std::shared_ptr<TSurface>& next) {
    if (current == next) return true;
    if (!mDevice || !next) return false;
    // Kept so that a failed switch can put the old target's rectangle back.
    const TRect saved = mTargetRect;
    TResult r = mDevice->SetRenderTarget(next, 0);
    if (!Failed(r)) {
        // The target rectangle is in unscaled units, rounded to nearest: a surface 1025 pixels
        // wide at scale 2 gives 512.5 + 0.5, so 513.
        const float s = EmbeddedScale();
        mTargetRect = TRect(0, 0, static_cast<int32_t>(SurfaceWidth(*next) / s + 0.5f),
                            static_cast<int32_t>(SurfaceHeight(*next) / s + 0.5f));
        mViewport = mTargetRect;
        r = ApplyViewport(mViewport);
        if (!Failed(r)) return true;
    }
    mTargetRect = saved;
    LogPrintf("Bad viewport in switching render target!");
    mViewport = mTargetRect;
    // Going back to the old target ends the failure here. The harsher handling below is reached
    // only when that fails as well, and it judges by r, the error of the original switch and not
    // of the way back.
    if (!Failed(mDevice->SetRenderTarget(current, 0)) && !Failed(ApplyViewport(mViewport))) return false;
    mTargetRect = saved;
    TPixelFormat format;
    next->GetPixelFormat(format);
    if (r == kDisplayErrOutOfVideoMemory) {
        ReportIfOutOfVideoMemory(r);
    } else if (r == kDisplayErrCurrentlyNotAvailable && format.mBitCount == 16) {
        LogPrintf("Failed to SetRenderTarget with bit depth 16");
        mContext->SetRenderTarget16Fails();
        MarkBroken();
    } else {
        // Logged once per run, since a failing switch may be tried again and again.
        static bool sLogged = false;
        if (!sLogged) {
            sLogged = true;
            LogPrintf("Failed to SetRenderTarget with alpha bit depth %d", static_cast<int>(format.mBitCount));
        }
    }
    return false;
}

bool TPlatform::BeginRenderToTexture(const std::shared_ptr<TDeviceTexture>& texture, int32_t kind) {
    // Nothing has been changed yet at this point, so a refusal needs no undoing and no
    // EndRenderToTexture.
    if (!mDevice || mBroken || !texture || !texture->GetSurface() || !mBackBuffer) return false;
    mRenderTargetKind = kind;
    mRenderTargetTexture = texture;
    const int32_t tw = texture->GetWidth(), th = texture->GetHeight();
    // Balanced by the PopViewport in EndRenderToTexture, or by the one below when drawing cannot
    // begin.
    PushViewport(0, 0, tw, th);
    mSavedTargetRect = TRect(0, 0, tw, th);
    mHost.InvalidateWindows();
    // The drawing goes through the back buffer, so only the part of the texture that fits the
    // target rectangle is prepared: a 1024 wide texture on an 800 wide target gets 800 columns.
    const int32_t w = std::min(tw, mTargetRect.right), h = std::min(th, mTargetRect.bottom);
    // Kinds 2 and 3 draw on top of the texture's present picture, so it is first copied to the
    // back buffer.
    if (kind == 2 || kind == 3) {
        const TDisplayRect area{0, 0, w, h};
        mBackBuffer->Blt(&area, texture->GetSurface().get(), &area, kBltWait, nullptr);
    } else if (kind == 4) {
        // The mask starts transparent black wherever the texture will be read back from.
        const TDisplayRect area{0, 0, w, h};
        TBltFx fx;
        mBackBuffer->Blt(&area, nullptr, nullptr, kBltColorFill | kBltWait, &fx);
    }
    if (BeginDraw(false)) return true;
    // Nothing will end this render to texture: undo what it set up.
    PopViewport();
    mRenderTargetTexture.reset();
    mSavedTargetRect = mTargetRect;
    return false;
}

void TPlatform::EndRenderToTexture() {
    // Drawing has to end before the back buffer is copied or locked below.
    EndDraw(false);
    PopViewport();
    // The local reference keeps the texture alive through the copy, while the member is already
    // cleared for every early return.
    const std::shared_ptr<TDeviceTexture> texture = std::move(mRenderTargetTexture);
    mRenderTargetTexture.reset();
    // Worked out before mSavedTargetRect is reset on the next statement, because until then it
    // holds the texture's size from BeginRenderToTexture.
    const TDisplayRect area{0, 0, std::min(mSavedTargetRect.right, mTargetRect.right),
                            std::min(mSavedTargetRect.bottom, mTargetRect.bottom)};
    mSavedTargetRect = mTargetRect;
    const std::shared_ptr<TSurface> surface = texture ? texture->GetSurface() : nullptr;
    if (!surface || !mBackBuffer || area.right <= 0 || area.bottom <= 0) return;
    const int32_t tw = texture->GetWidth(), th = texture->GetHeight();
    if (mRenderTargetKind != 4) {
        if (Failed(surface->Blt(&area, mBackBuffer.get(), &area, kBltWait, nullptr))) return;
        // Kind 1 keeps the alpha that came with the copy. The others are made opaque over the
        // whole texture, including any part beyond the copied area.
        if (mRenderTargetKind != 1)
            EditTexels(*surface, tw, th, [](int32_t, int32_t, uint32_t argb) { return argb | 0xFF000000u; });
        return;
    }
    // Kind 4 leaves the texture's colours alone and turns what was drawn into its alpha. The back
    // buffer stays locked for reading while the texture is edited, and is unlocked whether or not
    // that edit succeeded.
    TSurfaceDesc back;
    if (Failed(mBackBuffer->Lock(nullptr, back, kLockWait | kLockReadOnly))) return;
    const uint32_t bytes = back.mPixelFormat.mBitCount / 8;
    const uint32_t redMask = back.mPixelFormat.mRedMask;
    // Finds the highest bit of the red mask: 15 for 0xF800, 14 for 0x7C00.
    int32_t topBit = 31;
    while (topBit > 0 && !(redMask & (1u << topBit))) --topBit;
    const int32_t w = std::min(tw, back.mWidth), h = std::min(th, back.mHeight);
    // The drawn intensity: the red channel's top 8 bits in 16-bit surfaces, the lowest byte in
    // 32-bit ones (alpha-replicated drawing makes every channel the same there).
    auto intensity = [&](int32_t x, int32_t y) -> uint32_t {
        const uint8_t* p =
            static_cast<const uint8_t*>(back.mSurface) + static_cast<ptrdiff_t>(y) * back.mPitch + x * bytes;
        if (bytes == 4) return p[0];
        uint32_t pixel = bytes == 2 ? static_cast<uint32_t>(p[0] | (p[1] << 8))
                                    : static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
        pixel &= redMask;
        // Moves red's highest bit to bit 7. With mask 0xF800 the shift is 8, so full red reads as
        // 0xF8; a mask that ends below bit 7 is shifted up instead.
        return topBit >= 7 ? (pixel >> (topBit - 7)) & 0xFF : (pixel << (7 - topBit)) & 0xFF;
    };
    if (bytes >= 2 && bytes <= 4)
        EditTexels(*surface, w, h,
                   [&](int32_t x, int32_t y, uint32_t argb) { return (argb & 0x00FFFFFFu) | (intensity(x, y) << 24); });
    mBackBuffer->Unlock(nullptr);
}

// Fills in one of two ways. With a target texture, or while no drawing is in progress, the surface
// gets a colour-fill blit that overwrites its pixels; during drawing the rectangle goes through
// the renderer as an untextured quad.
void TPlatform::FillRect(const TRect& rect, const float colour[4], const std::shared_ptr<TDeviceTexture>& target) {
    TRenderer* renderer = TRenderer::Peek();
    const bool drawing = renderer && renderer->IsDrawing();
    if (target || !drawing) {
        const std::shared_ptr<TSurface> surface = target ? target->GetSurface() : mBackBuffer;
        if (!surface) return;
        TRect bounds;
        if (target) {
            bounds = TRect(0, 0, target->GetWidth(), target->GetHeight());
        } else {
            // Outside drawing, the back buffer is filled only within the renderer's clip
            // rectangle; without one nothing is filled.
            const bool hasClip = renderer && renderer->HasClipRect();
            if (!hasClip) return;
            bounds = TRect::Intersect(renderer->GetClipRect(), mTargetRect);
        }
        TRect r = TRect::Intersect(rect, bounds);
        if (IsEmpty(r)) return;
        float scale = 1.0f;
        // Only the back buffer is scaled; a target texture is addressed in its own texels. At
        // scale 1.5 the edges 11 and 20 become 16 and 30, and neighbouring rectangles still meet
        // because a shared edge is cut the same way for both.
        if (!target && mHost.GetMouseScale(scale)) {
            r = TRect(static_cast<int32_t>(r.left * scale), static_cast<int32_t>(r.top * scale),
                      static_cast<int32_t>(r.right * scale), static_cast<int32_t>(r.bottom * scale));
        }
        TPixelFormat format;
        surface->GetPixelFormat(format);
        TBltFx fx;
        // The channel masks do not overlap, so adding the parts simply combines their bits.
        fx.mFillColor = FillChannel(format.mRedMask, colour[0]) + FillChannel(format.mGreenMask, colour[1]) +
                        FillChannel(format.mBlueMask, colour[2]) + FillChannel(format.mAlphaMask, colour[3]);
        const TDisplayRect dest = ToDisplayRect(r);
        ReportIfOutOfVideoMemory(surface->Blt(&dest, nullptr, nullptr, kBltColorFill | kBltWait, &fx));
        return;
    }
    // Reached only while drawing, so renderer is not null from here on.
    TLitVertex vertices[4];
    TVec2 corners[4] = {TVec2(static_cast<float>(rect.left), static_cast<float>(rect.top)),
                        TVec2(static_cast<float>(rect.right), static_cast<float>(rect.top)),
                        TVec2(static_cast<float>(rect.right), static_cast<float>(rect.bottom)),
                        TVec2(static_cast<float>(rect.left), static_cast<float>(rect.bottom))};
    const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
    BuildTexturedQuad(TVec2(static_cast<float>(-mViewport.left), static_cast<float>(-mViewport.top)), vertices, corners,
                      uv, TMat3(), 1.0f, TVec4(colour[0], colour[1], colour[2], colour[3]));
    // Remembered because the quad is drawn without a texture, and bound again afterwards so that
    // the drawing in progress goes on with its own.
    const std::shared_ptr<TDeviceTexture> bound = renderer->GetTexture();
    SetTexture(nullptr);
    SetBlendMode(0);
    DrawVertices(6, TVertexSet::FromLitVertices(vertices, 4));
    SetTexture(bound);
}
