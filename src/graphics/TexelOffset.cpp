// Finding the texel offset that makes 2D drawing pixel exact: ten copies of a test texture
// with dark corner texels are drawn, each with one candidate offset, and the first whose
// corners land on the expected pixels wins.

#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"
#include "graphics/TTexture.h"

using namespace os::display;

namespace {

bool IsDark(uint32_t argb) { return (argb & 0x00FFFFFFu) == 0; }

}  // namespace

std::shared_ptr<TDeviceTexture> TPlatform::CreateRenderTargetTexture(int32_t width, int32_t height, bool alpha) {
    if (std::shared_ptr<TTexture> texture = TTexture::CreateRenderTarget(width, height, alpha)) return texture;
    // The display layer on its own, without the engine's textures: a plain 32-bit texture,
    // which the device draws into as well.
    return TSurfaceTexture::Create(width, height);
}

void TPlatform::DetectTexelOffset() {
    if (mTexelTestDone) return;
    mTexelTestDone = true;
    TRenderer* renderer = TRenderer::Peek();
    const std::shared_ptr<TSurfaceTexture> test = TSurfaceTexture::Create(16, 16);
    const std::shared_ptr<TDeviceTexture> target = CreateRenderTargetTexture(1024, 512, false);
    if (!renderer || !test || !target) return;
    const float white[4] = {1, 1, 1, 1};
    renderer->FillRect(TRect(0, 0, 16, 16), white, test);
    TSurfaceDesc desc;
    if (Failed(test->GetSurface()->Lock(nullptr, desc, kLockWait))) return;
    const TFormatCodec codec = TFormatCodec::For(desc.mPixelFormat);
    for (int32_t xy : {0, 15}) {
        uint8_t* p = static_cast<uint8_t*>(desc.mSurface) + xy * desc.mPitch + xy * codec.mBytes;
        codec.Store(p, codec.Encode(codec.Decode(codec.Load(p)) & 0xFF000000u));
    }
    test->GetSurface()->Unlock(nullptr);
    const float red[4] = {1, 0, 0, 1};
    renderer->FillRect(TRect(0, 0, 512, 512), red, target);

    if (renderer->BeginRenderToTexture(target, 0)) {
        renderer->Begin2d();
        renderer->SetFilterMode(0);
        renderer->SetTexture(test);
        for (int i = 0; i < 10; ++i) {
            mTexelOffset = 0.1f * i - 0.5f;
            TLitVertex quad[4];
            const float x = 16.0f * i;
            TVec2 corners[4] = {TVec2(x, 0), TVec2(x + 16, 0), TVec2(x + 16, 16), TVec2(x, 16)};
            const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
            BuildTexturedQuad(TVec2(), quad, corners, uv, TMat3(), 1.0f, TVec4(1, 1, 1, 1));
            renderer->DrawVertices(6, TVertexSet::FromLitVertices(quad, 4));
        }
        renderer->SetFilterMode(1);
        renderer->End2d();
        renderer->EndRenderToTexture();
    }
    mTexelOffset = -0.5f;
    if (Failed(target->GetSurface()->Lock(nullptr, desc, kLockWait | kLockReadOnly))) return;
    const TFormatCodec targetCodec = TFormatCodec::For(desc.mPixelFormat);
    auto pixel = [&](int32_t x, int32_t y) {
        return targetCodec.Decode(
            targetCodec.Load(static_cast<const uint8_t*>(desc.mSurface) + y * desc.mPitch + x * targetCodec.mBytes));
    };
    for (int i = 0; i < 10; ++i) {
        if (IsDark(pixel(16 * i, 0)) && IsDark(pixel(16 * i + 15, 15))) {
            mTexelOffset = 0.1f * i - 0.5f;
            break;
        }
    }
    target->GetSurface()->Unlock(nullptr);
}
