#pragma once
// What a playing movie holds: the movie player control in its window, the window that keeps
// the mouse away from it, the cursor state to go back to, and the automation calls the
// movie is driven with. Made and deleted with its TFlashMovie.

#include <cstdint>
#include <memory>
#include <string>

#include "os/controlhost/ControlHost.h"

class TFlashControlHost {
public:
    explicit TFlashControlHost(bool cursorShown) : mCursorShown(cursorShown) {}

    // Member names are ASCII and widened byte by byte.
    bool GetDispId(const char* name, int32_t& id);
    // Calls the method with no argument, with `first` (ASCII) alone or with `first` and
    // `second` (UTF-8), in that order. A text result is stored as UTF-8 in `result` when
    // one is asked for. False when the container is gone, the control does not know the
    // method or the call fails.
    bool CallMethod(const char* name, const char* first = nullptr, const char* second = nullptr,
                    std::string* result = nullptr);
    // False, like CallMethod, when the property cannot be set or read.
    bool PutProperty(const char* name, const os::TAutomationValue& value);
    bool GetBoolProperty(const char* name, bool& value);
    // The player's major version; 0 when it cannot be asked.
    int GetFlashVersion();

    std::unique_ptr<os::TControlWindow> mContainer;
    std::unique_ptr<os::TInputBlocker> mBlocker;
    std::shared_ptr<os::TAutomation> mControl;
    // Whether the engine's cursor was shown when the movie started.
    bool mCursorShown;
    bool mTakesInput = false;

private:
    // The member's id, when the container is still there and the control knows the name.
    bool FindMember(const char* name, int32_t& id);
    bool Invoke(const char* name, os::TInvokeKind kind, const std::vector<os::TAutomationValue>& arguments,
                os::TAutomationValue& result);
};
