// One full 800x600 game frame drawn through the renderer facade: an opaque background and 200
// alpha-blended, bilinear-filtered, scaled and rotated 64x64 sprites, built as textured quads
// the way the engine's textures draw them. bench_display_frame times the same scene on the raw
// device; the difference is the facade's cost. BM_RendererFramePresented adds the present
// (the copy onto the window's surface).

#include "BenchDisplayHost.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"
#include "os/display/Display.h"

#include <benchmark/benchmark.h>

#include "BenchScene.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace os::display;

using namespace benchscene;

using TBenchHost = bench::TBenchHost;

struct TSprite {
    float x, y, scale, angle;
    float alpha;
    TVec4 tint;
};

std::vector<TSprite> MakeSprites() {
    std::vector<TSprite> s;
    uint32_t seed = 2024;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / float(1 << 24);
    };
    for (int i = 0; i < kSprites; ++i) {
        TSprite p;
        p.x = next() * kWidth;
        p.y = next() * kHeight;
        p.scale = 0.6f + next() * 0.9f;
        p.angle = next() * 6.2831853f;
        p.alpha = (128 + next() * 127) / 255.0f;
        p.tint = TVec4((160 + next() * 95) / 255, (160 + next() * 95) / 255, (160 + next() * 95) / 255, 1);
        s.push_back(p);
    }
    return s;
}

class TRendererFrame {
public:
    TRendererFrame() : mSprites(MakeSprites()) {
        SetDisplayHost(&mHost);
        mRenderer = TRenderer::GetInstance();
        TPlatform::GetInstance()->SetDisplay(kWidth, kHeight, false, true, true, false);
        TPlatform::GetInstance()->DetectTexelOffset();
        mBackground = TSurfaceTexture::FromPixels(BackgroundPixels(), kWidth, kHeight);
        mSprite = TSurfaceTexture::FromPixels(SpritePixels(), kSpriteSide, kSpriteSide);
        mRenderer->PushClipRect(TRect(0, 0, kWidth, kHeight));
    }
    ~TRendererFrame() {
        mBackground.reset();
        mSprite.reset();
        TRenderer::Destroy();
        SetDisplayHost(nullptr);
    }

    bool Ready() const { return mBackground && mSprite && TPlatform::GetInstance()->IsDeviceReady(); }

    void Draw(bool present) {
        if (!mRenderer->BeginDraw(present)) return;
        TBegin2dScope scope;
        mRenderer->SetFilterMode(1);
        mRenderer->SetBlendMode(1);
        mRenderer->SetTexture(mBackground);
        Quad(kWidth / 2.0f, kHeight / 2.0f, kWidth / 2.0f, kHeight / 2.0f, 0, 1, TVec4(1, 1, 1, 1),
             TVec2(kWidth / 1024.0f, kHeight / 1024.0f));
        mRenderer->SetBlendMode(0);
        mRenderer->SetTexture(mSprite);
        for (const TSprite& s : mSprites) {
            const float h = kSpriteSide / 2.0f * s.scale;
            Quad(s.x, s.y, h, h, s.angle, s.alpha, s.tint, TVec2(1, 1));
        }
        scope.End();
        mRenderer->EndDraw(present);
    }

private:
    void Quad(float cx, float cy, float hw, float hh, float angle, float alpha, const TVec4& tint, const TVec2& uvMax) {
        TLitVertex quad[4];
        TVec2 corners[4] = {TVec2(-hw, -hh), TVec2(hw, -hh), TVec2(hw, hh), TVec2(-hw, hh)};
        const TVec2 uv[2] = {TVec2(0, 0), uvMax};
        TMat3 m;
        if (angle != 0) m.Rotate(angle);
        m.m[2][0] = cx;
        m.m[2][1] = cy;
        BuildTexturedQuad(TVec2(), quad, corners, uv, m, alpha, tint);
        mRenderer->DrawVertices(6, TVertexSet::FromLitVertices(quad, 4));
    }

    TBenchHost mHost{kWidth, kHeight};
    std::vector<TSprite> mSprites;
    TRenderer* mRenderer = nullptr;
    std::shared_ptr<TSurfaceTexture> mBackground, mSprite;
};

void BM_RendererFrame(benchmark::State& state) {
    TRendererFrame frame;
    if (!frame.Ready()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) frame.Draw(false);
}
BENCHMARK(BM_RendererFrame)->Unit(benchmark::kMillisecond);

void BM_RendererFramePresented(benchmark::State& state) {
    TRendererFrame frame;
    if (!frame.Ready()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) frame.Draw(true);
}
BENCHMARK(BM_RendererFramePresented)->Unit(benchmark::kMillisecond);

}  // namespace
