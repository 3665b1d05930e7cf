// Creating, finding and destroying windows, and installing the backend.

#include "os/window/WindowSystem.h"

namespace os {
namespace detail {

// The state is built on the first call, so code that runs during static initialisation can use it
// too, and every caller gets the same object.
TWindowSystem& System() {
    static TWindowSystem system;
    return system;
}

// The handle's number is the map key. Map entries stay where they are when others come or go, so
// the pointer holds until this window's own entry is erased; look the window up again after
// anything that may destroy it.
TWindowRecord* FindRecord(TWindowHandle window) {
    TWindowSystem& sys = System();
    auto it = sys.windows.find(reinterpret_cast<uintptr_t>(window));
    return it == sys.windows.end() ? nullptr : &it->second;
}

uint32_t Now() {
    TWindowSystem& sys = System();
    return sys.backend ? sys.backend->Now() : 0;
}

}  // namespace detail

using namespace detail;

TWindowHandle CreateWindow(const TWindowCreateInfo& info) {
    TWindowSystem& sys = System();
    // Only negative sizes are refused; a width or height of 0 goes on to the backend.
    if (!sys.backend || info.width < 0 || info.height < 0) return nullptr;
    TWindowRecord record;
    {
        std::lock_guard lock(sys.mutex);
        // The number is used up even when the host window then fails, so no later window gets the
        // same handle.
        record.handle = reinterpret_cast<TWindowHandle>(sys.nextId++);
    }
    record.procedure = info.procedure;
    record.userData = info.userData;
    record.parent = info.parent;
    record.title = info.title;
    record.style = info.style;
    record.exStyle = info.exStyle;
    // Right and bottom lie just outside: x 10 with width 100 gives right 110.
    record.rect = {info.x, info.y, info.x + info.width, info.y + info.height};
    record.visible = (info.style & kStyleVisible) != 0;
    // The record is not in the map yet, so a failure here leaves nothing to take out again.
    if (!sys.backend->CreateHostWindow(record.handle, info)) return nullptr;
    TRect placed;
    // The host may place the window elsewhere than asked; its answer replaces the requested
    // rectangle.
    if (sys.backend->GetHostWindowRect(record.handle, placed)) record.rect = placed;
    TWindowHandle handle = record.handle;
    // Set before the record is shared: once the lock is released another thread may already
    // have destroyed the window.
    record.paintPending = true;
    {
        std::lock_guard lock(sys.mutex);
        sys.windows.emplace(reinterpret_cast<uintptr_t>(handle), std::move(record));
    }
    return handle;
}

bool DestroyWindow(TWindowHandle window) {
    TWindowSystem& sys = System();
    if (!FindRecord(window)) return false;
    if (sys.capture == window) ReleaseCapture();
    // Sent while the record still exists, so the procedure can still read its user data. The mutex
    // is not held here: it is not recursive, and a procedure that destroys the window would lock
    // it a second time.
    SendMessage(window, kMsgDestroy, 0, 0);
    // The procedure may have destroyed the window itself meanwhile.
    if (!FindRecord(window)) return true;
    ForgetMouseWindow(window);
    if (sys.activeWindow == window) sys.activeWindow = nullptr;
    if (sys.focusWindow == window) sys.focusWindow = nullptr;
    sys.backend->DestroyHostWindow(window);
    std::lock_guard lock(sys.mutex);
    sys.windows.erase(reinterpret_cast<uintptr_t>(window));
    // Messages still queued for the window go under the same lock as its record, so they do not
    // outlast it.
    std::erase_if(sys.queue, [window](const TMsg& msg) { return msg.window == window; });
    return true;
}

bool IsWindow(TWindowHandle window) {
    TWindowSystem& sys = System();
    if (FindRecord(window)) return true;
    return window && sys.backend && sys.backend->IsForeignWindow(window);
}

TWindowHandle GetParent(TWindowHandle window) {
    TWindowRecord* record = FindRecord(window);
    return record ? record->parent : nullptr;
}

void* GetWindowUserData(TWindowHandle window) {
    TWindowRecord* record = FindRecord(window);
    return record ? record->userData : nullptr;
}

void SetWindowUserData(TWindowHandle window, void* data) {
    if (TWindowRecord* record = FindRecord(window)) record->userData = data;
}

uintptr_t WindowHandleToNumber(TWindowHandle window) { return reinterpret_cast<uintptr_t>(window); }

// A plain conversion without a lookup: the result may name no window, which IsWindow tells.
TWindowHandle WindowHandleFromNumber(uintptr_t number) { return reinterpret_cast<TWindowHandle>(number); }

void SetWindowBackend(std::unique_ptr<TWindowBackend> backend) {
    TWindowSystem& sys = System();
    // Runs while the old backend is still installed, since DestroyWindow calls it. The first entry
    // is fetched anew each time because a procedure may destroy further windows, which would
    // invalidate a kept iterator.
    while (!sys.windows.empty()) {
        DestroyWindow(sys.windows.begin()->second.handle);
    }
    {
        std::lock_guard lock(sys.mutex);
        sys.queue.clear();
        sys.quitPending = false;
        sys.quitCode = 0;
    }
    std::fill(std::begin(sys.keys), std::end(sys.keys), 0);
    std::fill(std::begin(sys.asyncKeys), std::end(sys.asyncKeys), 0);
    sys.mouseButtons = 0;
    sys.cursorX = 0;
    sys.cursorY = 0;
    sys.pointerWindow = nullptr;
    sys.capture = nullptr;
    sys.tracking = {};
    sys.activeWindow = nullptr;
    sys.focusWindow = nullptr;
    sys.activationClickPending = false;
    sys.cursorCount = 0;
    sys.systemCursor = TSystemCursor::kArrow;
    sys.hostCursorVisible = true;
    // Assigning destroys the old backend, after all state tied to it is reset. nextId keeps
    // counting, so handles from before stay dead.
    sys.backend = std::move(backend);
}

TWindowBackend* GetWindowBackend() { return System().backend.get(); }

}  // namespace os
