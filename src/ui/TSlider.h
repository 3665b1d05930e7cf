#pragma once
// A horizontal or vertical slider with a value from 0 to 1: a rail of three pictures (two caps
// and a stretched middle) and a knob the player drags. It tells its parent of value changes,
// releases and clicks on the rail by messages sent straight up the tree.

#include <memory>

#include "ui/TWindow.h"

class TImage;
class TTexture;

class TSlider : public TWindow {
public:
    static TWindow* Create() { return new TSlider; }
    static TClassId ClassId() { return MakeClassId(&TSlider::Create); }

    TSlider();
    ~TSlider() override;

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(TPoint point) override;
    bool OnMouseUp(TPoint point) override;
    bool OnMouseMove(TPoint point) override;
    bool OnMouseLeave() override;

    float GetValue() const { return mValue; }
    // Clamped to 0..1; the parent hears of it unless `silent`.
    void SetValue(float value, bool silent);
    void SetRail(std::shared_ptr<TTexture> top, std::shared_ptr<TTexture> middle, std::shared_ptr<TTexture> bottom);
    void SetKnobPictures(std::shared_ptr<TTexture> normal, std::shared_ptr<TTexture> rollover);
    bool IsHorizontal() const { return mHorizontal; }
    bool IsDragging() const { return mDragging != 0; }
    TImage* GetKnob() const { return mKnob; }

private:
    void UpdateThickness();
    void PlaceKnob();
    void ShowKnob(bool rollover);
    void Tell(int type);
    void Track(bool on);
    bool InKnob(TPoint point) const;

    int mDragging = 0;
    bool mInitialised = false;
    TImage* mKnob;  // a child once initialised; owned by the slider until then
    std::shared_ptr<TTexture> mKnobPicture, mKnobRolloverPicture;
    std::shared_ptr<TTexture> mRail[3];
    float mValue = 0;
    float mScale = 1.0f;
    int mCrossOffset = 0;
    int mThickness = 0;
    bool mHorizontal = false;
};
