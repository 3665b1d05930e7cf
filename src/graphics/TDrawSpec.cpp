#include "graphics/TDrawSpec.h"

TDrawSpec::TDrawSpec(const TVec2& position, float alpha, float scale, int flags) : mAlpha(alpha), mFlags(flags) {
    // An exact identity stays exact at scale 1: no multiply by 1.0 sneaks rounding in.
    if (scale != 1.0f) mMatrix.Scale(scale);
    mMatrix.m[2][0] = position.x;
    mMatrix.m[2][1] = position.y;
    mMatrix.m[2][2] = 1.0f;
}

TDrawSpec TDrawSpec::Compose(const TDrawSpec& parent) const {
    TDrawSpec out = *this;
    out.mMatrix = mMatrix * parent.mMatrix;
    out.mAlpha = mAlpha * parent.mAlpha;
    out.mFlags = mFlags ^ (parent.mFlags & (kDrawMirrorX | kDrawMirrorY));
    out.mLayer = mLayer == -1 ? parent.mLayer : mLayer;
    return out;
}
