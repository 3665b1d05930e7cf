#pragma once
// An animation drawn as a texture: the sheet picture is the texture's surface, and drawing
// shows the current frame's rectangle of it placed at the frame's registration point.
// Shared through the asset cache like any texture, so every sprite showing one animation
// sets its current frame before it draws.

#include "graphics/TAnimationData.h"
#include "graphics/TTexture.h"

#include <memory>

class TAnimatedTexture : public TTexture {
public:
    static TClassId ClassId() { return MakeClassId(&TAnimatedTexture::ClassId); }

    // The animation file `name` (as given, else with ".xml", else ".anm") drawn from its sheet,
    // or from the given image and mask when they are not empty; empty when either fails.
    static std::shared_ptr<TAnimatedTexture> Get(const TString& name, const TString& image, const TString& mask);

    explicit TAnimatedTexture(const TString& name) : mAnimation(std::make_unique<TAnimationData>(name)) {}

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TTexture::IsKindOf(id); }
    using TTexture::Draw;
    void Draw(const TDrawSpec& spec) override;
    // The current frame's size; 0 without one.
    int32_t GetWidth() const override { return mAnimation->GetWidth(); }
    int32_t GetHeight() const override { return mAnimation->GetHeight(); }

    bool Load(const TString& imageOverride, const TString& maskOverride);
    bool LoadImage();

    int GetFrameCount() const { return mAnimation->GetFrameCount(); }
    int GetCurrentFrame() const { return mAnimation->GetCurrentFrame(); }
    // Ignored unless -1 <= n < frame count; -1 draws nothing.
    void SetCurrentFrame(int n) { mAnimation->SetCurrentFrame(n); }
    TString GetScript() const { return mAnimation->mScript; }
    void GetRegistrationPoint(int frame, int* x, int* y) const { mAnimation->GetRegistrationPoint(frame, x, y); }
    const TAnimationData& GetAnimation() const { return *mAnimation; }

private:
    std::unique_ptr<TAnimationData> mAnimation;
};
