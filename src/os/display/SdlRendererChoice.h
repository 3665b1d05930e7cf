#pragma once
// Which SDL renderer shows the frames of a window.

struct SDL_Window;
struct SDL_Renderer;

namespace os::display {

// GL when the window's server can run it on graphics hardware; otherwise SDL's own software
// renderer, its window surface sent to the server as it is. An X server without the direct
// rendering extensions (a virtual one such as Xvfb, or a remote one) only has GL drawn in
// software by the GL library, which loads about 90 MB of code and costs more per frame than
// the plain copy. Null when no renderer can be made.
SDL_Renderer* CreateFrameRenderer(SDL_Window* window);

}  // namespace os::display
