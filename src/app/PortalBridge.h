#pragma once
// The bridge to a portal host that runs the program inside one of its windows. This build
// keeps the edition flags, the host window, full-screen requests and host pauses (taken out
// of the application time); the host's session and mute protocol is not wired yet, so a
// program of neither edition behaves exactly as without a host.

#include "core/TString.h"
#include "os/window/WindowTypes.h"

void SetPortalEditionDovra();
void SetPortalEditionBrenlow();
bool IsDovraEdition();
bool IsBrenlowEdition();
bool IsPortalEdition();
// Host-controlled mode: the command line holds "-jw=".
bool IsJwMode(const char* commandLine);

// The main window's parent, taken when the main window is created.
void SetHostWindow(os::TWindowHandle window);
os::TWindowHandle GetHostWindow();
void SendHostFullScreen(bool fullScreen);
bool GetHostFullScreen();
intptr_t ForwardToHost(uint32_t message, uintptr_t wParam, intptr_t lParam);

// Does nothing yet: the session-ready message belongs to the host protocol.
void SendSessionReady();
// Host commands arriving as user messages; not acted on yet.
void OnHostCommand(uintptr_t kind, intptr_t lParam);

void HostPauseBegin();
void HostPauseEnd();
// Inside a host pause, in a portal edition.
bool IsHostPaused();
uint32_t GetHostPausedTime();

// Back to the state of a fresh process (the application does it when it goes).
void ResetPortalBridge();
