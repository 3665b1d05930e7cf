/*
 * Checks the mapping from SDL keys to virtual keys against a table, one row per key. Each row
 * gives the physical key, the key by layout and the Num Lock state, then the virtual key and
 * extended flag expected from MapSdlKey. The mapping is called directly, so neither SDL's video
 * nor a window is needed.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "os/window/SdlKeyMap.h"
#include "os/window/VirtualKeys.h"

namespace os {
namespace {

struct TKeyCase {
    const char* name;
    // The position on the keyboard, whatever the layout.
    SDL_Scancode scancode;
    // What the layout puts on that position. It decides for Latin letters: position Q with SDLK_a
    // gives 'A'.
    SDL_Keycode keycode;
    // Matters to the keypad rows: 8 is kKeyNumpad0 + 8 with it and kKeyUp without.
    bool numLock;
    int virtualKey;
    // Separates keys that share a virtual key, such as Enter and keypad Enter, or left and right
    // Ctrl.
    bool extended;
};

// Several rows guard a special case. A keycode that is no Latin letter falls back to the position,
// so 0x0437 on position Z gives 'Z'. The arrow Up is extended while keypad 8 without Num Lock
// gives the same kKeyUp unextended. Right Shift is not extended, unlike right Ctrl and right Alt.
// A key with no counterpart gives 0, so callers can tell that there is nothing to report.
const TKeyCase kKeyCases[] = {
    {"letter", SDL_SCANCODE_A, SDLK_a, false, 'A', false},
    {"letter by layout", SDL_SCANCODE_Q, SDLK_a, false, 'A', false},
    {"letter of a non-Latin layout by position", SDL_SCANCODE_Z, 0x0437, false, 'Z', false},
    {"digit", SDL_SCANCODE_7, SDLK_7, false, '7', false},
    {"zero", SDL_SCANCODE_0, SDLK_0, false, '0', false},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, false, kKeyF1, false},
    {"F4", SDL_SCANCODE_F4, SDLK_F4, false, kKeyF4, false},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, false, kKeyF1 + 11, false},
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, false, kKeyReturn, false},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, false, kKeyReturn, true},
    {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false, kKeyEscape, false},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, false, kKeyBack, false},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, false, kKeyTab, false},
    {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, false, kKeySpace, false},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, false, kKeyLeft, true},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, false, kKeyRight, true},
    {"Up", SDL_SCANCODE_UP, SDLK_UP, false, kKeyUp, true},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, false, kKeyDown, true},
    {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, false, kKeyInsert, true},
    {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, false, kKeyDelete, true},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, false, kKeyHome, true},
    {"End", SDL_SCANCODE_END, SDLK_END, false, kKeyEnd, true},
    {"Page Up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, false, kKeyPrior, true},
    {"Page Down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, false, kKeyNext, true},
    {"left Ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, false, kKeyControl, false},
    {"right Ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, false, kKeyControl, true},
    {"left Alt", SDL_SCANCODE_LALT, SDLK_LALT, false, kKeyMenu, false},
    {"right Alt", SDL_SCANCODE_RALT, SDLK_RALT, false, kKeyMenu, true},
    {"left Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false, kKeyShift, false},
    {"right Shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, false, kKeyShift, false},
    {"keypad slash", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, false, kKeyDivide, true},
    {"keypad star", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, false, kKeyMultiply, false},
    {"keypad 8 with Num Lock", SDL_SCANCODE_KP_8, SDLK_KP_8, true, kKeyNumpad0 + 8, false},
    {"keypad 8 without Num Lock", SDL_SCANCODE_KP_8, SDLK_KP_8, false, kKeyUp, false},
    {"keypad 0 without Num Lock", SDL_SCANCODE_KP_0, SDLK_KP_0, false, kKeyInsert, false},
    {"keypad point without Num Lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, false, kKeyDelete, false},
    {"keypad point with Num Lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, true, kKeyDecimal, false},
    {"minus", SDL_SCANCODE_MINUS, SDLK_MINUS, false, kKeyOemMinus, false},
    {"comma", SDL_SCANCODE_COMMA, SDLK_COMMA, false, kKeyOemComma, false},
    {"unknown key", SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY, false, 0, false},
};

TEST(SdlKeyMap, MapsKeysToVirtualKeysWithTheExtendedFlag) {
    for (const TKeyCase& c : kKeyCases) {
        TMappedKey mapped = MapSdlKey(c.scancode, c.keycode, c.numLock);
        // The row's name goes into the failure, since the line number is the same for the whole
        // table.
        EXPECT_EQ(mapped.virtualKey, c.virtualKey) << c.name;
        EXPECT_EQ(mapped.extended, c.extended) << c.name;
    }
}

}  // namespace
}  // namespace os
