/*
 * Carries the player list from the game state to the window script and the selection back.
 * SetPlayerChoices writes the users into the source of a script call, and the script fills the
 * rows. The selection is not stored here: it is read from the row buttons each time it is asked
 * for.
 */
#include "screens/TChoosePlayer.h"

#include <algorithm>

#include "screens/ScreenSupport.h"
#include "state/TGameState.h"
#include "ui/TButton.h"
#include "ui/WindowBinding.h"

TChoosePlayer::TChoosePlayer() {
    if (lua_State* script = WindowScriptState()) {
        RegisterWindowMethod(script, "SetPlayerChoices", this, &TChoosePlayer::SetPlayerChoices);
        RegisterWindowMethod(script, "GetCurrentSelectedUser", this, &TChoosePlayer::GetCurrentSelectedUser);
        RegisterWindowMethod(script, "GetSelectedPlayerName", this, &TChoosePlayer::GetSelectedPlayerName);
    }
}

void TChoosePlayer::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    // This waits for the base class to finish with the children, because the script fills rows
    // that have to exist by then.
    SetPlayerChoices();
}

void TChoosePlayer::SetPlayerChoices() {
    TGameState* state = GetGameState();
    if (!state) return;
    const int count = state->GetNumUsers();
    TString names = "{";
    // Two users give {'Ann','Bob',} and Lua accepts the trailing comma. The names stop at
    // kRowCount, but the call still passes the full count.
    for (int i = 0; i < std::min(count, kRowCount); ++i) names += LuaQuote(state->GetUserName(i)) + ",";
    names += "}";
    RunInWindowScript(
        TString::Format("UpdatePlayerChoices( %d, %d, %s )", state->GetCurrentUser(), count, names.CStr()));
}

int TChoosePlayer::GetCurrentSelectedUser() {
    for (int i = 0; i < kRowCount; ++i) {
        TButton* row = FindNamed<TButton>(this, TString::Format("button%d", i).CStr());
        // A hidden row may still be on from a player who is gone.
        if (row && row->IsOn() && row->HasFlag(kWindowEnabled)) return i;
    }
    return -1;
}

TString TChoosePlayer::GetSelectedPlayerName() {
    TGameState* state = GetGameState();
    const int selected = GetCurrentSelectedUser();
    // With no row selected the index is -1, which must not reach GetUserName.
    return state && selected >= 0 ? state->GetUserName(selected) : TString();
}
