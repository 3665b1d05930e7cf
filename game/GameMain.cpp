// The game's start function: the title, the game state and its display preferences, the
// pointer, the game's window types, the main script that runs the whole flow of screens, and
// the event loop that hands every event to the window manager until the window is closed.
#include <cstdio>

#include "PlaceholderScreen.h"
#include "app/TApplication.h"
#include "app/TEvent.h"
#include "app/TStringTable.h"
#include "core/Log.h"
#include "graphics/TTexture.h"
#include "play/TGame.h"
#include "screens/TChoosePlayer.h"
#include "screens/TCredits.h"
#include "screens/TCustomTextEdit.h"
#include "screens/THiscore.h"
#include "screens/TMainMenu.h"
#include "screens/TNewGameWindow.h"
#include "screens/TOptions.h"
#include "state/TGameState.h"
#include "ui/TSlider.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowScript.h"

namespace {

constexpr const char* kMainScript = "scripts/mainloop.lua";

void RegisterWindowTypes(TWindowManager& manager) {
    manager.AddWindowType("GameWindow", &TGame::Create);
    manager.AddWindowType("MainMenu", &TMainMenu::Create);
    manager.AddWindowType("OptionsWindow", &TOptions::Create);
    manager.AddWindowType("Slider", &TSlider::Create);
    manager.AddWindowType("HiscoreWindow", &THiscore::Create);
    manager.AddWindowType("ChoosePlayerWindow", &TChoosePlayer::Create);
    manager.AddWindowType("CreditsWindow", &TCredits::Create);
    manager.AddWindowType("Game", &TGame::Create);
    manager.AddWindowType("NewGameWindow", &TNewGameWindow::Create);
    manager.AddWindowType("TextEdit", &TCustomTextEdit::Create);
}

void SetPointer(TApplication& application) {
    std::shared_ptr<TTexture> cursor = TTexture::GetSimple("cursor/cursor");
    if (cursor)
        application.SetCursor(cursor, 1, 1);
    else
        LogPrintf("ERROR: the pointer picture cursor/cursor could not be loaded; the built-in arrow stays");
}

// Without its main script the program can show nothing of the game: it says so, and the
// window shows a calm screen with the same words until it is closed.
void ShowMissingScript(TApplication& application, TWindowManager* manager) {
    const TString summary = TString::Format(
        "The game's main script %s could not be run: its assets are missing or damaged. Close the window to end.",
        kMainScript);
    std::fprintf(stderr, "%s %s: %s\n", application.GetProductName().CStr(), application.GetVersion().CStr(),
                 summary.CStr());
    LogPrintf("ERROR: %s", summary.CStr());
    if (TWindow* root = manager ? manager->GetRootWindow() : nullptr)
        root->AddChild(new TPlaceholderScreen(root->GetWidth(), root->GetHeight(), summary), false);
}

}  // namespace

void GameMain(TApplication& application, const char* commandLine) {
    (void)commandLine;
    if (TStringTable* strings = application.GetStringTable())
        application.SetWindowTitle(strings->GetString("windowtitle"));
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScript* script = manager ? manager->GetWindowScript() : nullptr;
    CreateGameState(script ? script->GetState() : nullptr);
    GetGameState()->ApplyDisplayPrefs();
    SetPointer(application);
    if (manager) RegisterWindowTypes(*manager);
    if (!script || !script->DoLuaFile(kMainScript)) ShowMissingScript(application, manager);

    TEvent event;
    for (;;) {
        application.GetEvent(event);
        if (event.type == kEventQuit || event.type == kEventClose) break;
        if (event.type == kEventFullScreenToggled) {
            GetGameState()->StoreFullScreenPref();
            if (manager) TOptions::ShowDisplayMode(*manager);
        }
        if (manager) manager->HandleEvent(event);
    }
    LogPrintf("Main loop ended");
    DestroyGameState();
}
