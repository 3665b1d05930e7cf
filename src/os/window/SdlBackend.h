#pragma once
// The real backend: SDL windows and SDL events. SDL is called on the main thread only; the
// layer's other-thread calls (posting, the pointer position) never reach SDL.

#include <memory>

#include "os/window/WindowBackend.h"

struct SDL_Window;

namespace os {

// Starts SDL's video; null when it cannot start (no display). With `preferX11` SDL talks to
// an X server unless the user named another video driver: windows of other programs (a
// "-wnd=" host) are reached there.
std::unique_ptr<TWindowBackend> CreateSdlWindowBackend(bool preferX11 = false);

// The SDL window behind a window of the SDL backend, for the display layer to present into;
// null for no window or under another backend.
SDL_Window* GetSdlWindow(TWindowHandle window);

}  // namespace os
