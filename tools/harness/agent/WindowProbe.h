#pragma once
// What the player asks about the windows on screen: where a window of some name is and
// whether a click at its centre would reach it. Main thread only.

#include <string>

#include "core/TRect.h"

class TWindow;

namespace harness {

enum class TWindowState {
    kMissing,  // no window of that name is in the tree
    kHidden,   // it, or one of its parents, is switched off
    kCovered,  // it stands in a modal window under the top one, out of the player's reach
    kShown,    // on screen, in the top modal window
};

struct TFoundWindow {
    TWindow* window = nullptr;
    TWindowState state = TWindowState::kMissing;
    TRect global;      // in frame pixels
    bool hit = false;  // a click at the centre lands on the window or one of its children
};

// The topmost window of that name ("class:TGame" names a window by its class instead, and
// "name/#0" the first child of the named window): the modal stack is searched from its top down.
TFoundWindow FindWindow(const std::string& name);
const char* StateName(TWindowState state);
// Every window of the tree, one per line, indented by depth: class, name, global rectangle
// and flags, the top modal window and the keyboard focus marked.
std::string DescribeWindows();
// What the window shows, as key=value words: its class, its text (text windows and entries),
// a button's state, toggle and label, whether it has the keyboard focus.
std::string InspectWindow(TWindow* window);

}  // namespace harness
