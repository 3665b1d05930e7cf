/*
 * Starts the menu music and marks the game as not running when the menu is built, then fits the
 * greeting to the stored profiles. The script can call SetWelcomeName again after a profile
 * change, and StopMenuMusic before the menu closes.
 */
#include "screens/TMainMenu.h"

#include "screens/ScreenSupport.h"
#include "sound/TSound.h"
#include "state/TGameState.h"
#include "ui/TText.h"
#include "ui/WindowBinding.h"

TMainMenu::TMainMenu() {
    mMusic = TSound::Get("audio/music/mainmenu.ogg", false, kGroupMusic);
    if (mMusic) mMusic->Play(true);
    if (lua_State* script = WindowScriptState()) {
        RegisterWindowMethod(script, "SetWelcomeName", this, &TMainMenu::SetWelcomeName);
        RegisterWindowMethod(script, "ShowNewGame", this, &TMainMenu::ShowNewGame);
        RegisterWindowMethod(script, "StopMenuMusic", this, &TMainMenu::StopMenuMusic);
    }
    if (TGameState* state = GetGameState()) state->SetGameRunning(false);
}

// The sound is shared, so releasing this pointer alone need not end playback.
TMainMenu::~TMainMenu() { StopMenuMusic(); }

void TMainMenu::PostChildrenInit(TWindowStyle& style) {
    // Needs the child windows, which it finds by name, so it cannot run in the constructor.
    SetWelcomeName();
    TWindow::PostChildrenInit(style);
}

void TMainMenu::SetWelcomeName() {
    TGameState* state = GetGameState();
    const bool hasPlayers = state && state->GetNumUsers() > 0;
    ShowNamed(this, "welcome", hasPlayers);
    ShowNamed(this, "changeplayer", hasPlayers);
    if (!hasPlayers) return;
    // A name is the player's own text, never markup.
    if (TText* welcome = FindNamed<TText>(this, "welcome"))
        welcome->SetText(GameString("welcome", EscapeMarkup(state->GetUserName())));
}

void TMainMenu::StopMenuMusic() {
    if (mMusic) mMusic->Pause(true);
}
