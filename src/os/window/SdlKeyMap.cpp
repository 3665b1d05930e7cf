/*
 * Translates an SDL key into a virtual key number and an extended flag, which the backend hands on
 * as a key message. The layout's letter or digit is tried first, then the key's physical position,
 * then two tables: one for keypad keys that depend on Num Lock, one for the remaining keys. The
 * first match wins, so the order of the tests decides the result. No state is kept between calls.
 */
#include "os/window/SdlKeyMap.h"

#include <SDL.h>

#include "os/window/VirtualKeys.h"

namespace os {

namespace {

struct TScancodeEntry {
    SDL_Scancode scancode;
    int virtualKey;
    // Separates keys that share a virtualKey: Return has false and keypad Enter true, and likewise
    // left and right Ctrl. The two Shift keys both have false, so they come out identical.
    bool extended;
};

// Keys found by their position; letters and digits go by the layout first (below).
constexpr TScancodeEntry kScancodes[] = {
    {SDL_SCANCODE_RETURN, kKeyReturn, false},
    {SDL_SCANCODE_ESCAPE, kKeyEscape, false},
    {SDL_SCANCODE_BACKSPACE, kKeyBack, false},
    {SDL_SCANCODE_TAB, kKeyTab, false},
    {SDL_SCANCODE_SPACE, kKeySpace, false},
    {SDL_SCANCODE_MINUS, kKeyOemMinus, false},
    {SDL_SCANCODE_EQUALS, kKeyOemPlus, false},
    {SDL_SCANCODE_LEFTBRACKET, kKeyOemLeftBracket, false},
    {SDL_SCANCODE_RIGHTBRACKET, kKeyOemRightBracket, false},
    {SDL_SCANCODE_BACKSLASH, kKeyOemBackslash, false},
    {SDL_SCANCODE_NONUSHASH, kKeyOemBackslash, false},
    {SDL_SCANCODE_SEMICOLON, kKeyOemSemicolon, false},
    {SDL_SCANCODE_APOSTROPHE, kKeyOemQuote, false},
    {SDL_SCANCODE_GRAVE, kKeyOemBackquote, false},
    {SDL_SCANCODE_COMMA, kKeyOemComma, false},
    {SDL_SCANCODE_PERIOD, kKeyOemPeriod, false},
    {SDL_SCANCODE_SLASH, kKeyOemSlash, false},
    {SDL_SCANCODE_NONUSBACKSLASH, kKeyOem102, false},
    {SDL_SCANCODE_CAPSLOCK, kKeyCapital, false},
    {SDL_SCANCODE_PRINTSCREEN, kKeySnapshot, true},
    {SDL_SCANCODE_SCROLLLOCK, kKeyScroll, false},
    {SDL_SCANCODE_PAUSE, kKeyPause, false},
    {SDL_SCANCODE_INSERT, kKeyInsert, true},
    {SDL_SCANCODE_HOME, kKeyHome, true},
    {SDL_SCANCODE_PAGEUP, kKeyPrior, true},
    {SDL_SCANCODE_DELETE, kKeyDelete, true},
    {SDL_SCANCODE_END, kKeyEnd, true},
    {SDL_SCANCODE_PAGEDOWN, kKeyNext, true},
    {SDL_SCANCODE_RIGHT, kKeyRight, true},
    {SDL_SCANCODE_LEFT, kKeyLeft, true},
    {SDL_SCANCODE_DOWN, kKeyDown, true},
    {SDL_SCANCODE_UP, kKeyUp, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, kKeyNumLock, true},
    {SDL_SCANCODE_KP_DIVIDE, kKeyDivide, true},
    {SDL_SCANCODE_KP_MULTIPLY, kKeyMultiply, false},
    {SDL_SCANCODE_KP_MINUS, kKeySubtract, false},
    {SDL_SCANCODE_KP_PLUS, kKeyAdd, false},
    {SDL_SCANCODE_KP_ENTER, kKeyReturn, true},
    {SDL_SCANCODE_APPLICATION, kKeyApps, true},
    {SDL_SCANCODE_LCTRL, kKeyControl, false},
    {SDL_SCANCODE_LSHIFT, kKeyShift, false},
    {SDL_SCANCODE_LALT, kKeyMenu, false},
    {SDL_SCANCODE_LGUI, kKeyLeftWin, true},
    {SDL_SCANCODE_RCTRL, kKeyControl, true},
    {SDL_SCANCODE_RSHIFT, kKeyShift, false},
    {SDL_SCANCODE_RALT, kKeyMenu, true},
    {SDL_SCANCODE_RGUI, kKeyRightWin, true},
};

// The keypad's digit keys and its point: digits with Num Lock, else the navigation keys of
// the same position (not extended: that bit tells them from the dedicated block).
struct TKeypadEntry {
    SDL_Scancode scancode;
    int withNumLock;
    int withoutNumLock;
};

// Keypad operators and Enter give the same key whatever Num Lock says, so they are in kScancodes
// instead.
constexpr TKeypadEntry kKeypad[] = {
    {SDL_SCANCODE_KP_0, kKeyNumpad0 + 0, kKeyInsert},  {SDL_SCANCODE_KP_1, kKeyNumpad0 + 1, kKeyEnd},
    {SDL_SCANCODE_KP_2, kKeyNumpad0 + 2, kKeyDown},    {SDL_SCANCODE_KP_3, kKeyNumpad0 + 3, kKeyNext},
    {SDL_SCANCODE_KP_4, kKeyNumpad0 + 4, kKeyLeft},    {SDL_SCANCODE_KP_5, kKeyNumpad0 + 5, kKeyClear},
    {SDL_SCANCODE_KP_6, kKeyNumpad0 + 6, kKeyRight},   {SDL_SCANCODE_KP_7, kKeyNumpad0 + 7, kKeyHome},
    {SDL_SCANCODE_KP_8, kKeyNumpad0 + 8, kKeyUp},      {SDL_SCANCODE_KP_9, kKeyNumpad0 + 9, kKeyPrior},
    {SDL_SCANCODE_KP_PERIOD, kKeyDecimal, kKeyDelete},
};

}  // namespace

TMappedKey MapSdlKey(int scancode, int32_t keycode, bool numLock) {
    // SDL keycodes for letters are lowercase ASCII, so SDLK_c gives 'A' + 2 = 'C'. On a French
    // layout the key at the US Q position reports SDLK_a and gives 'A'.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return {static_cast<int>('A' + (keycode - SDLK_a)), false};
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return {static_cast<int>(keycode), false};
    // Reached when the layout yields no Latin letter or digit, as on a Cyrillic one: the key then
    // counts as the US letter at its position.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return {'A' + (scancode - SDL_SCANCODE_A), false};
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return {'1' + (scancode - SDL_SCANCODE_1), false};
    // SDL numbers the 0 key after 9, so the offset from '1' would give ':' here.
    if (scancode == SDL_SCANCODE_0) return {'0', false};
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return {kKeyF1 + (scancode - SDL_SCANCODE_F1), false};
    // F13 does not follow F12 in SDL's numbering, hence a second range: F15 gives kKeyF1 + 12 + 2.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) {
        return {kKeyF1 + 12 + (scancode - SDL_SCANCODE_F13), false};
    }
    for (const TKeypadEntry& entry : kKeypad) {
        // Keypad 7 gives kKeyNumpad0 + 7 with Num Lock on and kKeyHome with it off.
        if (entry.scancode == scancode) return {numLock ? entry.withNumLock : entry.withoutNumLock, false};
    }
    for (const TScancodeEntry& entry : kScancodes) {
        if (entry.scancode == scancode) return {entry.virtualKey, entry.extended};
    }
    // For an unlisted key; the backend sends a key message only when virtualKey is not 0.
    return {};
}

}  // namespace os
