#pragma once
// The credits: a text file split into a two-column part (lines "title|name") and a
// full-width part, laid out once and scrolled upwards endlessly, each layout holding the
// text twice so the end runs into the start without a jump.
//
// File format: one line per row; in each part blanks and tabs around the text go, and
// "[...]" marks a header shown in the header colour.

#include <cstdint>

#include "core/TString.h"
#include "core/Vector.h"
#include "ui/TWindow.h"

class TTextLayout;

class TCredits : public TWindow {
public:
    static TWindow* Create() { return new TCredits; }
    static TClassId ClassId() { return MakeClassId(&TCredits::Create); }

    TCredits() = default;
    ~TCredits() override;

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    bool OnTimer() override;
    void Draw() override;

    // The three column texts of a credits file, each line ended by "\n" and all three with the
    // same number of lines (exposed for the file format's tests).
    struct TColumns {
        TString left, right, full;
    };
    static TColumns ReadColumns(const TString& file, const TString& headerColour);
    // How far the text has scrolled, in pixels, `elapsedMs` after the first frame.
    int ScrollAt(uint32_t elapsedMs) const;
    int GetTextHeight() const { return mTextHeight; }

private:
    TTextLayout* mLeft = nullptr;
    TTextLayout* mRight = nullptr;
    TTextLayout* mFull = nullptr;
    uint32_t mStartTime = 0;
    int mTextHeight = 0;
    TString mFont;
    int mFontSize = 16;
    int mColumnGap = 0;
    int mCycleTime = 0;
    int mIntroPause = 0;
    int mColumnWidth = 0;
    TVec4 mFontColour = TVec4(1, 1, 1, 1);
    TString mHeaderColour = "ffffffff";
    TString mFile;
};
