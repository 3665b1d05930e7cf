// The game's start function. Until the screens exist it opens the window, says what this
// build can do and runs the main loop until the window is closed.
#include <cstdio>

#include "core/Log.h"
#include "platform/TApplication.h"
#include "platform/TEvent.h"

void GameMain(TApplication& application, const char* commandLine) {
    (void)commandLine;
    application.SetWindowTitle("Tessavale");
    application.SetDisplayMode(800, 600, false);
    const char* summary =
        "This build has the engine's foundation (strings, clocks and tasks, the log, XML, the cipher, "
        "the file layer with packs, the asset cache) and the platform: the window, the event pump, "
        "settings, the string table and the preferences. Drawing and the game arrive later; close the "
        "window to end.";
    std::printf("%s %s\n%s\n", application.GetProductName().CStr(), application.GetVersion().CStr(), summary);
    LogPrintf("%s", summary);
    TEvent event;
    for (;;) {
        application.GetEvent(event);
        if (event.type == kEventQuit || event.type == kEventClose) break;
    }
    LogPrintf("Main loop ended");
}
