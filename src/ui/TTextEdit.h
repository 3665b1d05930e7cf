#pragma once
// A single-line text entry: the typed text with a cursor, shown (or as stars for a password)
// with a blinking caret while it has the focus. It limits the length, drops unwanted
// characters, pastes from the clipboard, passes the focus on with Tab, and posts a
// text-changed message after every edit. Every key decision goes through FilterInput, so a
// derived entry can refuse or take over keys.
//
// The text is shown literally: markup characters in it are escaped before the layout sees
// them, since what a player types is never markup.

#include <memory>
#include <vector>

#include "core/TClock.h"
#include "core/TString.h"
#include "ui/TText.h"

class TTextEdit : public TText {
public:
    static TWindow* Create() { return new TTextEdit; }
    static TClassId ClassId() { return MakeClassId(&TTextEdit::Create); }

    // What FilterInput is asked about.
    enum TInputKind : int {
        kInsert = 0,
        kMoveOrErase = 1,  // the cursor keys, Backspace and Delete
        kEnter = 2,
        kTab = 3,
        kPaste = 4,
        kRefused = 5,  // a notification: the input was refused
    };

    TTextEdit();
    ~TTextEdit() override;

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TText::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    bool OnTimer() override;
    bool OnChar(uint8_t c) override;
    bool OnKeyDown(uint8_t key, int modifiers) override;
    // The whole text, unfiltered and without the length limit; the cursor goes to its end.
    void SetText(const TString& text) override;
    // The typed text (not what is shown).
    TString GetText() const override { return mText; }
    virtual bool FilterInput(int kind, uint8_t c);

    void SetPassword(bool password);
    int GetCursor() const { return mCursor; }
    int GetMaxLength() const { return mMaxLength; }
    // The entries of the dialog in Tab order (this one among them).
    const std::vector<TTextEdit*>& GetEntries() const { return *mEntries; }

protected:
    // Lays out what is shown: the text or its stars, with the caret while focused.
    void UpdateDisplay();

private:
    void JoinEntries();
    void PostChanged();
    bool Insert(uint8_t c);
    bool Paste();

    int mMaxLength = 10;
    std::shared_ptr<std::vector<TTextEdit*>> mEntries;
    TString mText;
    int mCursor = 0;
    bool mPassword = false;
    bool mCaretOn = false;
    TString mIgnored;
    TClock mCaretClock;
};
