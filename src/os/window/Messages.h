#pragma once
// Message numbers and parameter layouts. The numbers are the ones the engine's window
// procedure and event pump switch on; their order matters for the filter ranges of PeekMessage.

#include <cstdint>

namespace os {

// Window messages.
inline constexpr uint32_t kMsgNull = 0x0000;
inline constexpr uint32_t kMsgDestroy = 0x0002;
inline constexpr uint32_t kMsgSize = 0x0005;  // wParam kSize*, lParam width | height << 16
inline constexpr uint32_t kMsgSetFocus = 0x0007;
inline constexpr uint32_t kMsgKillFocus = 0x0008;
inline constexpr uint32_t kMsgPaint = 0x000F;
inline constexpr uint32_t kMsgClose = 0x0010;
inline constexpr uint32_t kMsgQuit = 0x0012;  // wParam the exit code
inline constexpr uint32_t kMsgEraseBackground = 0x0014;
inline constexpr uint32_t kMsgActivateApp = 0x001C;    // wParam 1 active, 0 inactive
inline constexpr uint32_t kMsgSetCursor = 0x0020;      // lParam hit test | mouse message << 16
inline constexpr uint32_t kMsgMouseActivate = 0x0021;  // lParam hit test | mouse message << 16
inline constexpr uint32_t kMsgDisplayChange = 0x007E;  // wParam bits per pixel, lParam w | h << 16
inline constexpr uint32_t kMsgNcHitTest = 0x0084;      // lParam screen x | y << 16
inline constexpr uint32_t kMsgKeyDown = 0x0100;
inline constexpr uint32_t kMsgKeyUp = 0x0101;
inline constexpr uint32_t kMsgChar = 0x0102;
inline constexpr uint32_t kMsgSysKeyDown = 0x0104;
inline constexpr uint32_t kMsgSysKeyUp = 0x0105;
inline constexpr uint32_t kMsgSysChar = 0x0106;
inline constexpr uint32_t kMsgKeyFirst = kMsgKeyDown;
inline constexpr uint32_t kMsgKeyLast = 0x0109;
inline constexpr uint32_t kMsgSysCommand = 0x0112;  // wParam kSysCommand*
inline constexpr uint32_t kMsgInitMenuPopup = 0x0117;
inline constexpr uint32_t kMsgMouseMove = 0x0200;  // wParam key flags, lParam client x | y << 16
inline constexpr uint32_t kMsgLButtonDown = 0x0201;
inline constexpr uint32_t kMsgLButtonUp = 0x0202;
inline constexpr uint32_t kMsgRButtonDown = 0x0204;
inline constexpr uint32_t kMsgRButtonUp = 0x0205;
inline constexpr uint32_t kMsgMButtonDown = 0x0207;
inline constexpr uint32_t kMsgMButtonUp = 0x0208;
inline constexpr uint32_t kMsgMouseWheel = 0x020A;   // wParam key flags | delta << 16, lParam screen
inline constexpr uint32_t kMsgXButtonDown = 0x020B;  // wParam key flags | kXButton* << 16
inline constexpr uint32_t kMsgXButtonUp = 0x020C;
inline constexpr uint32_t kMsgMouseFirst = kMsgMouseMove;
inline constexpr uint32_t kMsgMouseLast = kMsgXButtonUp;
inline constexpr uint32_t kMsgCaptureChanged = 0x0215;  // lParam the window taking the capture
inline constexpr uint32_t kMsgMouseHover = 0x02A1;      // wParam key flags, lParam client x | y << 16
inline constexpr uint32_t kMsgMouseLeave = 0x02A3;
// One byte of typed text, as the host delivered it; TranslateMessage turns it into a
// character message. Our own number, outside the ranges above.
inline constexpr uint32_t kMsgTextInput = 0x03F0;  // wParam the byte, lParam as a key message
inline constexpr uint32_t kMsgUser = 0x0400;
// The last number of the user range: what a program of its own may send a window.
inline constexpr uint32_t kMsgUserLast = 0x7FFF;

// kMsgSize kinds.
inline constexpr uintptr_t kSizeRestored = 0;
inline constexpr uintptr_t kSizeMinimized = 1;
inline constexpr uintptr_t kSizeMaximized = 2;

// kMsgSysCommand commands.
inline constexpr uintptr_t kSysCommandSize = 0xF000;
inline constexpr uintptr_t kSysCommandClose = 0xF060;

// Hit-test results of kMsgNcHitTest.
inline constexpr intptr_t kHitNowhere = 0;
inline constexpr intptr_t kHitClient = 1;

// kMsgMouseActivate answers.
inline constexpr intptr_t kMouseActivate = 1;

// Key flags in the wParam of mouse messages.
inline constexpr uintptr_t kKeyFlagLButton = 0x0001;
inline constexpr uintptr_t kKeyFlagRButton = 0x0002;
inline constexpr uintptr_t kKeyFlagShift = 0x0004;
inline constexpr uintptr_t kKeyFlagControl = 0x0008;
inline constexpr uintptr_t kKeyFlagMButton = 0x0010;
inline constexpr uintptr_t kKeyFlagXButton1 = 0x0020;
inline constexpr uintptr_t kKeyFlagXButton2 = 0x0040;

// The high word of kMsgXButtonDown/Up.
inline constexpr uint32_t kXButton1 = 1;
inline constexpr uint32_t kXButton2 = 2;

// One notch of the wheel.
inline constexpr int kWheelDelta = 120;

// Key message lParam: repeat count in bits 0..15, scan code in 16..23, then these bits.
inline constexpr intptr_t kKeyBitExtended = intptr_t{1} << 24;
inline constexpr intptr_t kKeyBitAltContext = intptr_t{1} << 29;
inline constexpr intptr_t kKeyBitPreviousDown = intptr_t{1} << 30;
inline constexpr intptr_t kKeyBitReleased = intptr_t{1} << 31;

// Two signed 16-bit coordinates packed into a parameter, the way mouse messages carry them.
constexpr intptr_t MakePointParam(int32_t x, int32_t y) {
    return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                                 (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}
constexpr int32_t PointParamX(intptr_t param) { return static_cast<int16_t>(param & 0xFFFF); }
constexpr int32_t PointParamY(intptr_t param) { return static_cast<int16_t>((param >> 16) & 0xFFFF); }

// The wheel delta in the high word of kMsgMouseWheel's wParam.
constexpr int32_t WheelDelta(uintptr_t wParam) { return static_cast<int16_t>((wParam >> 16) & 0xFFFF); }

}  // namespace os
