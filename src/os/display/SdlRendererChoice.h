#pragma once
// How the frames of a window reach its server.

struct SDL_Window;
struct SDL_Renderer;

namespace os::display {

// A GL renderer when the window's server can run GL on graphics hardware; otherwise null, and
// the frames go into the window's own surface, sent to the server as it is. An X server
// without the direct rendering extensions (a virtual one such as Xvfb, or a remote one) only
// has GL drawn in software by the GL library, which loads about 90 MB of code and costs more
// per frame than the plain copy; SDL's software renderer would only add copies of the frame
// (into its texture, then a cleared window surface) that the window's surface does not need.
SDL_Renderer* CreateFrameRenderer(SDL_Window* window);

}  // namespace os::display
