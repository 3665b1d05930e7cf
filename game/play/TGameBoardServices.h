#pragma once
// What the board shows and plays in the real game: a shared animated sprite per block kind
// over "blocks/0.xml" .. "blocks/5.xml", its two effect sounds, the explosions' particle
// systems and its banners laid out in the game's text face.

#include <array>
#include <memory>

#include "board/TBoardServices.h"
#include "core/TString.h"

class TAnimatedSprite;
class TSound;
class TTextLayout;

class TGameBoardServices : public TBoardServices {
public:
    TGameBoardServices();
    ~TGameBoardServices() override;

    std::unique_ptr<TExplosionSystem> CreateExplosionSystem(ExplosionLocus* locus) override;
    void PlaySound(TBoardSound sound) override;
    void PauseSounds() override;
    void DrawBlock(int kind, const TVec2& at) override;
    void DrawBanner(const TString& text) override;

    static constexpr int kKindCount = 6;

private:
    std::array<std::shared_ptr<TAnimatedSprite>, kKindCount> mSprites;
    std::shared_ptr<TSound> mSwapSound, mLandingSound;
    // The banner is laid out again only when its text changes.
    TTextLayout* mBanner = nullptr;
};
