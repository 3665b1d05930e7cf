#pragma once
// The game's text field: every accepted key knocks softly, the initial text can vanish at
// the first click or key ("clearinitial"), and a window named by "enablewindow" (an OK
// button) is shown only while the field holds some text.

#include "core/TAssetMap.h"
#include "core/TRandom.h"
#include "core/TString.h"
#include "ui/TTextEdit.h"

class TCustomTextEdit : public TTextEdit {
public:
    static TWindow* Create() { return new TCustomTextEdit; }
    static TClassId ClassId() { return MakeClassId(&TCustomTextEdit::Create); }

    TCustomTextEdit();

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TTextEdit::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    bool OnMouseUp(TPoint point) override;
    bool FilterInput(int kind, uint8_t c) override;

private:
    void ClearOnce();
    // The text is about to grow or shrink by `delta` characters.
    void UpdateEnableWindow(int delta);

    TAssetMap mSounds;
    // Never seeded: the knocks come in the same order in every run.
    TRandom mRandom;
    bool mCleared = true;
    TString mEnableWindow;
};
