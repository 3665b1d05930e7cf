#pragma once
// The records the window layer hands to the engine: window handles, points, rectangles and
// messages, shaped the way the engine's window procedure and event pump read them.

#include <cstdint>

namespace os {

// A window handle names a window; it is never dereferenced. Handles are not reused, so a
// stale handle is simply no window any more (IsWindow), and null means "no window".
struct TWindowTag;
using TWindowHandle = TWindowTag*;

struct TPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Left and top inside, right and bottom outside.
struct TRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// One queued message: the window it is for (null for a message to the thread itself), its
// number, its two parameters, the layer's millisecond time when it was queued and the mouse
// position in screen coordinates at that moment.
struct TMsg {
    TWindowHandle window = nullptr;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint32_t time = 0;
    TPoint point;
};

// The window procedure: receives every dispatched and every sent message of its window.
using TWindowProcedure = intptr_t (*)(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace os
