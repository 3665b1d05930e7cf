/*
 * Adds typing sounds, a one-time clearing and a dependent window to the plain text field.
 * FilterInput clears the initial text, lets the base class judge the key, and reacts only to an
 * accepted one. At that moment the text has not changed yet, so UpdateEnableWindow is told the
 * coming change in length.
 */
#include "screens/TCustomTextEdit.h"

#include "os/window/VirtualKeys.h"
#include "screens/ScreenSupport.h"
#include "sound/TSound.h"
#include "ui/TModalWindow.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowStyle.h"

namespace {

constexpr int kTypingSoundCount = 4;

TString TypingSound(int n) { return TString::Format("audio/sfx/sfx_typing_%02d.ogg?group=1000", n); }

}  // namespace

TCustomTextEdit::TCustomTextEdit() {
    for (int n = 1; n <= kTypingSoundCount; ++n) mSounds.AddAsset(TypingSound(n));
}

void TCustomTextEdit::Init(TWindowStyle& style) {
    // The flag is stored inverted: without "clearinitial" the field counts as cleared already, and
    // ClearOnce never touches its text.
    mCleared = !style.GetBool("clearinitial", false);
    mEnableWindow = style.GetString("enablewindow", "");
    TTextEdit::Init(style);
}

void TCustomTextEdit::ClearOnce() {
    if (mCleared) return;
    mCleared = true;
    SetText("");
}

bool TCustomTextEdit::OnMouseUp(TPoint point) {
    // The click that clears the text is used up here; later ones reach the base class.
    if (!mCleared) {
        ClearOnce();
        UpdateEnableWindow(0);
        return true;
    }
    return TText::OnMouseUp(point);
}

bool TCustomTextEdit::FilterInput(int kind, uint8_t c) {
    // This runs before the key is judged, so even a refused key removes the initial text.
    ClearOnce();
    if (!TTextEdit::FilterInput(kind, c)) return false;
    if (kind == kInsert) {
        const int n = mRandom.RandomRange(1, kTypingSoundCount);
        if (std::shared_ptr<TSound> sound = mSounds.GetSound(TypingSound(n))) sound->Play(false);
        UpdateEnableWindow(+1);
    } else if (kind == kMoveOrErase && c == os::kKeyBack) {
        // Backspace at the start of the text erases nothing.
        UpdateEnableWindow(GetCursor() > 0 ? -1 : 0);
    }
    return true;
}

void TCustomTextEdit::UpdateEnableWindow(int delta) {
    if (mEnableWindow.IsEmpty()) return;
    TModalWindow* modal = GetModalParent();
    TWindow* window = modal ? modal->FindChild(mEnableWindow, -1) : nullptr;
    if (!window) return;
    // Erasing the last of one character gives 1 - 1 = 0 and hides the window; a first character
    // gives 0 + 1 and shows it.
    ShowWindow(window, GetText().Length() + delta != 0);
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->Invalidate();
}
