#pragma once
// A window showing one texture at a scale, optionally mirrored or turned by a quarter turn;
// the window takes the picture's size. It counts as covering its area unless its description
// says the picture has transparent parts.

#include <memory>

#include "ui/TWindow.h"

class TTexture;

class TImage : public TWindow {
public:
    static TWindow* Create() { return new TImage; }
    static TClassId ClassId() { return MakeClassId(&TImage::Create); }

    TImage();

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    void Draw() override;

    // An empty texture keeps the window's size.
    void SetTexture(std::shared_ptr<TTexture> texture, float scale);
    const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
    float GetScale() const { return mScale; }
    // Bit 1 mirrors left-right, bit 2 top-bottom.
    void SetFlips(int flips);
    void SetRotated(bool rotated);

private:
    void SizeToTexture();

    std::shared_ptr<TTexture> mTexture;
    float mScale = 1.0f;
    int mFlips = 0;
    bool mRotated = false;
};
