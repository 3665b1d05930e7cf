/*
 * Turns character and key events into edits of one line of text and lays out the result for the
 * base text widget. The real text and cursor live in mText and mCursor; the base class gets a
 * derived string that UpdateDisplay rebuilds after a change and on a repeating timer, which makes
 * the caret blink. Edits and cursor moves ask the virtual FilterInput first, and as that may alter
 * the text, the cursor is clamped again afterwards. Entries of a dialog share one vector, which
 * Init joins and Tab walks.
 */
#include "ui/TTextEdit.h"

#include <algorithm>
#include <string>

#include "ui/TMessage.h"
#include "ui/TModalWindow.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowSpiders.h"
#include "ui/TWindowStyle.h"
#include "ui/WindowHost.h"

namespace {

// Key codes of the key events.
constexpr uint8_t kKeyLeft = 0x25;
constexpr uint8_t kKeyRight = 0x27;
constexpr uint8_t kKeyInsert = 0x2D;
constexpr uint8_t kKeyDelete = 0x2E;
constexpr uint8_t kKeyV = 'V';
constexpr uint8_t kLastLetterKey = 'Z';
constexpr int kCtrl = 2;

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTabChar = 9;
constexpr uint8_t kEnterChar = 13;

constexpr int kCaretPeriodMs = 200;
constexpr int kBlinkMs = 800;
constexpr int kBlinkOffMs = 400;

TWindowManager* Manager() { return TWindowManager::GetInstance(); }

// Finds the entries already in the dialog: depth first, stopping at each level at the first
// entry found (all entries of a dialog share one list).
class TextSpider : public TWindowSpider {
public:
    explicit TextSpider(TTextEdit* entry) : mEntry(entry) {}
    bool Process(TWindow* window) override {
        if (window == mEntry) return true;
        if (TTextEdit* other = WindowCast<TTextEdit>(window)) {
            found = other;
            return false;
        }
        window->Walk(*this, false);
        return true;
    }
    TTextEdit* found = nullptr;

private:
    TTextEdit* mEntry;
};

bool IsIn(const TString& characters, char c) { return c && characters.FindChar(c) >= 0; }

}  // namespace

// The list starts with this entry alone, so it is not empty while the entry lives, and Tab moves
// nowhere until another entry shares it.
TTextEdit::TTextEdit() : mEntries(std::make_shared<std::vector<TTextEdit*>>(1, this)) {
    AddClassFlags(kWindowTakesFocus);
    mCaretClock.Reset();
    mCaretClock.Start();
}

TTextEdit::~TTextEdit() { std::erase(*mEntries, this); }

void TTextEdit::JoinEntries() {
    TWindow* top = Manager() ? Manager()->GetTopModal() : nullptr;
    if (!top) return;
    TextSpider spider(this);
    top->Walk(spider, false);
    if (!spider.found || spider.found->mEntries == mEntries) return;
    std::erase(*mEntries, this);
    mEntries = spider.found->mEntries;
    if (std::find(mEntries->begin(), mEntries->end(), this) == mEntries->end()) mEntries->push_back(this);
}

void TTextEdit::Init(TWindowStyle& style) {
    StartTimer(kCaretPeriodMs, true, true, false);
    JoinEntries();
    const bool password = style.GetBool("password", false);
    const int length = style.GetNumber("length", 10);
    const TString ignored = style.GetString("ignore", "");
    // The label of an entry is its starting text, never a string-table key.
    const bool translate = Manager() && Manager()->SetTranslateLabels(false);
    // Set before the base Init, so that a SetText made during it is already laid out as stars.
    SetPassword(password);
    TText::Init(style);
    if (Manager()) Manager()->SetTranslateLabels(translate);
    mMaxLength = length;
    mIgnored = ignored;
}

void TTextEdit::SetPassword(bool password) {
    mPassword = password;
    UpdateDisplay();
}

void TTextEdit::SetText(const TString& text) {
    mText = text;
    mCursor = mText.Length();
    UpdateDisplay();
}

void TTextEdit::UpdateDisplay() {
    const TString shown = mPassword ? TString(std::string(static_cast<size_t>(mText.Length()), '*').c_str()) : mText;
    const bool focused = Manager() && Manager()->GetFocusWindow() == this;
    bool caretOn = false;
    if (focused) {
        // The caret is off for the first part of each period and on for the rest: at 300 it is
        // off, at 500 on, and at 1000, which leaves 200, off again.
        caretOn = mCaretClock.GetTime() % kBlinkMs > kBlinkOffMs;
        if (caretOn != mCaretOn && Manager()) Manager()->Invalidate();
    }
    mCaretOn = caretOn;
    const int cursor = std::clamp(mCursor, 0, shown.Length());
    // The two halves are escaped apart and the caret tag is added unescaped, or it would show as
    // text: "ab" with the cursor at 1 gives a, the tag, then b.
    TString display = EscapeMarkup(shown.Substr(0, cursor));
    if (caretOn) display += TString("<cursor>");
    display += EscapeMarkup(shown.Substr(cursor));
    // The base class must be named here: this class's own SetText would store the display string
    // as the typed text and call UpdateDisplay again without end.
    TText::SetText(display);
}

