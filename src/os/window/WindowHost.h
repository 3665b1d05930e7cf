#pragma once
// How a backend reports what happened on the host. The layer turns these reports into the
// posted and sent messages the window procedures see. Main thread only.

#include <cstdint>
#include <string_view>

#include "os/window/WindowTypes.h"

namespace os {

// A key went down (again, when `repeat`) or up. `extended` marks the keys of the second
// block (arrows, Insert, Delete, Home, End, Page Up/Down, right Ctrl and Alt, keypad Enter
// and slash). Alt held makes system-key messages with the Alt context bit.
void HostKey(TWindowHandle window, int virtualKey, bool extended, bool down, bool repeat);
// Text typed into the window: one kMsgTextInput per byte.
void HostText(TWindowHandle window, std::string_view utf8);

enum class THostButton { kLeft, kRight, kMiddle, kX1, kX2 };
// Positions are client coordinates of `window`.
void HostMouseMove(TWindowHandle window, int32_t x, int32_t y);
void HostMouseButton(TWindowHandle window, THostButton button, bool down, int32_t x, int32_t y);
// Positive `notches` turn the wheel away from the user.
void HostMouseWheel(TWindowHandle window, int notches);
void HostMouseLeave(TWindowHandle window);

void HostFocus(TWindowHandle window, bool gained);
void HostMinimized(TWindowHandle window, bool minimized);
void HostMoved(TWindowHandle window, int32_t x, int32_t y);
void HostResized(TWindowHandle window, int32_t width, int32_t height);
void HostCloseRequest(TWindowHandle window);
void HostExposed(TWindowHandle window);
// The desktop's mode changed: every window is sent kMsgDisplayChange.
void HostDisplayChanged(int32_t bitsPerPixel, int32_t width, int32_t height);

// Another program (the host that embeds us) sent the window a message. Only the user range
// (kMsgUser to kMsgUserLast) is taken, and posted like any other message; the rest would let
// that program close, quit or type into ours. False when the message was dropped.
bool HostForeignMessage(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The window went without the layer asking (a child goes with its parent's program): the
// procedure is sent kMsgDestroy and the window is no more.
void HostDestroyed(TWindowHandle window);

}  // namespace os
