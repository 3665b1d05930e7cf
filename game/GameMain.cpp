// The game's start function. Until the screens exist it opens the window, says what this
// build can do and runs the main loop, drawing a moving picture, until the window is closed.
#include <cstdio>

#include "IdleScene.h"
#include "core/Log.h"
#include "graphics/TRenderer.h"
#include "app/TApplication.h"
#include "app/TEvent.h"

namespace {

constexpr int kDisplayWidth = 800;
constexpr int kDisplayHeight = 600;
// A frame at most every 12 ms: about 80 frames a second, and the pump keeps running between.
constexpr uint32_t kFrameIntervalMs = 12;

}  // namespace

void GameMain(TApplication& application, const char* commandLine) {
    (void)commandLine;
    application.SetWindowTitle("Tessavale");
    application.SetDisplayMode(kDisplayWidth, kDisplayHeight, false);
    const char* summary =
        "This build has the engine's foundation, the application (window, event pump, settings, "
        "string table, preferences), the display layer with the renderer and the software cursor, "
        "text, sound, particles, scripts, the hiscore client and the puzzle board's rules. The "
        "screens and the game arrive later; close the window to end.";
    std::printf("%s %s\n%s\n", application.GetProductName().CStr(), application.GetVersion().CStr(), summary);
    LogPrintf("%s", summary);
    // Without a display layer (a build or host without one) the loop still runs, undrawn.
    TRenderer* renderer = TRenderer::Peek();
    uint32_t lastFrame = application.GetTimer() - kFrameIntervalMs;
    TEvent event;
    for (;;) {
        application.GetEvent(event);
        if (event.type == kEventQuit || event.type == kEventClose) break;
        if (event.type != kEventIdle || !renderer) continue;
        const uint32_t now = application.GetTimer();
        if (now - lastFrame < kFrameIntervalMs) continue;
        lastFrame = now;
        DrawIdleScene(*renderer, now, kDisplayWidth, kDisplayHeight);
    }
    LogPrintf("Main loop ended");
}
