#pragma once
// Where and how a picture lands on the screen: a 2D affine transform, the pivot, a colour
// multiplier, opacity, an optional source rectangle, mirror flags and a layer. A sprite tree
// composes each node's spec with its parent's, so children move, fade and mirror with it.

#include "core/TMat3.h"
#include "core/Vector.h"

#include <cstdint>

constexpr int32_t kDrawMirrorX = 1;
constexpr int32_t kDrawMirrorY = 2;
constexpr int32_t kDrawSourceRect = 4;
constexpr int32_t kDrawPivot = 8;

struct TDrawSourceRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct TDrawSpec {
    TMat3 mMatrix;             // picture space to screen pixels, position in row 2
    TVec2 mPivot;              // used with kDrawPivot
    TVec4 mColor{1, 1, 1, 1};  // red, green, blue multipliers; the fourth is carried only
    float mAlpha = 1.0f;
    TDrawSourceRect mSourceRect;  // used with kDrawSourceRect
    int32_t mFlags = 0;
    int32_t mLayer = -1;  // -1: the parent's layer

    TDrawSpec(const TVec2& position = TVec2(), float alpha = 1.0f, float scale = 1.0f, int flags = 0);

    // This (the child's) spec placed inside `parent`: the child's transform applies first;
    // alpha multiplies; only the mirror bits are inherited, and a mirrored child of a mirrored
    // parent comes out unmirrored; layer -1 takes the parent's.
    TDrawSpec Compose(const TDrawSpec& parent) const;
};
