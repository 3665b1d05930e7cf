// Key and text reports from the host become key messages with the lParam the engine reads.

#include "os/window/WindowHost.h"
#include "os/window/WindowSystem.h"

namespace os {

using namespace detail;

namespace {

bool AsyncDown(int virtualKey) { return (System().asyncKeys[virtualKey] & kKeyDownBit) != 0; }

}  // namespace

void HostKey(TWindowHandle window, int virtualKey, bool extended, bool down, bool repeat) {
    TWindowSystem& sys = System();
    if (!FindRecord(window) || virtualKey <= 0 || virtualKey >= kKeyCount) return;
    uint8_t& state = sys.asyncKeys[virtualKey];
    bool wasDown = (state & kKeyDownBit) != 0;
    if (down) {
        if (!wasDown) state ^= kKeyToggleBit;
        state |= kKeyDownBit;
    } else {
        state &= static_cast<uint8_t>(~kKeyDownBit);
    }
    bool alt = AsyncDown(kKeyMenu);
    // Keys pressed with Alt (and F10 alone) are system keys, unless Ctrl is held as well.
    bool system = (alt && !AsyncDown(kKeyControl)) || virtualKey == kKeyF10 ||
                  (virtualKey == kKeyMenu && !down && !AsyncDown(kKeyControl));
    // The scan-code byte stays 0: nothing above the layer reads it.
    intptr_t lParam = 1;
    if (extended) lParam |= kKeyBitExtended;
    if (alt) lParam |= kKeyBitAltContext;
    if (!down || repeat || wasDown) lParam |= kKeyBitPreviousDown;
    if (!down) lParam |= kKeyBitReleased;
    uint32_t message = down ? (system ? kMsgSysKeyDown : kMsgKeyDown) : (system ? kMsgSysKeyUp : kMsgKeyUp);
    Enqueue(window, message, static_cast<uintptr_t>(virtualKey), lParam);
}

void HostText(TWindowHandle window, std::string_view utf8) {
    if (!FindRecord(window)) return;
    intptr_t lParam = 1;
    if (AsyncDown(kKeyMenu)) lParam |= kKeyBitAltContext;
    for (char byte : utf8) {
        if (byte == 0) break;
        Enqueue(window, kMsgTextInput, static_cast<uint8_t>(byte), lParam);
    }
}

int16_t GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return 0;
    uint8_t state = System().keys[virtualKey];
    return static_cast<int16_t>(((state & kKeyDownBit) ? 0x8000 : 0) | (state & kKeyToggleBit));
}

int16_t GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return 0;
    return static_cast<int16_t>(AsyncDown(virtualKey) ? 0x8000 : 0);
}

}  // namespace os
