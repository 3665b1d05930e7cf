/*
 * Checks the vertex container and the quad builder on plain memory, without a renderer. TVertexSet
 * points at the caller's array instead of copying it, so that array has to outlive the set.
 * BuildTexturedQuad fills four vertices and also rewrites the corners it was given.
 */
#include "graphics/TVertexSet.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(TVertexSetTest, KindsCountsAndTheCallersVertices) {
    TLitVertex v[3] = {};
    TVertexSet lit = TVertexSet::FromLitVertices(v, 3);
    EXPECT_EQ(lit.GetKind(), kVertexLit);
    EXPECT_EQ(lit.GetVertices(), v);
    lit.SetCount(2);
    EXPECT_EQ(lit.GetCount(), 2);
    // A negative count is stored as zero.
    lit.SetCount(-4);
    EXPECT_EQ(lit.GetCount(), 0);
    EXPECT_EQ(TVertexSet::FromScreenVertices(v, 1).GetKind(), kVertexScreen);
}

TEST(BuildTexturedQuadTest, ColoursWrapAlphaClampsAndNonFiniteInputsStayDefined) {
    struct TCase {
        float alpha;
        TVec4 colour;
        uint32_t diffuse;
    } cases[] = {
        {1.0f, TVec4(1, 1, 1, 1), 0xFFFFFFFFu},
        {1.5f, TVec4(1.2f, 0, 0.5f, 0), 0xFF32007Fu},  // 306 keeps its low byte 50
        {-0.2f, TVec4(0, 1, 0, 1), 0x0000FF00u},
        {std::numeric_limits<float>::quiet_NaN(), TVec4(std::numeric_limits<float>::infinity(), 0, 0, 0), 0},
    };
    for (const TCase& c : cases) {
        TLitVertex out[4];
        TVec2 corners[4] = {TVec2(0, 0), TVec2(1, 0), TVec2(1, 1), TVec2(0, 1)};
        const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
        // Alpha clamps to 0..1 while colours wrap: 1.2 * 255 = 306 = 0x132 leaves 0x32, and 0.5 *
        // 255 truncates to 0x7F. The colour's fourth component has no effect on the result.
        BuildTexturedQuad(TVec2(), out, corners, uv, TMat3(), c.alpha, c.colour);
        EXPECT_EQ(out[0].diffuse, c.diffuse) << c.alpha;
        EXPECT_EQ(out[3].specular, 0xFF000000u);
    }
}

TEST(BuildTexturedQuadTest, CornersComeBackTransformedWithoutTheOffset) {
    TLitVertex out[4];
    TVec2 corners[4] = {TVec2(-1, -1), TVec2(1, -1), TVec2(1, 1), TVec2(-1, 1)};
    const TVec2 uv[2] = {TVec2(0.25f, 0.5f), TVec2(0.75f, 1)};
    TMat3 m;
    m.Scale(2);
    m.m[2][0] = 10;
    m.m[2][1] = 20;
    // Corner (1, 1) becomes 2 * 1 + 10 = 12 and 2 * 1 + 20 = 22. The offset (100, 200) goes into
    // the vertices alone, giving 112 and 222.
    BuildTexturedQuad(TVec2(100, 200), out, corners, uv, m, 1, TVec4(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(corners[2].x, 12);
    EXPECT_FLOAT_EQ(corners[2].y, 22);
    EXPECT_FLOAT_EQ(out[2].x, 112);
    EXPECT_FLOAT_EQ(out[2].y, 222);
    EXPECT_FLOAT_EQ(out[1].u, 0.75f);
    EXPECT_FLOAT_EQ(out[1].v, 0.5f);
    EXPECT_FLOAT_EQ(out[3].u, 0.25f);
    EXPECT_FLOAT_EQ(out[3].v, 1);
    EXPECT_FLOAT_EQ(out[0].z, 0.1f);
    EXPECT_FLOAT_EQ(out[0].w, 0.5f);
}

}  // namespace
