/*
 * Tells whether a visible window lies over a given one. IsX11WindowCovered puts a quiet error
 * handler in place around Covered, which climbs to the top-level window and compares its rectangle
 * with those stacked above it.
 */
#include "os/window/X11Stacking.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace os {
namespace {

// A window may go away between listing and asking about it; that is no reason to stop.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The child of the root window that holds `window`, or None.
Window TopLevelOf(Display* display, Window window, Window* root) {
    // For a window inside a frame, the first pass finds the frame as parent, the second finds the
    // root, and the frame is returned. Asking about the root itself gives None.
    for (;;) {
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, root, &parent, &children, &count)) return None;
        // Xlib allocates the list even though only the parent is wanted here.
        if (children) XFree(children);
        if (parent == *root || parent == None) return parent == None ? None : window;
        window = parent;
    }
}

bool Overlap(const XWindowAttributes& a, const XWindowAttributes& b) {
    // Touching edges do not overlap: x 0 with width 100 misses x 100.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Covered(Display* display, Window window) {
    Window root = None;
    const Window top = TopLevelOf(display, window, &root);
    XWindowAttributes own;
    if (top == None || !XGetWindowAttributes(display, top, &own)) return false;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count) || !children) return false;
    bool covered = false;
    Window* end = children + count;
    // If the top-level window has left the list, the search yields the end and the answer is
    // false.
    for (Window* above = std::find(children, end, top); above != end && !covered; ++above) {
        XWindowAttributes other;
        if (*above == top || !XGetWindowAttributes(display, *above, &other)) continue;
        covered = other.map_state == IsViewable && other.c_class == InputOutput && Overlap(own, other);
    }
    XFree(children);
    return covered;
}

}  // namespace

bool IsX11WindowCovered(void* connection, unsigned long window) {
    auto* display = static_cast<Display*>(connection);
    if (!display || !window) return false;
    // Errors of earlier requests reach the old handler before it is replaced; the second sync
    // collects ours before it returns.
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(&IgnoreXErrors);
    const bool covered = Covered(display, window);
    XSync(display, False);
    XSetErrorHandler(previous);
    return covered;
}

}  // namespace os
