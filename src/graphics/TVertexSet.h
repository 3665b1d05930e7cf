#pragma once
// A handle telling the renderer which layout an array of 32-byte vertices has and how many
// of them to draw. The vertices stay the caller's.

#include "core/TMat3.h"
#include "core/Vector.h"

#include <cstdint>
#include <memory>

// Vertex kinds: 0 model vertices with normals (and any value above 3), 1 and 2 lit coloured
// vertices, 3 screen-space vertices.
constexpr int32_t kVertexModel = 0;
constexpr int32_t kVertexLit = 2;
constexpr int32_t kVertexScreen = 3;

// The layout of kinds 2 and 3: x, y, z, a fourth float (rhw for kind 3), diffuse and
// specular colours (alpha in the top byte), u, v.
struct TLitVertex {
    float x, y, z, w;
    uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(TLitVertex) == 32, "vertices are 32 bytes");

class TVertexSet {
public:
    static TVertexSet FromLitVertices(const void* vertices, int32_t count);
    static TVertexSet FromScreenVertices(const void* vertices, int32_t count);
    // Any kind, for model vertices and the rasteriser's own sets.
    static TVertexSet FromVertices(int32_t kind, const void* vertices, int32_t count);

    void SetCount(int32_t count);
    int32_t GetKind() const { return mDesc->kind; }
    const void* GetVertices() const { return mDesc->vertices; }
    int32_t GetCount() const { return mDesc->count; }

private:
    struct TDesc {
        int32_t kind = 0;
        const void* vertices = nullptr;
        int32_t count = 0;
    };
    explicit TVertexSet(const TDesc& desc) : mDesc(std::make_shared<TDesc>(desc)) {}
    std::shared_ptr<TDesc> mDesc;
};

// Fills four vertices of a transformed, coloured, textured rectangle (a triangle fan).
// `corners` (top-left, top-right, bottom-right, bottom-left) are transformed in place; the
// vertices get them plus `offset`. `uv` holds the top-left and bottom-right texture points.
// Colour components are scaled to bytes and wrap above 1 (the byte is kept, not clamped);
// alpha is clamped to 0..255.
void BuildTexturedQuad(const TVec2& offset, TLitVertex out[4], TVec2 corners[4], const TVec2 uv[2],
                       const TMat3& transform, float alpha, const TVec4& colour);