bool TTextEdit::OnTimer() {
    UpdateDisplay();
    return true;
}

// Tab and Enter are not taken by default, which lets OnChar move the focus on Tab. With a limit of
// 10, a character passes at length 9, and at length 10 it is refused.
bool TTextEdit::FilterInput(int kind, uint8_t c) {
    switch (kind) {
        case kInsert:
            if (mText.Length() < mMaxLength) return true;
            FilterInput(kRefused, c);
            return false;
        case kMoveOrErase:
        case kPaste: return true;
        default: return false;
    }
}

void TTextEdit::PostChanged() {
    if (Manager()) Manager()->PostMessage(new TMessage(kTextChanged, GetName(), nullptr));
}

bool TTextEdit::Insert(uint8_t c) {
    if (!FilterInput(kInsert, c)) return false;
    // The filter may have changed the text: the cursor is read again.
    mCursor = std::clamp(mCursor, 0, mText.Length());
    const char character[2] = {static_cast<char>(c), 0};
    // With "abd" and the cursor at 2, typing c joins "ab", "c" and "d", and the cursor moves on to
    // 3.
    mText = mText.Substr(0, mCursor) + TString(character) + mText.Substr(mCursor);
    ++mCursor;
    UpdateDisplay();
    return true;
}

bool TTextEdit::OnChar(uint8_t c) {
    bool handled = false;
    if (c == kBackspace) {
        if (mCursor > 0 && FilterInput(kMoveOrErase, c)) {
            // Erased where the cursor is after the filter, which may have changed the text.
            mCursor = std::clamp(mCursor, 0, mText.Length());
            if (mCursor > 0) {
                mText.Erase(mCursor - 1, 1);
                --mCursor;
            }
            UpdateDisplay();
            handled = true;
        } else if (mCursor == 0) {
            FilterInput(kRefused, c);
        }
    } else if (c == kTabChar) {
        if (!FilterInput(kTab, c) && mEntries->size() > 1 && Manager()) {
            auto self = std::find(mEntries->begin(), mEntries->end(), this);
            // Wraps around: of three entries, the one at index 2 hands the focus to index 0.
            auto next = self == mEntries->end() || self + 1 == mEntries->end() ? mEntries->begin() : self + 1;
            Manager()->SetFocusWindow(*next);
        }
        return false;
    } else if (c == kEnterChar) {
        handled = FilterInput(kEnter, c);
    } else if (c < 32 || (c >= 128 && !mPassword)) {
        // Codes from 128 up pass only in a password entry, which shows a star for them; control
        // codes pass in neither.
        return false;
    } else if (IsIn(mIgnored, static_cast<char>(c))) {
        handled = true;
    } else {
        handled = Insert(c);
    }
    if (handled) PostChanged();
    return handled;
}

bool TTextEdit::Paste() {
    if (!FilterInput(kPaste, 0) || !Manager()) return false;
    // Cut to the limit before the filter runs, so dropped characters are not made up for: with a
    // limit of 10 and "-" ignored, "12-34-56-78" is cut to "12-34-56-7" and leaves "1234567". A
    // negative limit counts as 0.
    const TString clipboard = Manager()->GetHost().GetClipboardText().Substr(0, std::max(0, mMaxLength));
    std::string kept;
    for (const char* p = clipboard.CStr(); *p; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        if (!IsIn(mIgnored, *p) && c >= 32 && c < 128) kept += *p;
    }
    if (kept.empty()) return false;
    // Replaces the whole text and does not insert at the cursor.
    SetText(TString(kept.c_str()));
    PostChanged();
    return true;
}

bool TTextEdit::OnKeyDown(uint8_t key, int modifiers) {
    if (key == kKeyLeft) {
        if (mCursor > 0 && FilterInput(kMoveOrErase, key)) {
            mCursor = std::clamp(mCursor - 1, 0, mText.Length());
            UpdateDisplay();
        } else if (mCursor == 0) {
            FilterInput(kRefused, key);
        }
        // The key counts as taken even when the filter refused the move.
        return true;
    }
    if (key == kKeyRight) {
        if (mCursor < mText.Length() && FilterInput(kMoveOrErase, key)) {
            mCursor = std::clamp(mCursor + 1, 0, mText.Length());
            UpdateDisplay();
        } else if (mCursor >= mText.Length()) {
            FilterInput(kRefused, key);
        }
        return true;
    }
    if (key == kKeyDelete) {
        if (mCursor < mText.Length() && FilterInput(kMoveOrErase, key)) {
            mCursor = std::clamp(mCursor, 0, mText.Length());
            // Checked again, because the filter may have shortened the text up to the cursor.
            if (mCursor < mText.Length()) mText.Erase(mCursor, 1);
            UpdateDisplay();
            PostChanged();
        } else if (mCursor >= mText.Length()) {
            FilterInput(kRefused, key);
        }
        return true;
    }
    if (key > kLastLetterKey) return false;
    if ((key == kKeyV && (modifiers & kCtrl)) || key == kKeyInsert) return Paste();
    return false;
}
