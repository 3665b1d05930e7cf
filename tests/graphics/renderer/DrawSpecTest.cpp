/*
 * Checks how a draw spec turns position and scale into a matrix, and how Compose merges a child
 * spec into its parent's. Matrices chain and alphas multiply, while flags and layer follow rules
 * of their own. No renderer or display is opened.
 */
#include "graphics/TDrawSpec.h"

#include <gtest/gtest.h>

namespace {

TEST(TDrawSpecTest, ScaleOneKeepsAnExactIdentityAndScaleLeavesThePositionUnscaled) {
    const TDrawSpec plain(TVec2(3, 4), 1.0f, 1.0f, 0);
    EXPECT_EQ(plain.mMatrix.m[0][0], 1.0f);
    EXPECT_EQ(plain.mMatrix.m[0][1], 0.0f);
    EXPECT_EQ(plain.mMatrix.m[1][0], 0.0f);
    EXPECT_EQ(plain.mMatrix.m[1][1], 1.0f);
    const TDrawSpec scaled(TVec2(3, 4), 0.5f, 2.0f, kDrawPivot);
    EXPECT_EQ(scaled.mMatrix.m[0][0], 2.0f);
    EXPECT_EQ(scaled.mMatrix.m[1][1], 2.0f);
    // Row 2 holds the translation; scale 2 leaves it at 3, 4 rather than 6, 8.
    EXPECT_EQ(scaled.mMatrix.m[2][0], 3.0f);
    EXPECT_EQ(scaled.mMatrix.m[2][1], 4.0f);
    EXPECT_EQ(scaled.mMatrix.m[2][2], 1.0f);
    EXPECT_EQ(scaled.mAlpha, 0.5f);
    EXPECT_EQ(scaled.mFlags, kDrawPivot);
    EXPECT_EQ(scaled.mLayer, -1);
}

TEST(TDrawSpecTest, ComposePlacesTheChildInsideItsParent) {
    TDrawSpec child(TVec2(10, 0), 0.5f, 1.0f, 0);
    const TDrawSpec parent(TVec2(100, 50), 0.5f, 2.0f, 0);
    const TDrawSpec out = child.Compose(parent);
    const TVec2 origin = out.mMatrix.TransformPoint(TVec2(0, 0));
    // The parent's scale acts on the child's offset before the parent's position is added: 10 * 2
    // + 100 = 120, and 0 * 2 + 50 = 50.
    EXPECT_FLOAT_EQ(origin.x, 120.0f);
    EXPECT_FLOAT_EQ(origin.y, 50.0f);
    EXPECT_FLOAT_EQ(out.mAlpha, 0.25f);
    child.mColor = TVec4(0.5f, 0.5f, 0.5f, 1);
    EXPECT_FLOAT_EQ(child.Compose(parent).mColor.x, 0.5f);
}

TEST(TDrawSpecTest, ComposeInheritsOnlyMirrorBitsAndTheParentsLayerForMinusOne) {
    // The same mirror bit on both sides cancels out, so the first row expects 0. Layer 0 in the
    // second row is a real layer and is kept; only -1 takes the parent's.
    struct TCase {
        int childFlags, parentFlags, childLayer, parentLayer, flags, layer;
    } cases[] = {
        {kDrawMirrorX, kDrawMirrorX, -1, 3, 0, 3},
        {0, kDrawMirrorY | kDrawSourceRect | kDrawPivot, 0, 3, kDrawMirrorY, 0},
        {kDrawPivot, kDrawMirrorX, 5, -1, kDrawPivot | kDrawMirrorX, 5},
        {kDrawSourceRect, 0, -1, -1, kDrawSourceRect, -1},
    };
    for (const TCase& c : cases) {
        TDrawSpec child(TVec2(), 1, 1, c.childFlags);
        child.mLayer = c.childLayer;
        TDrawSpec parent(TVec2(), 1, 1, c.parentFlags);
        parent.mLayer = c.parentLayer;
        const TDrawSpec out = child.Compose(parent);
        EXPECT_EQ(out.mFlags, c.flags) << c.childFlags << " under " << c.parentFlags;
        EXPECT_EQ(out.mLayer, c.layer) << c.childLayer << " under " << c.parentLayer;
    }
}

}  // namespace
