#pragma once
// The 200-sprite reference frame drawn through the renderer facade: an opaque background and
// 200 alpha-blended, bilinear-filtered, scaled and rotated 64x64 sprites, built as textured
// quads the way the engine's textures draw them. TBenchDisplay sets up the memory display
// and the renderer; the scene draws through whatever renderer stands, so another scene can
// be timed beside it on the same display.

#include "BenchDisplayHost.h"
#include "BenchScene.h"
#include "graphics/DeviceTexture.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"
#include "graphics/TVertexSet.h"
#include "os/display/Display.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace benchscene {

class TBenchDisplay {
public:
    TBenchDisplay() {
        SetDisplayHost(&mHost);
        // The renderer makes the platform it draws on.
        TRenderer::GetInstance();
        TPlatform::GetInstance()->SetDisplay(kWidth, kHeight, false, true, true, false);
        TPlatform::GetInstance()->DetectTexelOffset();
        TRenderer::GetInstance()->PushClipRect(TRect(0, 0, kWidth, kHeight));
    }
    ~TBenchDisplay() {
        TRenderer::Destroy();
        SetDisplayHost(nullptr);
    }
    TBenchDisplay(const TBenchDisplay&) = delete;
    TBenchDisplay& operator=(const TBenchDisplay&) = delete;
    bool Ready() const { return TPlatform::GetInstance()->IsDeviceReady(); }
    bool SaveLastFrame(const std::string& path) const { return mHost.SaveLastFrame(path); }

private:
    bench::TBenchHost mHost{kWidth, kHeight};
};

struct TSpriteSpec {
    float x, y, scale, angle;
    float alpha;
    TVec4 tint;
};

std::vector<TSpriteSpec> MakeSprites() {
    std::vector<TSpriteSpec> s;
    uint32_t seed = 2024;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / float(1 << 24);
    };
    for (int i = 0; i < kSprites; ++i) {
        TSpriteSpec p;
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

class TSpriteFrame {
public:
    // Draws through the renderer of a display that stands while the scene lives.
    TSpriteFrame() : mSprites(MakeSprites()) {
        mRenderer = TRenderer::GetInstance();
        mBackground = TSurfaceTexture::FromPixels(BackgroundPixels(), kWidth, kHeight);
        mSprite = TSurfaceTexture::FromPixels(SpritePixels(), kSpriteSide, kSpriteSide);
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
        for (const TSpriteSpec& s : mSprites) {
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

    std::vector<TSpriteSpec> mSprites;
    TRenderer* mRenderer = nullptr;
    std::shared_ptr<TSurfaceTexture> mBackground, mSprite;
};

}  // namespace benchscene
