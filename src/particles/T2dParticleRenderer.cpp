/*
 * Turns a pool's live records into quads and submits them in a single draw. Render has Reserve
 * size the shared arrays, lets FillQuad write position and colour into four vertices per live
 * record, then draws just the filled front part. Texture corners, w, specular and indices do not
 * depend on the particle, so Reserve writes them when the arrays grow and drawing leaves them
 * alone. The last renderer to be destroyed releases the arrays.
 */
#include "particles/T2dParticleRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/TColor32.h"
#include "graphics/TRenderer.h"
#include "graphics/TTexture.h"
#include "particles/TParticleCollection.h"

namespace {

constexpr int32_t kTriangleList = 4;
constexpr float kCornerU[4] = {0, 1, 0, 1};
constexpr float kCornerV[4] = {0, 0, 1, 1};

struct TSharedArrays {
    std::vector<TLitVertex> mVertices;
    std::vector<uint16_t> mIndices;
    int mRenderers = 0;
};

TSharedArrays& Shared() {
    static TSharedArrays arrays;
    return arrays;
}

// Room for twice the pool (up to what 16-bit indices reach), so that pools of about the same
// size share the arrays without growing them again.
void Reserve(int capacity) {
    TSharedArrays& shared = Shared();
    // The test asks for the pool's own size while growth takes double: a pool of 100 makes 800
    // vertices, which then serve pools of up to 200 unchanged.
    if (static_cast<int>(shared.mVertices.size()) >= std::min(capacity, kMaxDrawnParticles) * 4) return;
    const int particles = std::min(capacity * 2, kMaxDrawnParticles);
    shared.mVertices.assign(static_cast<size_t>(particles) * 4, TLitVertex{});
    for (size_t i = 0; i < shared.mVertices.size(); ++i) {
        TLitVertex& v = shared.mVertices[i];
        v.w = 0.5f;
        v.specular = 0xFFFFFFFFu;
        v.u = kCornerU[i % 4];
        v.v = kCornerV[i % 4];
    }
    shared.mIndices.resize(static_cast<size_t>(particles) * 6);
    for (int j = 0; j < particles; ++j) {
        // The largest value is 4 * 16383 = 65532, so even first + 3 = 65535 fits 16 bits.
        const auto first = static_cast<uint16_t>(4 * j);
        // Two triangles sharing the edge between corners 1 and 2, wound the same way: particle 1
        // gives 4, 5, 6 and 5, 7, 6.
        const uint16_t quad[6] = {first,
                                  uint16_t(first + 1),
                                  uint16_t(first + 2),
                                  uint16_t(first + 1),
                                  uint16_t(first + 3),
                                  uint16_t(first + 2)};
        std::copy(quad, quad + 6, shared.mIndices.begin() + 6 * j);
    }
}

}  // namespace

T2dParticleRenderer::T2dParticleRenderer() { ++Shared().mRenderers; }

T2dParticleRenderer::~T2dParticleRenderer() {
    TSharedArrays& shared = Shared();
    if (--shared.mRenderers > 0) return;
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
    std::vector<TLitVertex>().swap(shared.mVertices);
    std::vector<uint16_t>().swap(shared.mIndices);
}

int T2dParticleRenderer::SharedVertexCapacity() { return static_cast<int>(Shared().mVertices.size()); }

void T2dParticleRenderer::SetTexture(std::shared_ptr<TTexture> texture) {
    mTexture = std::move(texture);
    mTextureSize = mTexture ? TVec2(static_cast<float>(mTexture->GetWidth()), static_cast<float>(mTexture->GetHeight()))
                            : TVec2(1, 1);
}

void T2dParticleRenderer::SetOption(const TString& name, float value) {
    if (name != TString("blendmode") || !std::isfinite(value)) return;
    // The clamp keeps the rounded value within int; 1.6 becomes 2.
    mBlendMode = static_cast<int>(std::lround(std::clamp(value, -1.0e6f, 1.0e6f)));
}

// The up vector is used as it is, so its length scales the quad too. With up (0, -1), scale 1, a
// 32 by 16 texture, position (100, 50) and no offset, corner 0 lands at (83.5, 41.5) and corner 3
// at (115.5, 57.5).
void T2dParticleRenderer::FillQuad(const float* p, const TVec3& offset, float alpha, TLitVertex out[4]) const {
    const float x = p[0], y = p[1], upX = p[2], upY = p[3];
    const float sx = mTextureSize.x * p[4];
    const float sy = mTextureSize.y * p[4];
    TColor32 colour = TColor32::FromColor(TVec4(p[5], p[6], p[7], p[8]));
    // The system's opacity scales the particle's; NaN counts as transparent.
    const float a = alpha > 0.0f ? std::min(alpha, 1.0f) : 0.0f;
    // The product is truncated: 255 at half opacity gives 127.
    colour.SetAlpha(static_cast<int>(static_cast<float>(colour.GetAlpha()) * a));
    for (int corner = 0; corner < 4; ++corner) {
        const float cx = kCornerU[corner] - 0.5f;
        const float cy = kCornerV[corner] - 0.5f;
        // Half a pixel back, so that texels land on pixels.
        out[corner].x = x - upY * sx * cx - upX * sy * cy - 0.5f + offset.x;
        out[corner].y = y + upX * sx * cx - upY * sy * cy - 0.5f + offset.y;
        out[corner].z = offset.z;
        out[corner].diffuse = colour.Value();
    }
}

void T2dParticleRenderer::Render(const TVec3& offset, float alpha, const TParticleCollection& pool) {
    TRenderer* renderer = TRenderer::Peek();
    if (!renderer || !mTexture || pool.GetCapacity() == 0 || pool.GetFloatsPerRecord() < kParticleRecordFloats) return;
    Reserve(pool.GetCapacity());
    std::vector<TLitVertex>& vertices = Shared().mVertices;
    // Bounds the walk when the pool holds more live records than 16-bit indices reach; the latest
    // spawned are then left out.
    const int room = static_cast<int>(vertices.size()) / 4;
    int drawn = 0;
    for (int i = pool.FirstLive(); i != TParticleCollection::kNone && drawn < room; i = pool.NextLive(i))
        FillQuad(pool.Record(i), offset, alpha, &vertices[static_cast<size_t>(drawn++) * 4]);
    if (drawn == 0) return;
    renderer->SetTexture(mTexture);
    renderer->SetBlendMode(mBlendMode);
    renderer->DrawIndexedVertices(kTriangleList, TVertexSet::FromLitVertices(vertices.data(), drawn * 4),
                                  Shared().mIndices.data(), drawn * 6);
    // Puts normal blending back, so this effect's mode does not carry over to later drawing.
    renderer->SetBlendMode(0);
}
