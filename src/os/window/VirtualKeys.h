#pragma once
// Virtual-key codes: the key numbers that key messages and the engine's key events carry.
// Letters and digits are their upper-case ASCII codes ('A'..'Z', '0'..'9').

namespace os {

inline constexpr int kKeyBack = 0x08;
inline constexpr int kKeyTab = 0x09;
inline constexpr int kKeyClear = 0x0C;
inline constexpr int kKeyReturn = 0x0D;
inline constexpr int kKeyShift = 0x10;
inline constexpr int kKeyControl = 0x11;
inline constexpr int kKeyMenu = 0x12;  // Alt
inline constexpr int kKeyPause = 0x13;
inline constexpr int kKeyCapital = 0x14;
inline constexpr int kKeyEscape = 0x1B;
inline constexpr int kKeySpace = 0x20;
inline constexpr int kKeyPrior = 0x21;  // Page Up
inline constexpr int kKeyNext = 0x22;   // Page Down
inline constexpr int kKeyEnd = 0x23;
inline constexpr int kKeyHome = 0x24;
inline constexpr int kKeyLeft = 0x25;
inline constexpr int kKeyUp = 0x26;
inline constexpr int kKeyRight = 0x27;
inline constexpr int kKeyDown = 0x28;
inline constexpr int kKeySnapshot = 0x2C;
inline constexpr int kKeyInsert = 0x2D;
inline constexpr int kKeyDelete = 0x2E;
inline constexpr int kKeyLeftWin = 0x5B;
inline constexpr int kKeyRightWin = 0x5C;
inline constexpr int kKeyApps = 0x5D;
inline constexpr int kKeyNumpad0 = 0x60;  // .. kKeyNumpad0 + 9
inline constexpr int kKeyMultiply = 0x6A;
inline constexpr int kKeyAdd = 0x6B;
inline constexpr int kKeySubtract = 0x6D;
inline constexpr int kKeyDecimal = 0x6E;
inline constexpr int kKeyDivide = 0x6F;
inline constexpr int kKeyF1 = 0x70;  // .. kKeyF1 + 23 for F24
inline constexpr int kKeyF4 = 0x73;
inline constexpr int kKeyF10 = 0x79;
inline constexpr int kKeyNumLock = 0x90;
inline constexpr int kKeyScroll = 0x91;
inline constexpr int kKeyOemSemicolon = 0xBA;
inline constexpr int kKeyOemPlus = 0xBB;
inline constexpr int kKeyOemComma = 0xBC;
inline constexpr int kKeyOemMinus = 0xBD;
inline constexpr int kKeyOemPeriod = 0xBE;
inline constexpr int kKeyOemSlash = 0xBF;
inline constexpr int kKeyOemBackquote = 0xC0;
inline constexpr int kKeyOemLeftBracket = 0xDB;
inline constexpr int kKeyOemBackslash = 0xDC;
inline constexpr int kKeyOemRightBracket = 0xDD;
inline constexpr int kKeyOemQuote = 0xDE;
inline constexpr int kKeyOem102 = 0xE2;  // the extra key beside left Shift on some keyboards

// Key states are kept for codes below this.
inline constexpr int kKeyCount = 256;

}  // namespace os
