#pragma once
// Draws every live particle as a textured, coloured quad turned by its up vector, all the
// particles of a system in one indexed triangle list. The vertex and index arrays are shared
// by every 2D particle renderer: they only grow, to twice the largest pool drawn, so drawing
// never allocates once the largest effect has been seen.
//
// The record layout it reads (the first members the particle library allocates): 0-1
// position, 2-3 up vector, 4 scale, 5-8 colour red, green, blue, alpha (0 to 1), 9 frame.

#include <cstdint>
#include <memory>

#include "graphics/TVertexSet.h"
#include "particles/TParticleRenderer.h"

// Blend modes of the renderer option "blendmode".
constexpr int kParticleBlendNormal = 0;
constexpr int kParticleBlendOpaque = 1;
constexpr int kParticleBlendAdditive = 2;
constexpr int kParticleBlendSubtractive = 3;

constexpr int kParticleRecordFloats = 10;
// 16-bit indices address four vertices for each of this many particles.
constexpr int kMaxDrawnParticles = 16384;

class T2dParticleRenderer final : public TParticleRenderer {
public:
    T2dParticleRenderer();
    ~T2dParticleRenderer() override;
    T2dParticleRenderer(const T2dParticleRenderer&) = delete;
    T2dParticleRenderer& operator=(const T2dParticleRenderer&) = delete;

    void Render(const TVec3& offset, float alpha, const TParticleCollection& pool) override;
    void SetTexture(std::shared_ptr<TTexture> texture) override;
    // "blendmode": the value rounded to the nearest mode. Other names change nothing.
    void SetOption(const TString& name, float value) override;
    const float* GetDefaultParticle() const override { return mDefaultParticle; }
    int GetDefaultParticleSize() const override { return kParticleRecordFloats; }

    int GetBlendMode() const { return mBlendMode; }
    TVec2 GetTextureSize() const { return mTextureSize; }

    // The four corners of one particle's quad, in the order (0, 0), (1, 0), (0, 1), (1, 1) of
    // the texture; only position and colour are written.
    void FillQuad(const float* record, const TVec3& offset, float alpha, TLitVertex out[4]) const;

    // The shared arrays' size in vertices (0 while no renderer has drawn).
    static int SharedVertexCapacity();

private:
    int mBlendMode = kParticleBlendNormal;
    TVec2 mTextureSize{1, 1};
    float mDefaultParticle[kParticleRecordFloats] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 0};
    std::shared_ptr<TTexture> mTexture;
};
