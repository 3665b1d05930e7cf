/*
 * Runs one score submission from filling in the form to the server's answer. SetSubmitGlobals
 * gives the script its starting values, edits in the dialog decide whether the submit button
 * shows, and the script then calls SubmitToServer, which hands the data to the hiscore client and
 * starts a timer. Each OnTimer call polls that client, and the first result other than running
 * ends the submission. The client is borrowed from the game state; when there was none at
 * construction, the submission steps return early.
 */
#include "screens/THiscoreSubmit.h"

#include "hiscore/TQmHiscores.h"
#include "screens/ScreenSupport.h"
#include "screens/THiscore.h"
#include "state/TGameState.h"
#include "ui/TButton.h"
#include "ui/TMessage.h"
#include "ui/TText.h"
#include "ui/TTextEdit.h"
#include "ui/TWindowManager.h"
#include "ui/WindowBinding.h"

namespace {

constexpr int kPollMs = 20;
constexpr int kErrorBufferSize = 512;

// Pushes key and value, which lua_settable pops again, so the stack ends as it began. The explicit
// length keeps quotes and embedded zero bytes in the value intact.
void SetGlobalString(lua_State* state, const char* name, const TString& value) {
    lua_pushstring(state, name);
    lua_pushlstring(state, value.CStr(), static_cast<size_t>(value.Length()));
    lua_settable(state, LUA_GLOBALSINDEX);
}

void SetGlobalBool(lua_State* state, const char* name, bool value) {
    lua_pushstring(state, name);
    lua_pushboolean(state, value ? 1 : 0);
    lua_settable(state, LUA_GLOBALSINDEX);
}

void SetGlobalNumber(lua_State* state, const char* name, int value) {
    lua_pushstring(state, name);
    lua_pushnumber(state, value);
    lua_settable(state, LUA_GLOBALSINDEX);
}

// A missing edit field counts as empty.
bool HasText(TWindow* dialog, const char* name) {
    TTextEdit* edit = FindNamed<TTextEdit>(dialog, name);
    return edit && !edit->GetText().IsEmpty();
}

}  // namespace

void CallSwitchModes(bool sending) { RunInWindowScript(sending ? "SwitchModes(true)" : "SwitchModes(false)"); }

// Keeps the owner's window id instead of its pointer, with -1 for no owner, so Owner can look it
// up afresh and get null once that window is gone.
THiscoreSubmit::THiscoreSubmit(THiscore* owner) : mOwnerId(owner ? owner->GetId() : -1) {
    if (TGameState* state = GetGameState()) mHiscores = &state->GetHiscores();
    if (lua_State* script = WindowScriptState())
        RegisterWindowMethod(script, "SubmitToServer", this, &THiscoreSubmit::SubmitToServer);
}

THiscore* THiscoreSubmit::Owner() const { return WindowCast<THiscore>(TWindow::FindLive(mOwnerId)); }

void THiscoreSubmit::SetSubmitGlobals() {
    lua_State* script = WindowScriptState();
    TGameState* state = GetGameState();
    if (!script || !state || !mHiscores) return;
    SetGlobalString(script, "gNameEdit", state->GetUserName());
    TString account, password;
    // Without a stored account both fields are set to empty text, which also replaces whatever an
    // earlier dialog left in these globals.
    const bool stored = mHiscores->GetStoredAccount(&account, &password);
    SetGlobalString(script, "gAccountEdit", stored ? account : TString());
    SetGlobalString(script, "gPassEdit", stored ? password : TString());
    SetGlobalBool(script, "gRemember", stored);
    int score = 0;
    if (!mHiscores->GetPlayerBest(TQmHiscores::kLocalBest, &score, nullptr, nullptr, 0)) score = 0;
    SetGlobalNumber(script, "gEligibleScore", score);
}

// An account takes precedence over a name. With name "Ann" and an empty account, "Ann" is
// submitted with a null password; with both filled in, the name is not passed on.
void THiscoreSubmit::SubmitToServer(TString name, TString account, TString password, bool remember) {
    if (!mHiscores) return;
    if (!account.IsEmpty())
        mHiscores->SubmitScore(account.CStr(), password.CStr(), remember);
    else
        mHiscores->SubmitScore(name.CStr(), nullptr, remember);
    CallSwitchModes(true);
    StartTimer(kPollMs, true, true, false);
}

bool THiscoreSubmit::OnMessage(TMessage* message) {
    if (message->GetType() != kTextChanged) return TModalWindow::OnMessage(message);
    // Either field is enough, matching the choice SubmitToServer makes between them.
    const bool ready = HasText(this, "nameedit") || HasText(this, "accountedit");
    TWindow* submit = FindChild("submittoserver", -1);
    ShowWindow(submit, ready);
    // A button hidden under the pointer must not come back lit.
    if (TButton* button = WindowCast<TButton>(submit); button && !ready) button->OnMouseLeave();
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->Invalidate();
    return true;
}

bool THiscoreSubmit::OnTimer() {
    if (!mHiscores) return false;
    char error[kErrorBufferSize] = "";
    bool scoreReturned = false;
    const int result = mHiscores->Poll(error, sizeof error, &scoreReturned);
    // Only running and failed are tested by name; every other result is handled as success.
    if (result == TQmHiscores::kPollRunning) return true;
    if (result == TQmHiscores::kPollFailed) {
        // A failure keeps the dialog open, swapping the connecting display for the error text and
        // its button.
        if (TText* text = FindNamed<TText>(this, "submiterror")) {
            text->SetText(error);
            ShowWindow(text, true);
        }
        ShowNamed(this, "submitconnect", false);
        ShowNamed(this, "submiterrorok", true);
        return false;
    }
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->DoPopModal(GetIdString());
    if (THiscore* owner = Owner()) owner->OnSubmitted(scoreReturned);
    return false;
}
