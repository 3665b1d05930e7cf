/*
 * Preselects the first level and speed, then waits for the script to report the chosen game mode
 * before it shows itself.
 */
#include "screens/TNewGameWindow.h"

#include "screens/ScreenSupport.h"
#include "state/TGameState.h"
#include "ui/TButton.h"
#include "ui/TText.h"
#include "ui/WindowBinding.h"

TNewGameWindow::TNewGameWindow() {
    if (lua_State* script = WindowScriptState())
        RegisterWindowMethod(script, "ShowNewGameWindow", this, &TNewGameWindow::ShowNewGameWindow);
    SetFlags(0);
}

void TNewGameWindow::PostChildrenInit(TWindowStyle& style) {
    (void)style;  // placed by Init already
    for (const char* name : {"level1", "speed1"})
        if (TButton* button = FindNamed<TButton>(this, name)) button->SetToggleState(true);
}

// The label belongs to the parent window and is refreshed on every call, so changing from mode 0
// to 1 turns "Level Based" into "Endless". Without a game state it reads "Level Based".
void TNewGameWindow::ShowNewGameWindow() {
    TGameState* state = GetGameState();
    const bool levelBased = !state || state->GetGameMode() == 0;
    if (TText* label = FindNamed<TText>(GetParent(), "lblgametype"))
        label->SetText(levelBased ? "Level Based" : "Endless");
    // Later calls update only the label.
    if (mShownOnce) return;
    mShownOnce = true;
    ShowWindow(this, true);
}
