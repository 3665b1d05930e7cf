/*
 * Sizes a window to its texture and draws the texture with matching scale, mirroring and rotation.
 * SetTexture and SetRotated work the size out again through SizeToTexture, while mirroring leaves
 * it alone. Draw uses the same members, so a change to how the size is computed must be matched
 * there.
 */
#include "ui/TImage.h"

#include "graphics/TDrawSpec.h"
#include "graphics/TRenderer.h"
#include "graphics/TTexture.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowStyle.h"

namespace {

constexpr float kQuarterTurn = 1.5707964f;

// Rounds to the nearest pixel for sizes of zero or more: 15 at scale 0.5 gives 7.5 + 0.5, so 8.
int Scaled(int size, float scale) { return static_cast<int>(static_cast<float>(size) * scale + 0.5f); }

void Invalidate() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->Invalidate();
}

}  // namespace

TImage::TImage() { SetFlags(GetFlags() | kWindowOpaque); }

void TImage::SizeToTexture() {
    if (!mTexture) return;
    const int width = Scaled(mTexture->GetWidth(), mScale), height = Scaled(mTexture->GetHeight(), mScale);
    // A quarter turn swaps the sides: a 64 by 32 picture at scale 1 needs a window 32 wide and 64
    // high.
    if (mRotated)
        SetSize(height, width);
    else
        SetSize(width, height);
}

void TImage::SetTexture(std::shared_ptr<TTexture> texture, float scale) {
    mTexture = std::move(texture);
    mScale = scale;
    SizeToTexture();
    Invalidate();
}

void TImage::SetFlips(int flips) {
    mFlips = flips & (kDrawMirrorX | kDrawMirrorY);
    Invalidate();
}

void TImage::SetRotated(bool rotated) {
    if (rotated == mRotated) return;
    mRotated = rotated;
    SizeToTexture();
    Invalidate();
}

void TImage::Init(TWindowStyle& style) {
    const TString image = style.GetString("image", "");
    const TString mask = style.GetString("mask", "");
    const float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    const bool alpha = style.GetBool("alpha", false);
    const bool mipmap = style.GetBool("mipmap", false);
    int flips = 0;
    if (style.GetBool("hflip", false)) flips |= kDrawMirrorX;
    if (style.GetBool("vflip", false)) flips |= kDrawMirrorY;
    const bool rotate = style.GetBool("rotate", false);
    if (alpha) SetFlags(GetFlags() & ~kWindowOpaque);
    SetFlips(flips);
    // Set ahead of the texture, so that SetTexture sizes the window with the sides already in the
    // right order.
    SetRotated(rotate);
    std::shared_ptr<TTexture> texture;
    // A mask without an image loads nothing, and with both names the alpha option is not passed
    // on.
    if (!image.IsEmpty() && !mask.IsEmpty())
        texture = TTexture::GetMasked(image, mask, mipmap);
    else if (!image.IsEmpty())
        texture = TTexture::Get(image, (alpha ? kTextureOptionAlpha : 0) | (mipmap ? kTextureOptionMipmap : 0));
    SetTexture(texture, scale);
    // After the texture: "w" and "h" count only for an image without one.
    TWindow::Init(style);
}

void TImage::Draw() {
    if (!mTexture) return;
    TBegin2dScope scope;
    TDrawSpec spec(TVec2(0, 0), 1.0f, mScale, 0);
    spec.mFlags |= mFlips | kDrawPivot;
    spec.mPivot = TVec2(0, 0);
    if (mRotated) {
        // Turned about its top left corner, the picture would swing out of the window. Pivoting on
        // the bottom left corner brings that corner to the window's origin and keeps the picture
        // inside the swapped size.
        spec.mPivot = TVec2(0, static_cast<float>(mTexture->GetHeight()));
        spec.mMatrix.Rotate(kQuarterTurn);
    }
    mTexture->Draw(spec);
}
