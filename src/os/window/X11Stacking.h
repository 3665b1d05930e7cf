#pragma once
// The stacking order of an X11 display, for the SDL backend when SDL runs on X11.

namespace os {

// Whether a viewable window of the screen overlaps `window` from above: the children of the
// root window are stacked bottom to top, and a window manager's frames are among them, so
// `window` is compared through the top-level window that holds it. `display` is the Xlib
// connection SDL drew the window on. False when anything cannot be read.
bool IsX11WindowCovered(void* display, unsigned long window);

}  // namespace os
