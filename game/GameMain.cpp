// The game's start function: opens the display, runs the main script in the window script
// and hands every event to the window manager until the window is closed. Until the game's
// screens exist (they come with their scripts) it shows what this build holds.
#include <cstdio>

#include "PlaceholderScreen.h"
#include "app/TApplication.h"
#include "app/TEvent.h"
#include "core/Log.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowScript.h"

namespace {

constexpr int kDisplayWidth = 800;
constexpr int kDisplayHeight = 600;

}  // namespace

void GameMain(TApplication& application, const char* commandLine) {
    (void)commandLine;
    application.SetWindowTitle("Tessavale");
    application.SetDisplayMode(kDisplayWidth, kDisplayHeight, false);
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScript* script = manager ? manager->GetWindowScript() : nullptr;
    if (!script || !script->DoLuaFile("scripts/mainloop.lua")) {
        const char* summary =
            "This build has the engine's foundation, the application (window, event pump, settings, "
            "string table, preferences), the display layer with the renderer and the software cursor, "
            "text, sound, particles, scripts, the window system, the hiscore client and the puzzle "
            "board's rules. The screens and the game arrive later; close the window to end.";
        std::printf("%s %s\n%s\n", application.GetProductName().CStr(), application.GetVersion().CStr(), summary);
        LogPrintf("%s", summary);
        if (TWindow* root = manager ? manager->GetRootWindow() : nullptr)
            root->AddChild(new TPlaceholderScreen(root->GetWidth(), root->GetHeight(), summary), false);
    }
    TEvent event;
    for (;;) {
        application.GetEvent(event);
        if (event.type == kEventQuit || event.type == kEventClose) break;
        if (manager) manager->HandleEvent(event);
    }
    LogPrintf("Main loop ended");
}
