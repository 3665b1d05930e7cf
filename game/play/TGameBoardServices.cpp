/*
 * Loads the block sprites and both sounds up front and then serves the board's calls from them.
 * The blocks of one kind are all drawn through the same sprite, so they share its animation. The
 * banner layout is the exception: it is made at the first DrawBanner call and reused from then on.
 */
#include "play/TGameBoardServices.h"

#include "board/TParticleExplosion.h"
#include "core/Log.h"
#include "graphics/TAnimatedSprite.h"
#include "graphics/TAnimatedTexture.h"
#include "graphics/TDrawSpec.h"
#include "sound/TSound.h"
#include "state/TGameState.h"
#include "text/TTextLayout.h"

namespace {

constexpr int kBannerWidth = 330;
constexpr int kBannerHeight = 500;
constexpr int kBannerSize = 30;
constexpr const char* kBannerFace = "fonts/arial";

}  // namespace

TGameBoardServices::TGameBoardServices() {
    for (int kind = 0; kind < kKindCount; ++kind) {
        const TString name = TString::Format("blocks/%d.xml", kind);
        std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(name, "", "");
        // A missing picture is logged and nothing more. The loop goes on to create the sprite and
        // hands it the null texture.
        if (!texture) LogPrintf("ERROR: the block picture %s could not be loaded", name.CStr());
        mSprites[kind] = TAnimatedSprite::Create(0);
        mSprites[kind]->SetTexture(texture);
        mSprites[kind]->Play("DoAnim");
    }
    mSwapSound = TSound::Get("audio/sfx/swapstacks.ogg", true, kGroupEffects);
    mLandingSound = TSound::Get("audio/sfx/sfx_typing_01.ogg", true, kGroupEffects);
}

// The layout is held by a raw pointer and has to be given back here, while shared pointers release
// the sprites and sounds.
TGameBoardServices::~TGameBoardServices() { TTextLayout::Destroy(mBanner); }

std::unique_ptr<TExplosionSystem> TGameBoardServices::CreateExplosionSystem(ExplosionLocus* locus) {
    return CreateParticleExplosion(locus);
}

void TGameBoardServices::PlaySound(TBoardSound sound) {
    // Any value other than kSwap plays the landing sound.
    const std::shared_ptr<TSound>& played = sound == TBoardSound::kSwap ? mSwapSound : mLandingSound;
    if (played) played->Play(false);
}

void TGameBoardServices::PauseSounds() {
    if (mSwapSound) mSwapSound->Pause(true);
    if (mLandingSound) mLandingSound->Pause(true);
}

void TGameBoardServices::DrawBlock(int kind, const TVec2& at) {
    // The kind is used as an array index, so -1 or 6 must stop here.
    if (kind < 0 || kind >= kKindCount) return;
    mSprites[kind]->Draw(TDrawSpec(at, 1.0f, 1.0f, 0), -1);
}

void TGameBoardServices::DrawBanner(const TString& text) {
    if (!mBanner) {
        mBanner = TTextLayout::Create(text, kBannerWidth, kBannerHeight,
                                      TTextLayout::kCentre | TTextLayout::kCentreVertically, kBannerFace, kBannerSize,
                                      TVec4(0, 0, 0, 1));
        // A failed creation leaves mBanner null, so the next call tries again.
        if (!mBanner) return;
    }
    mBanner->SetText(text);
    mBanner->Draw(TRect(0, 0, kBannerWidth, kBannerHeight), 1.0f, 0, 1.0f, nullptr);
}
