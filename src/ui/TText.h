#pragma once
// A window showing a marked-up text: labels, captions, scrolling credits, hiscore rows. Labels
// from descriptions are string-table keys (unless the window script's switch is off, or the
// label starts with "#" or is a number). Links in the text are live: the one under the
// pointer shows its hover colour, and clicking one presses the button of the dialog that the
// link's id names.

#include "core/TString.h"
#include "core/Vector.h"
#include "ui/TWindow.h"

class TTextLayout;

// The text with "<" and "\" made plain, so that a text from a player or a server shows as it
// is and never as markup.
TString EscapeMarkup(const TString& text);

class TText : public TWindow {
public:
    static TWindow* Create() { return new TText; }
    // Create is overloaded (the layout member below), so the factory is named by its type.
    static TClassId ClassId() { return MakeClassId<TWindow*()>(&TText::Create); }

    TText() = default;
    ~TText() override;

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    void Draw() override;
    void SetScrollFraction(float fraction) override;
    bool OnMouseDown(TPoint point) override;
    bool OnMouseUp(TPoint point) override;
    bool OnMouseMove(TPoint point) override;
    bool OnMouseLeave() override;
    // The shown text, laid out as markup; a change redraws.
    virtual void SetText(const TString& text);
    virtual TString GetText() const;

    // Lays the text out in a box of that size and sizes the window to it; false (and no
    // layout) for a box of width or height 0.
    bool Create(const TString& text, int width, int height, int flags, const TString& face, int size,
                const TVec4& colour);
    void SetRotation(float degrees, int originX, int originY);
    TTextLayout* GetLayout() const { return mLayout; }
    int GetSpacing() const { return mSpacing; }

private:
    TString TranslateLabel(const TString& label) const;

    TTextLayout* mLayout = nullptr;
    int mSpacing = 0;
    TString mPressedLink;
};
