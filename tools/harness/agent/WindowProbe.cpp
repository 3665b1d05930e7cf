/*
 * Finds windows in the program's live window tree and reports on them as text. A lookup goes
 * through the modal stack from its front, searching each modal's tree by name, class or child
 * position, and then judges whether the match is switched on, lies within the front modal and is
 * what a click at its centre would reach. The two reporting functions describe the whole tree from
 * the root, or a single window as key=value words. Nothing is cached, so each call reflects the
 * tree as it stands.
 */
#include "WindowProbe.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "Protocol.h"
#include "ui/TButton.h"
#include "ui/TText.h"
#include "ui/TWindow.h"
#include "ui/TWindowManager.h"

namespace harness {

namespace {

// Uses the object's dynamic type, so a TWindow reference to a button yields the button's class. If
// demangling fails, the mangled name is used.
std::string ClassName(const TWindow& window) {
    const char* mangled = typeid(window).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : mangled;
    // The demangler allocates its result with malloc, so it is released here once the name has
    // been copied; freeing null does nothing.
    std::free(readable);
    return name;
}

// One disabled ancestor is enough to switch off everything beneath it, so the whole parent chain
// is walked.
bool SwitchedOn(const TWindow* window) {
    for (const TWindow* w = window; w; w = w->GetParent()) {
        if (!w->HasFlag(kWindowEnabled)) return false;
    }
    return true;
}

// A window without a name (the game's board) is found by its class: "class:TGame".
TWindow* SearchClass(TWindow* from, const std::string& className) {
    // The match is exact and depth first: an object of a derived class is not found under its
    // base's name, and the first in tree order wins.
    if (ClassName(*from) == className) return from;
    for (TWindow* child : from->GetChildren()) {
        if (TWindow* found = SearchClass(child, className)) return found;
    }
    return nullptr;
}

TWindow* Search(TWindow* from, const std::string& name) {
    // "slider/#0": a child of a named window by its place (a slider's knob has no name).
    const size_t child = name.rfind("/#");
    // Splitting at the last "/#" lets places nest: "a/#1/#0" first resolves "a/#1", then takes its
    // child 0. Being tested before the class prefix, it also allows "class:TGame/#2". A place past
    // the last child gives null.
    if (child != std::string::npos) {
        TWindow* parent = Search(from, name.substr(0, child));
        const size_t index = static_cast<size_t>(std::strtoul(name.c_str() + child + 2, nullptr, 10));
        return parent && index < parent->GetChildren().size() ? parent->GetChildren()[index] : nullptr;
    }
    if (name.rfind("class:", 0) == 0) return SearchClass(from, name.substr(6));
    const TString wanted(name.c_str());
    if (from->GetName() == wanted) return from;
    return from->FindChild(wanted, -1);
}

void Describe(TWindow* window, int depth, TWindow* top, TWindow* focus, std::string& out) {
    const TRect r = window->GetGlobalRect();
    char line[512];
    // The star takes its width from depth * 2, so a window three levels down is indented by six
    // spaces.
    std::snprintf(line, sizeof line, "%*s%s '%s' (%d,%d)-(%d,%d) flags %#x%s%s\n", depth * 2, "",
                  ClassName(*window).c_str(), window->GetName().CStr(), r.left, r.top, r.right, r.bottom,
                  window->GetFlags(), window == top ? " [top modal]" : "", window == focus ? " [focus]" : "");
    out += line;
    for (TWindow* child : window->GetChildren()) Describe(child, depth + 1, top, focus, out);
}

}  // namespace

const char* StateName(TWindowState state) {
    switch (state) {
        case TWindowState::kMissing: return "missing";
        case TWindowState::kHidden: return "hidden";
        case TWindowState::kCovered: return "covered";
        case TWindowState::kShown: return "shown";
    }
    return "?";
}

TFoundWindow FindWindow(const std::string& name) {
    TFoundWindow found;
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager || name.empty()) return found;
    const std::vector<TWindow*> stack = manager->GetModalStack();
    if (stack.empty()) return found;
    // The first match wins, so a name present in several modals resolves to the one nearest the
    // front.
    for (TWindow* modal : stack) {
        if ((found.window = Search(modal, name))) break;
    }
    if (!found.window) return found;
    TWindow* top = stack.front();
    found.global = found.window->GetGlobalRect();
    // The order matters: a switched-off window counts as hidden even when it also lies outside the
    // front modal.
    if (!SwitchedOn(found.window)) {
        found.state = TWindowState::kHidden;
    } else if (found.window != top && !found.window->IsInside(top)) {
        found.state = TWindowState::kCovered;
    } else {
        found.state = TWindowState::kShown;
    }
    TPoint centre{(found.global.left + found.global.right) / 2, (found.global.top + found.global.bottom) / 2};
    // Converts the point in place, because the child lookup below is made on the front modal and
    // the rectangle is in global coordinates.
    top->GlobalToLocal(centre);
    TWindow* target = top->ChildFromPoint(centre, -1);
    // A descendant counts too, since the point may fall on a child of the window sought. Landing
    // on a sibling, a parent or nothing is no hit.
    found.hit = target && (target == found.window || target->IsInside(found.window));
    return found;
}

std::string DescribeWindows() {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindow* root = manager ? manager->GetRootWindow() : nullptr;
    if (!root) return "no windows\n";
    std::string out;
    Describe(root, 0, manager->GetTopModal(), manager->GetFocusWindow(), out);
    return out;
}

// The window must not be null. TAgent::Wait searches this line for " text=", the escaped value and
// a closing space, so the order and the single spaces are part of the format.
std::string InspectWindow(TWindow* window) {
    std::string out = "class=" + Escape(ClassName(*window));
    if (TText* text = WindowCast<TText>(window)) out += " text=" + Escape(text->GetText().CStr());
    if (TButton* button = WindowCast<TButton>(window)) {
        out += " state=" + std::to_string(button->GetState());
        out += std::string(" on=") + (button->IsOn() ? "1" : "0");
        out += " label=" + Escape(button->GetLabel().CStr());
    }
    TWindowManager* manager = TWindowManager::GetInstance();
    // Written for every window and always last, which guarantees that a text value before it is
    // followed by a space.
    out += std::string(" focus=") + (manager && manager->GetFocusWindow() == window ? "1" : "0");
    return out;
}

}  // namespace harness
