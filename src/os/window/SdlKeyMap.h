#pragma once
// SDL key reports to virtual-key codes with the extended-key flag.

#include <cstdint>

namespace os {

struct TMappedKey {
    int virtualKey = 0;  // 0: a key the engine has no code for
    bool extended = false;
};

// `scancode` and `keycode` as SDL reports them; `numLock` whether Num Lock is on, which
// decides between the keypad's digits and its navigation keys.
TMappedKey MapSdlKey(int scancode, int32_t keycode, bool numLock);

}  // namespace os
