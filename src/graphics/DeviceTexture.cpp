#include "graphics/DeviceTexture.h"

#include "core/Log.h"
#include "graphics/TPlatform.h"

using namespace os::display;

TSurfaceTexture::TSurfaceTexture(std::shared_ptr<TSurface> surface, int32_t width, int32_t height)
    : mSurface(std::move(surface)) {
    TSurfaceDesc desc;
    if (mSurface && !Failed(mSurface->GetSurfaceDesc(desc))) {
        mWidth = width < 0 ? desc.mWidth : width;
        mHeight = height < 0 ? desc.mHeight : height;
    }
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Create(int32_t width, int32_t height) {
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform || !platform->GetDirectDraw() || !platform->GetDevice() || width <= 0 || height <= 0) return nullptr;
    int32_t w = width, h = height;
    TPixelFormat format = FormatA8R8G8B8();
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
    if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return nullptr;
    std::shared_ptr<TSurfaceTexture> texture = Create(width, height);
    if (!texture) return nullptr;
    texture->mPixels.assign(argb.begin(), argb.begin() + static_cast<ptrdiff_t>(width) * height);
    LoadTextureFromMemory(*texture->mSurface, texture->mPixels.data(), width * 4, {0, 0, width, height});
    return texture;
}

void TSurfaceTexture::RestoreSurface() {
    if (mPixels.empty()) return;
    std::shared_ptr<TSurfaceTexture> fresh = Create(mWidth, mHeight);
    if (!fresh) return;
    mSurface = fresh->mSurface;
    LoadTextureFromMemory(*mSurface, mPixels.data(), mWidth * 4, {0, 0, mWidth, mHeight});
}
