/*
 * Keeps all dealings with the host in one static state object that the free functions read and
 * change. The edition flags, the windows and the sound pointer come from outside; SendSessionReady
 * then announces the program and, for a dovra program with a live host window, begins a pause.
 * From there OnHostCommand changes the pause and mute flags, and UpdateHostMute boils them down to
 * a sound factor of 0 or 1. The state has no lock.
 */
#include "app/PortalBridge.h"

#include <algorithm>
#include <cstring>

#include "core/AppTime.h"
#include "core/Log.h"
#include "os/system/Time.h"
#include "os/window/Window.h"
#include "app/AppSeams.h"

namespace {

constexpr size_t kPieceBytes = 8;

// Host command kinds.
constexpr uintptr_t kHostMute = 2;
constexpr uintptr_t kHostUnmute = 3;
constexpr uintptr_t kHostPause = 4;
constexpr uintptr_t kHostResume = 5;
constexpr uintptr_t kHostResumeToo = 6;
constexpr uintptr_t kHostSessionStart = 7;
constexpr uintptr_t kHostResumeAgain = 9;
constexpr uintptr_t kHostResumeLast = 10;

struct TBridgeState {
    bool dovra = false;
    bool brenlow = false;
    bool jw = false;
    bool sessionReadySent = false;
    bool hostMuted = false;
    bool paused = false;
    bool sessionStarted = false;
    bool mutedByBridge = false;
    uint32_t pauseStart = 0;
    uint32_t pausedTotal = 0;
    // The two window handles and the sound pointer are borrowed: the bridge destroys none of them.
    os::TWindowHandle hostWindow = nullptr;
    os::TWindowHandle externalParent = nullptr;
    bool hostFullScreen = false;
    TSoundSeam* sound = nullptr;
};

TBridgeState& State() {
    static TBridgeState state;
    return state;
}

// The first byte becomes the lowest one: "Sess", bytes 53 65 73 73 in hex, gives 0x73736553.
uint32_t LittleEndian(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void ApplyHostFactor() {
    TBridgeState& state = State();
    if (state.sound) state.sound->SetHostVolumeFactor(state.mutedByBridge ? 0.0f : 1.0f);
}

}  // namespace

void SetPortalEditionDovra() { State().dovra = true; }
void SetPortalEditionBrenlow() { State().brenlow = true; }

void SetPortalEditionJw() {
    State().dovra = true;
    State().jw = true;
}

bool IsDovraEdition() { return State().dovra; }
bool IsBrenlowEdition() { return State().brenlow; }
bool IsPortalEdition() { return State().dovra || State().brenlow; }
bool IsJwMode(const char* commandLine) { return commandLine && std::strstr(commandLine, "-jw="); }

void SetHostWindow(os::TWindowHandle window) { State().hostWindow = window; }
os::TWindowHandle GetHostWindow() { return State().hostWindow; }
void SetHostExternalParent(os::TWindowHandle window) { State().externalParent = window; }

// Applying the factor at once makes a sound manager attached during a mute start silent. The
// pointer has to be set to null before that manager is destroyed, or the next change of the mute
// would call into it.
void SetHostSound(TSoundSeam* sound) {
    State().sound = sound;
    ApplyHostFactor();
}

// The wish is kept even without a host window, because GetHostFullScreen answers from it.
void SendHostFullScreen(bool fullScreen) {
    State().hostFullScreen = fullScreen;
    if (State().hostWindow) os::SendMessage(State().hostWindow, os::kMsgUser, fullScreen ? 1 : 0, 0);
}

bool GetHostFullScreen() { return State().hostFullScreen; }

intptr_t ForwardToHost(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return State().hostWindow ? os::SendMessage(State().hostWindow, message, wParam, lParam) : 0;
}

void PostHostMessage(const char* text, bool pauseAfter) {
    TBridgeState& state = State();
    if (state.jw) {
        // The host-controlled mode is told nothing; its session runs from the start.
        state.sessionStarted = true;
        return;
    }
    // A brenlow program does not pause itself after a text; a host command can still pause it.
    if (state.brenlow) pauseAfter = false;
    if (state.externalParent) {
        // The terminator counts as well: kSessionReadyText has 29 characters, so 30 bytes go out
        // in four pieces, at 0, 8, 16 and 24, the last with 6 bytes of text and two filler zeros.
        const size_t length = std::strlen(text) + 1;
        for (size_t at = 0; at < length; at += kPieceBytes) {
            // The host reads whole pieces, so the bytes behind the terminator are zeros, never
            // what the previous piece held.
            unsigned char piece[kPieceBytes] = {};
            std::memcpy(piece, text + at, std::min(kPieceBytes, length - at));
            os::PostMessage(state.externalParent, os::kMsgUser, LittleEndian(piece),
                            static_cast<intptr_t>(LittleEndian(piece + 4)));
        }
    }
    // The pause comes first, since UpdateHostMute reads the paused flag.
    if (pauseAfter) HostPauseBegin();
    UpdateHostMute();
}

void SendSessionReady() {
    TBridgeState& state = State();
    if (!IsPortalEdition() || state.sessionReadySent) return;
    state.sessionReadySent = true;
    if (!state.jw && !(state.hostWindow && os::IsWindow(state.hostWindow))) {
        // No host window around ours (none given, gone, or the own window standing in for one):
        // nobody could end the pause or the mute, so the session runs as if a host had started it.
        LogPrintf("Portal edition without a host window: the session starts without one");
        state.sessionStarted = true;
        UpdateHostMute();
        return;
    }
    PostHostMessage(kSessionReadyText, true);
}

void OnHostCommand(uintptr_t kind, intptr_t) {
    TBridgeState& state = State();
    if (!IsPortalEdition()) return;
    switch (kind) {
        case kHostMute: state.hostMuted = true; break;
        case kHostUnmute: state.hostMuted = false; break;
        case kHostPause:
            if (state.jw && os::GetCapture()) os::ReleaseCapture();
            HostPauseBegin();
            break;
        case kHostSessionStart:
            // A resume command ends the pause too, but outside brenlow the sound stays off until
            // this flag is set.
            state.sessionStarted = true;
            HostPauseEnd();
            break;
        case kHostResume:
        case kHostResumeToo:
        case kHostResumeAgain:
        case kHostResumeLast: HostPauseEnd(); break;
        default: break;
    }
    UpdateHostMute();
}

// Any one reason is enough for silence, so a resume does not undo a mute: with hostMuted still
// set, the factor stays 0. The edition is not tested here; SendSessionReady and OnHostCommand do
// that before they call.
void UpdateHostMute() {
    TBridgeState& state = State();
    const bool wanted = state.hostMuted || state.paused || (!state.brenlow && !state.sessionStarted);
    if (wanted == state.mutedByBridge) return;
    state.mutedByBridge = wanted;
    ApplyHostFactor();
}

// A second pause inside a running one changes nothing, so the first start time counts: paused at
// 1000, again at 1500 and resumed at 4000 gives 3000 ms.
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
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFF00 to 0x100 is 0x200, or
    // 512 ms.
    uint32_t length = os::GetTimeMs() - state.pauseStart;
    state.pausedTotal += length;
    AddAppPause(length);
}

bool IsHostPaused() { return IsPortalEdition() && State().paused; }
uint32_t GetHostPausedTime() { return IsPortalEdition() ? State().pausedTotal : 0; }

// The edition flags and handles go too, so the setters have to run again before the bridge can be
// used.
void ResetPortalBridge() { State() = TBridgeState(); }
