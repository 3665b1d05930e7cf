// The window functions that act on widgets: labels, pictures, commands, toggles, layers, and
// the window classes scripts create by type name.
#include "graphics/TTexture.h"
#include "script/LuaObjectWrapper.h"
#include "script/ScriptBinding.h"
#include "ui/TButton.h"
#include "ui/TImage.h"
#include "ui/TLayeredWindow.h"
#include "ui/TText.h"
#include "ui/TTextEdit.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowScript.h"

namespace {

// Null without a window manager or an open dialog; the loops below then end before their first
// step.
TWindow* TopModal() {
    TWindowManager* manager = TWindowManager::GetInstance();
    return manager ? manager->GetTopModal() : nullptr;
}

}  // namespace

// These names are what a description table gives as its "typename"; GenericCreate looks the
// factory up by it.
void TWindowScript::RegisterWidgetClasses() {
    AddWindowClass("Bitmap", &TImage::Create);
    AddWindowClass("Button", &TButton::Create);
    AddWindowClass("Text", &TText::Create);
    AddWindowClass("TextEdit", &TTextEdit::Create);
}

void TWindowScript::RegisterWidgetFunctions() {
    lua_State* L = GetState();
    RegisterMethod(L, "GetLabel", this, &TWindowScript::GetLabel);
    RegisterMethod(L, "SetLabel", this, &TWindowScript::SetLabel);
    RegisterMethod(L, "_SetBitmap", this, &TWindowScript::SetBitmap);
    // Raw, because its second argument is a script function that the method picks from the stack
    // itself.
    RegisterRawMethod(L, "SetCommand", this, &TWindowScript::SetCommand);
    RegisterMethod(L, "GetButtonToggleState", this, &TWindowScript::GetButtonToggleState);
    RegisterMethod(L, "SetButtonToggleState", this, &TWindowScript::SetButtonToggleState);
    RegisterMethod(L, "DoSelectLayer", this, &TWindowScript::DoSelectLayer);
    RegisterMethod(L, "ImageLoaded", this, &TWindowScript::ImageLoaded);
    // For texts from players and servers that a script shows in a label.
    RegisterFunction(L, "EscapeMarkup", &EscapeMarkup);
}

// Searches the top dialog only. Failures come back as text: an unknown "score" gives
// "score_is_not_found", which a script can tell from a label only by its wording. Without a dialog
// the result is empty.
TString TWindowScript::GetLabel(TString name) {
    TWindow* top = TopModal();
    if (!top) return TString();
    TWindow* window = top->FindChild(name, -1);
    if (!window) return name + TString("_is_not_found");
    if (TText* text = WindowCast<TText>(window)) return text->GetText();
    if (TButton* button = CastToButton(window)) return button->GetLabel();
    return name + TString("_is_not_a_TText_window_or_TButton");
}

// Does nothing for an unknown name or for a window that is neither a text nor a button.
void TWindowScript::SetLabel(TString name, TString text) {
    TWindow* window = FindNamed(name);
    if (TText* label = WindowCast<TText>(window))
        label->SetText(text);
    else if (TButton* button = CastToButton(window))
        button->SetLabel(text);
}

void TWindowScript::SetBitmap(TString name, TString image, double scale) {
    if (TImage* window = WindowCast<TImage>(FindNamed(name)))
        window->SetTexture(TTexture::Get(image), static_cast<float>(scale));
}

int TWindowScript::SetCommand(lua_State* state) {
    const TString name = GetStringArg(state, 1);
    TButton* button = CastToButton(FindNamed(name));
    if (!button) return 0;
    // The wrapper takes the value on top of the stack, so the second argument is copied there
    // first.
    lua_pushvalue(state, 2);
    button->SetAction(new TButton::LuaAction(new TLuaFunction(state)));
    return 0;
}

// Searches the top dialog, then each of its parents in turn. The first window of that name
// decides: if it is no button the answer is false, and the search goes no further up.
bool TWindowScript::GetButtonToggleState(TString name) {
    for (TWindow* w = TopModal(); w; w = w->GetParent()) {
        TWindow* found = w->FindChild(name, -1);
        if (!found) continue;
        TButton* button = CastToButton(found);
        return button && button->IsOn();
    }
    return false;
}

// Unlike the getter, this does not stop at the first match: the search is repeated from every
// parent, and a button found at each level gets the state.
void TWindowScript::SetButtonToggleState(TString name, bool on) {
    for (TWindow* w = TopModal(); w; w = w->GetParent())
        if (TButton* button = CastToButton(w->FindChild(name, -1))) button->SetToggleState(on);
}

// Acts on the window being built, not on a named one, so it belongs in the script that creates the
// layers.
void TWindowScript::DoSelectLayer(int layer) {
    if (TLayeredWindow* window = WindowCast<TLayeredWindow>(CurrentParentOrLog("DoSelectLayer")))
        window->SelectLayer(layer);
}

// False for an unknown name and for a window that is no image, as well as for an image without a
// texture.
bool TWindowScript::ImageLoaded(TString name) {
    TImage* image = WindowCast<TImage>(FindNamed(name));
    return image && image->GetTexture();
}

// EnableWindow calls this after it has cleared the window's enabled flag.
void TWindowScript::OnWindowDisabled(TWindow* window) {
    // A disabled button lets go of the mouse.
    if (TButton* button = CastToButton(window)) button->OnMouseLeave();
}
