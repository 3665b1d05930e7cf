#pragma once
// The bridge to a portal host that runs the program inside one of its windows ("-wnd="). Two
// editions speak to a host: dovra ("-dovra", and the host-controlled mode "-jw=") and brenlow
// ("-brenlow"). The bridge tells the host when the session is ready and, in "-jw=" mode, when
// the game wants full screen; the host pauses, resumes and mutes the game with user messages
// to the main window. Host pauses are taken out of the application time, and the host's mute
// is a volume factor of its own in the sound manager. A program of neither edition behaves
// exactly as without a host. Main thread only, like every host message.

#include <cstdint>

#include "os/window/WindowTypes.h"

class TSoundSeam;

void SetPortalEditionDovra();
void SetPortalEditionBrenlow();
// "-jw=": the dovra edition with the host in control of the session and of full screen.
void SetPortalEditionJw();
bool IsDovraEdition();
bool IsBrenlowEdition();
bool IsPortalEdition();
// Host-controlled mode: the command line holds "-jw=".
bool IsJwMode(const char* commandLine);

// The main window's parent, taken when the main window is created: full-screen requests and
// forwarded messages go there.
void SetHostWindow(os::TWindowHandle window);
os::TWindowHandle GetHostWindow();
// The window "-wnd=" named (or the own window in test-host mode): texts go there.
void SetHostExternalParent(os::TWindowHandle window);
// Where the host's mute and pauses silence the sound; null while there is no sound manager.
void SetHostSound(TSoundSeam* sound);

void SendHostFullScreen(bool fullScreen);
bool GetHostFullScreen();
intptr_t ForwardToHost(uint32_t message, uintptr_t wParam, intptr_t lParam);

// A text for the host: its bytes and a terminating zero in user messages of 8 bytes each
// (wParam bytes 0 to 3, lParam bytes 4 to 7, little-endian; the last piece zero-filled).
// With `pauseAfter` (not in the brenlow edition) the host pause begins.
void PostHostMessage(const char* text, bool pauseAfter);
inline constexpr const char* kSessionReadyText = "SessionReady(\"<data></data>\")";
// Once per run in a portal edition: the session-ready text, then (dovra) the pause that the
// host ends when it is ready for the game.
void SendSessionReady();
// A host command (a user message to the main window): mute 2, unmute 3, pause 4, resume 5, 6,
// 9 and 10, session start 7. Outside a portal edition nothing happens.
void OnHostCommand(uintptr_t kind, intptr_t lParam);
// Silences the sound while the host mutes or pauses the game, and in the dovra edition until
// the host has started the session.
void UpdateHostMute();

void HostPauseBegin();
void HostPauseEnd();
// Inside a host pause, in a portal edition.
bool IsHostPaused();
uint32_t GetHostPausedTime();

// Back to the state of a fresh process (the application does it when it goes).
void ResetPortalBridge();
