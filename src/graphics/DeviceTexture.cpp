/*
 * Wraps a display surface as a texture and can fill it again from a kept copy of its pixels. The
 * creation functions all end in the Create that takes a format. FromPixels stores the ARGB source
 * in mPixels, and RestoreSurface later builds a new surface from it. Cursor textures go through
 * RestoreSurface from the start, because their pixels must first be fitted to the back buffer's
 * colours and its white key.
 */
#include "graphics/DeviceTexture.h"

#include "core/Log.h"
#include "graphics/TPlatform.h"
#include "os/display/PixelFormat.h"

using namespace os::display;

TSurfaceTexture::TSurfaceTexture(std::shared_ptr<TSurface> surface, int32_t width, int32_t height)
    : mSurface(std::move(surface)) {
    TSurfaceDesc desc;
    if (mSurface && !Failed(mSurface->GetSurfaceDesc(desc))) {
        // A negative size means the surface's own. Create passes the requested size, which the
        // texture then reports whatever the surface measures.
        mWidth = width < 0 ? desc.mWidth : width;
        mHeight = height < 0 ? desc.mHeight : height;
    }
}

namespace {

TPixelFormat CursorFormat() {
    // The colour key is white in the back buffer's colours (TDXContext::mColourKey), so the
    // cursor picture takes those colours, with no alpha that would take part in the match.
    TPixelFormat format = FormatX8R8G8B8();
    const TPlatform* platform = TPlatform::GetInstance();
    // Without a platform or a back buffer, the X8R8G8B8 format set above stays in use.
    if (platform && platform->GetBackBuffer()) platform->GetBackBuffer()->GetPixelFormat(format);
    format.mFlags &= ~kPfAlphaPixels;
    format.mAlphaMask = 0;
    return format;
}

// Pixels less than half opaque become white, the key. The picture's own white, which would
// vanish with them, is drawn one step of blue darker in the surface's colours.
std::vector<uint32_t> KeyedPixels(const uint32_t* argb, size_t count, const TPixelFormat& format) {
    const TFormatCodec codec = TFormatCodec::For(format);
    const uint32_t white = codec.Encode(0xFFFFFFFFu);
    // Isolates the lowest set bit of the mask: 0x1F gives 1, 0xF8 gives 8. White has all the blue
    // bits set, so subtracting this step cannot borrow from another channel.
    const uint32_t blueStep = codec.mMask[0] & (~codec.mMask[0] + 1);
    // Turned back into ARGB because the upload expects ARGB pixels, like the rest of this list.
    const uint32_t nearWhite = codec.Decode(white - blueStep);
    std::vector<uint32_t> keyed(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t opaque = argb[i] | 0xFF000000u;
        // Alpha 127 becomes the key and 128 stays visible. Visible pixels are compared in encoded
        // form, since a format with fewer bits can turn several near-white colours into the key.
        if ((argb[i] >> 24) < 128)
            keyed[i] = 0xFFFFFFFFu;
        else
            keyed[i] = codec.Encode(opaque) == white ? nearWhite : opaque;
    }
    return keyed;
}

}  // namespace

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Create(int32_t width, int32_t height) {
    return Create(width, height, FormatA8R8G8B8());
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Create(int32_t width, int32_t height, TPixelFormat format) {
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform || !platform->GetDirectDraw() || !platform->GetDevice() || width <= 0 || height <= 0) return nullptr;
    // Working copies for CreateTexture, so width and height still hold the requested size for the
    // log and the new texture.
    int32_t w = width, h = height;
    std::shared_ptr<TSurface> surface;
    const TResult r = CreateTexture(*platform->GetDirectDraw(), *platform->GetDevice(), w, h, format, surface);
    if (Failed(r)) {
        ReportIfOutOfVideoMemory(r);
        LogPrintf("Could not create a %dx%d texture: %x", width, height, static_cast<unsigned>(r));
        return nullptr;
    }
    return std::make_shared<TSurfaceTexture>(surface, width, height);
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::FromPixels(const std::vector<uint32_t>& argb, int32_t width,
                                                             int32_t height) {
    return FromPixels(argb, width, height, false);
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::CursorFromPixels(const std::vector<uint32_t>& argb, int32_t width,
                                                                   int32_t height) {
    return FromPixels(argb, width, height, true);
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::FromPixels(const std::vector<uint32_t>& argb, int32_t width,
                                                             int32_t height, bool keyed) {
    // Multiplied as size_t so large sizes do not overflow an int. A 4x4 picture needs 16 pixels;
    // further ones are ignored.
    if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return nullptr;
    std::shared_ptr<TSurfaceTexture> texture = Create(width, height);
    if (!texture) return nullptr;
    // Must come before RestoreSurface, which does nothing while mPixels is empty.
    texture->mPixels.assign(argb.begin(), argb.begin() + static_cast<ptrdiff_t>(width) * height);
    texture->mKeyed = keyed;
    if (keyed)
        texture->RestoreSurface();
    else
        LoadTextureFromMemory(*texture->mSurface, texture->mPixels.data(), width * 4, {0, 0, width, height});
    return texture;
}

void TSurfaceTexture::RestoreSurface() {
    // A texture made by Create alone has no kept pixels, so its surface is left as it is.
    if (mPixels.empty()) return;
    // A cursor picture follows the back buffer, whose format a new display may have changed.
    const TPixelFormat format = mKeyed ? CursorFormat() : FormatA8R8G8B8();
    std::shared_ptr<TSurfaceTexture> fresh = Create(mWidth, mHeight, format);
    if (!fresh) return;
    // Takes over just the surface of the temporary texture, so pointers to this object stay valid.
    // Had the creation failed, the old surface would still be in place.
    mSurface = fresh->mSurface;
    TPixelFormat made;
    // The keying uses the format the new surface reports, not the one requested, because white and
    // its neighbour must be told apart in the colours actually stored.
    mSurface->GetPixelFormat(made);
    const std::vector<uint32_t> keyed =
        mKeyed ? KeyedPixels(mPixels.data(), mPixels.size(), made) : std::vector<uint32_t>();
    LoadTextureFromMemory(*mSurface, mKeyed ? keyed.data() : mPixels.data(), mWidth * 4, {0, 0, mWidth, mHeight});
}
