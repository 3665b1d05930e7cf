#include "app/PortalBridge.h"

#include <cstring>

#include "core/AppTime.h"
#include "os/system/Time.h"
#include "os/window/Window.h"

namespace {

// Main thread only, like every host message.
struct TBridgeState {
    bool dovra = false;
    bool brenlow = false;
    bool paused = false;
    uint32_t pauseStart = 0;
    uint32_t pausedTotal = 0;
    os::TWindowHandle hostWindow = nullptr;
    bool hostFullScreen = false;
};

TBridgeState& State() {
    static TBridgeState state;
    return state;
}

}  // namespace

void SetPortalEditionDovra() { State().dovra = true; }
void SetPortalEditionBrenlow() { State().brenlow = true; }
bool IsDovraEdition() { return State().dovra; }
bool IsBrenlowEdition() { return State().brenlow; }
bool IsPortalEdition() { return State().dovra || State().brenlow; }
bool IsJwMode(const char* commandLine) { return commandLine && std::strstr(commandLine, "-jw="); }

void SetHostWindow(os::TWindowHandle window) { State().hostWindow = window; }
os::TWindowHandle GetHostWindow() { return State().hostWindow; }

void SendHostFullScreen(bool fullScreen) {
    State().hostFullScreen = fullScreen;
    if (State().hostWindow) os::SendMessage(State().hostWindow, os::kMsgUser, fullScreen ? 1 : 0, 0);
}

bool GetHostFullScreen() { return State().hostFullScreen; }

intptr_t ForwardToHost(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return State().hostWindow ? os::SendMessage(State().hostWindow, message, wParam, lParam) : 0;
}

void SendSessionReady() {}

void OnHostCommand(uintptr_t, intptr_t) {}

void HostPauseBegin() {
    TBridgeState& state = State();
    if (state.paused) return;
    state.paused = true;
    state.pauseStart = os::GetTimeMs();
}

void HostPauseEnd() {
    TBridgeState& state = State();
    if (!state.paused) return;
    state.paused = false;
    uint32_t length = os::GetTimeMs() - state.pauseStart;
    state.pausedTotal += length;
    AddAppPause(length);
}

bool IsHostPaused() { return IsPortalEdition() && State().paused; }
uint32_t GetHostPausedTime() { return IsPortalEdition() ? State().pausedTotal : 0; }

void ResetPortalBridge() { State() = TBridgeState(); }
