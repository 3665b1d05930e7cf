// Character messages made from key and text messages.

#include "os/window/WindowSystem.h"

namespace os {

namespace {

// The keys whose characters the host's text input does not deliver.
int ControlCharacter(uintptr_t virtualKey) {
    switch (virtualKey) {
        case kKeyBack: return 8;
        case kKeyTab: return 9;
        case kKeyReturn: return 13;
        case kKeyEscape: return 27;
        default: return 0;
    }
}

}  // namespace

bool TranslateMessage(const TMsg& msg) {
    int character = 0;
    bool alt = false;
    switch (msg.message) {
        case kMsgKeyDown: character = ControlCharacter(msg.wParam); break;
        case kMsgSysKeyDown:
            character = ControlCharacter(msg.wParam);
            alt = (msg.lParam & kKeyBitAltContext) != 0;
            break;
        case kMsgTextInput:
            character = static_cast<int>(msg.wParam & 0xFF);
            alt = (msg.lParam & kKeyBitAltContext) != 0;
            break;
        default: return false;
    }
    if (character == 0) return false;
    // The character belongs to the key just taken, so it comes out of the queue next.
    detail::Enqueue(msg.window, alt ? kMsgSysChar : kMsgChar, static_cast<uintptr_t>(character), msg.lParam, true);
    return true;
}

}  // namespace os
