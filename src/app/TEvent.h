#pragma once
// The record in which the platform hands every input and window condition to the engine:
// the event pump fills one per call, the main loop and the window manager read it.

#include <cstdint>

enum TEventType : int32_t {
    kEventIdle = 1,
    kEventNone = 2,
    kEventClose = 3,
    kEventQuit = 4,
    kEventMouseDown = 5,    // left button down
    kEventMouseButton = 6,  // param: 1 right down, 0 right up, 3 middle down, 2 middle up,
                            // 4 X1 down, 5 X2 down, 6 wheel away from the user, 7 towards
    kEventMouseUp = 7,      // left button up
    kEventMouseMove = 8,
    kEventMouseLost = 9,
    kEventMouseHover = 10,
    kEventKeyDown = 11,
    kEventKeyUp = 12,
    kEventChar = 13,
    kEventRedraw = 14,
    // 15 is not used.
    kEventDisplayChanged = 16,
    kEventActivate = 17,
    kEventFullScreenToggled = 18,
};

// Bits of TEvent::modifiers.
inline constexpr int32_t kModifierShift = 1;
inline constexpr int32_t kModifierCtrl = 2;
inline constexpr int32_t kModifierAlt = 4;
inline constexpr int32_t kModifierExtended = 8;

struct TEvent {
    int32_t type = kEventNone;
    int32_t param = 0;
    int32_t x = 0;  // display coordinates, from 16-bit values sign-extended
    int32_t y = 0;
    int32_t modifiers = 0;
};
static_assert(sizeof(TEvent) == 20, "the event record is five 32-bit integers");
