/*
 * Makes vertex-set handles and fills the vertices of a textured quad. The named factories go
 * through FromVertices, which puts kind, pointer and count in a descriptor that copies of a handle
 * share, so SetCount on one copy shows in the others. BuildTexturedQuad uses no handle; its filled
 * array fits the layout FromLitVertices expects.
 */
#include "graphics/TVertexSet.h"

#include <cmath>
#include <cstring>

TVertexSet TVertexSet::FromLitVertices(const void* vertices, int32_t count) {
    return FromVertices(kVertexLit, vertices, count);
}

TVertexSet TVertexSet::FromScreenVertices(const void* vertices, int32_t count) {
    return FromVertices(kVertexScreen, vertices, count);
}

TVertexSet TVertexSet::FromVertices(int32_t kind, const void* vertices, int32_t count) {
    return TVertexSet(TDesc{kind, vertices, count < 0 ? 0 : count});
}

void TVertexSet::SetCount(int32_t count) { mDesc->count = count < 0 ? 0 : count; }

namespace {

// Float to int the way a C cast truncates, but defined for every input: NaN and values
// beyond the int range give 0 instead of undefined behaviour.
int32_t Truncate(float f) {
    // The negated comparison also catches NaN, for which a plain less-than is false. The limit
    // itself, the largest float below 2^31, gives 0 too.
    if (!(std::fabs(f) < 2147483520.0f)) return 0;
    return static_cast<int32_t>(f);
}

// A component of 1.5 gives 382, of which the mask keeps 126.
uint32_t ColourByte(float component) { return static_cast<uint32_t>(Truncate(component * 255.0f)) & 0xFFu; }

}  // namespace

void BuildTexturedQuad(const TVec2& offset, TLitVertex out[4], TVec2 corners[4], const TVec2 uv[2],
                       const TMat3& transform, float alpha, const TVec4& colour) {
    std::memset(out, 0, sizeof(TLitVertex) * 4);
    int32_t a = Truncate(alpha * 255.0f);
    a = a < 0 ? 0 : (a > 255 ? 255 : a);
    const uint32_t diffuse = (static_cast<uint32_t>(a) << 24) | (ColourByte(colour.x) << 16) |
                             (ColourByte(colour.y) << 8) | ColourByte(colour.z);
    const float us[4] = {uv[0].x, uv[1].x, uv[1].x, uv[0].x};
    const float vs[4] = {uv[0].y, uv[0].y, uv[1].y, uv[1].y};
    for (int i = 0; i < 4; ++i) {
        // The transformed corners stay in the caller's array, so a second call with the same array
        // would transform them twice.
        corners[i] = transform.TransformPoint(corners[i]);
        out[i].x = corners[i].x + offset.x;
        out[i].y = corners[i].y + offset.y;
        out[i].z = 0.1f;
        out[i].w = 0.5f;
        out[i].diffuse = diffuse;
        out[i].specular = 0xFF000000u;
        out[i].u = us[i];
        out[i].v = vs[i];
    }
}
