/*
 * Shares animated textures by a key made of the animation, image and mask names, and draws one
 * frame out of their sheet. Get returns a live texture if the asset manager has one, and otherwise
 * loads the animation data first and its sheet image second. Draw asks the animation for a plan of
 * the current frame and passes it to TTexture::Draw as an adjusted spec.
 */
#include "graphics/TAnimatedTexture.h"

#include "core/TAssetManager.h"
#include "graphics/TTextureData.h"

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Get(const TString& name, const TString& image,
                                                        const TString& mask) {
    const TString key = TAnimationData::CacheKey(name, image, mask);
    TAssetManager* manager = GetAssetManager();
    // Without a manager nothing is shared, and each call loads a texture of its own.
    if (manager)
        if (auto live = AssetCast<TAnimatedTexture>(manager->FindAsset(key))) return live;
    auto texture = std::make_shared<TAnimatedTexture>(name);
    if (!texture->GetData()) return nullptr;
    if (manager) manager->RegisterAsset(key, texture);
    if (!texture->Load(image, mask) || !texture->LoadImage()) return nullptr;
    return texture;
}

bool TAnimatedTexture::Load(const TString& imageOverride, const TString& maskOverride) {
    return mAnimation->Load(imageOverride, maskOverride);
}

bool TAnimatedTexture::LoadImage() {
    TTextureData* data = GetData();
    if (!data) return false;
    // The flags are set before the sheet is loaded into the same data object.
    data->mTextureFlags |= kTextureAlpha;
    data->mTextureFlags &= ~kTextureAlphaFromImage;
    return mAnimation->LoadSheet([data](const TString& image, const TString* mask) {
        return data->LoadFromFile(image.CStr(), mask ? mask->CStr() : nullptr);
    });
}

void TAnimatedTexture::Draw(const TDrawSpec& spec) {
    const TRect source(spec.mSourceRect.left, spec.mSourceRect.top, spec.mSourceRect.right, spec.mSourceRect.bottom);
    TFrameDraw plan;
    if (!mAnimation->PlanFrameDraw(spec.mFlags & kDrawPivot, spec.mFlags & kDrawMirrorX, spec.mFlags & kDrawMirrorY,
                                   (spec.mFlags & kDrawSourceRect) ? &source : nullptr, &plan))
        return;
    // A source rectangle that misses the frame leaves nothing of it to draw (drawn as given,
    // the inverted rectangle would show a mirrored piece of the sheet).
    if (plan.source.right <= plan.source.left || plan.source.bottom <= plan.source.top) return;
    // Changes go into a copy, so the caller's spec stays as it was for its next use.
    TDrawSpec frameSpec = spec;
    if (plan.setPivot) {
        frameSpec.mFlags |= kDrawPivot;
        frameSpec.mPivot = plan.pivot;
    }
    if (plan.transform) frameSpec.mMatrix = frameSpec.mMatrix * plan.frameMatrix;
    // Always set, even if the caller gave no rectangle, because otherwise the whole sheet would be
    // drawn instead of one frame.
    frameSpec.mFlags |= kDrawSourceRect;
    frameSpec.mSourceRect = {plan.source.left, plan.source.top, plan.source.right, plan.source.bottom};
    TTexture::Draw(frameSpec);
}
