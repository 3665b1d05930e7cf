// The posted-message queue: posting, peeking with filters, waiting, quit and paint.

#include <algorithm>
#include <climits>

#include "os/window/WindowSystem.h"

namespace os {
namespace detail {

// Time and pointer position are stamped here, when the message is queued, not when the program
// takes it.
void Enqueue(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam, bool atFront) {
    TWindowSystem& sys = System();
    TMsg msg;
    msg.window = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = Now();
    msg.point = {sys.cursorX.load(std::memory_order_relaxed), sys.cursorY.load(std::memory_order_relaxed)};
    std::lock_guard lock(sys.mutex);
    if (atFront) {
        sys.queue.push_front(msg);
        return;
    }
    // Only the latest position of a moving pointer matters; the pump takes one message per
    // call, so a backlog of moves would delay everything behind it.
    if (message == kMsgMouseMove && !sys.queue.empty() && sys.queue.back().message == kMsgMouseMove &&
        sys.queue.back().window == window) {
        // Just the last entry is replaced, so order is kept: move, click, move stays three
        // messages, while two moves in a row become one with the newer stamp.
        sys.queue.back() = msg;
        return;
    }
    sys.queue.push_back(msg);
}

}  // namespace detail

using namespace detail;

namespace {

// Both limits 0 mean no filter; otherwise both ends are included.
bool InRange(uint32_t message, uint32_t first, uint32_t last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool ForWindow(const TMsg& msg, TWindowHandle filter) { return !filter || msg.window == filter; }

// The keyboard state follows the messages as the program takes them, so that a key
// message's handler sees the modifiers as they were when the key was pressed.
void NoteTakenKey(const TMsg& msg) {
    bool down = msg.message == kMsgKeyDown || msg.message == kMsgSysKeyDown;
    bool up = msg.message == kMsgKeyUp || msg.message == kMsgSysKeyUp;
    // A posted key message can carry an arbitrary wParam, so it is checked before it is used as an
    // index.
    if ((!down && !up) || msg.wParam >= static_cast<uintptr_t>(kKeyCount)) return;
    uint8_t& state = System().keys[msg.wParam];
    if (down) {
        // The toggle bit flips when the key goes from up to down. Repeats of a held key find the
        // down bit set and leave it, so two separate presses bring it back to where it was.
        if (!(state & kKeyDownBit)) state ^= kKeyToggleBit;
        state |= kKeyDownBit;
    } else {
        state &= static_cast<uint8_t>(~kKeyDownBit);
    }
}

// Takes the oldest message that passes both filters; those it skips keep their place.
bool TakeQueued(TMsg& msg, TWindowHandle window, uint32_t first, uint32_t last, bool remove) {
    TWindowSystem& sys = System();
    std::lock_guard lock(sys.mutex);
    auto it = std::find_if(sys.queue.begin(), sys.queue.end(), [&](const TMsg& queued) {
        return ForWindow(queued, window) && InRange(queued.message, first, last);
    });
    if (it != sys.queue.end()) {
        msg = *it;
        if (remove) sys.queue.erase(it);
        return true;
    }
    // Quit is a flag, not a queue entry, so matching messages posted before or after it are
    // delivered first. The window filter does not apply to it, and a peek without removal leaves
    // it pending.
    if (sys.quitPending && InRange(kMsgQuit, first, last)) {
        msg = {};
        msg.message = kMsgQuit;
        msg.wParam = static_cast<uintptr_t>(sys.quitCode);
        if (remove) sys.quitPending = false;
        return true;
    }
    return false;
}

bool TakePaint(TMsg& msg, TWindowHandle window, uint32_t first, uint32_t last) {
    if (!InRange(kMsgPaint, first, last)) return false;
    // The message is made up on the spot from the window's paint flag; hidden and minimized
    // windows keep their flag until they can be painted.
    for (auto& [id, record] : System().windows) {
        if (record.paintPending && record.visible && !record.minimized && (!window || record.handle == window)) {
            // The paint stays due until the window is validated, as the host would repeat it.
            msg = {};
            msg.window = record.handle;
            msg.message = kMsgPaint;
            msg.time = Now();
            return true;
        }
    }
    return false;
}

}  // namespace

// The host is pumped first, so what it queues can be returned by this same call. Queued messages
// come before a quit, and a paint comes last, when nothing else matches.
bool PeekMessage(TMsg& msg, TWindowHandle window, uint32_t first, uint32_t last, uint32_t remove) {
    TWindowSystem& sys = System();
    if (sys.backend) sys.backend->PumpEvents(0);
    CheckHover();
    bool removing = (remove & kPeekRemove) != 0;
    if (TakeQueued(msg, window, first, last, removing)) {
        // A message that was merely looked at will be seen again, so the key state changes when it
        // is removed.
        if (removing) NoteTakenKey(msg);
        return true;
    }
    return TakePaint(msg, window, first, last);
}

bool GetMessage(TMsg& msg, TWindowHandle window, uint32_t first, uint32_t last) {
    while (!PeekMessage(msg, window, first, last, kPeekRemove)) {
        if (!GetWindowBackend()) {
            // Nothing could ever arrive: report a quit rather than wait forever.
            msg = {};
            msg.message = kMsgQuit;
            break;
        }
        // The wait ends early when the queue grows. A quit or a due paint sets a flag without
        // growing it, so the 100 ms limit bounds how long those go unnoticed.
        WaitForInput(100, true);
    }
    return msg.message != kMsgQuit;
}

bool PostMessage(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    TWindowSystem& sys = System();
    if (window) {
        bool known;
        {
            // The lock covers the lookup alone and is released before Enqueue, which takes the
            // same mutex.
            std::lock_guard lock(sys.mutex);
            known = sys.windows.count(reinterpret_cast<uintptr_t>(window)) != 0;
        }
        if (!known) {
            return sys.backend && sys.backend->PostForeignMessage(window, message, wParam, lParam);
        }
    }
    Enqueue(window, message, wParam, lParam);
    return true;
}

void PostQuitMessage(int exitCode) {
    TWindowSystem& sys = System();
    std::lock_guard lock(sys.mutex);
    // A second call before the quit is taken replaces the exit code; one quit is reported.
    sys.quitPending = true;
    sys.quitCode = exitCode;
}

bool WaitForInput(uint32_t ms, bool wakeOnInput) {
    TWindowSystem& sys = System();
    if (!sys.backend) return false;
    uint32_t start = Now();
    auto queued = [&sys] {
        std::lock_guard lock(sys.mutex);
        return sys.queue.size();
    };
    // Messages already waiting at this point do not end the wait; the queue has to grow beyond
    // this count.
    size_t before = queued();
    for (;;) {
        // The unsigned difference stays right across the clock's wrap: from 0xFFFFFFF0 to 0x10 it
        // gives 32.
        uint32_t elapsed = Now() - start;
        if (elapsed >= ms) return false;
        // A hover that falls due sooner shortens the slice: with 70 ms left and a hover due in 20,
        // the pump gets 20 and CheckHover runs on time.
        uint32_t slice = std::min(ms - elapsed, HoverDueIn());
        sys.backend->PumpEvents(slice);
        CheckHover();
        if (wakeOnInput && queued() > before) return true;
    }
}

uint32_t GetMessageClock() { return Now(); }

void InvalidateWindow(TWindowHandle window) {
    // The flag does not count, so several invalidations before a paint lead to one paint; an
    // unknown window is ignored.
    if (TWindowRecord* record = FindRecord(window)) record->paintPending = true;
}

void ValidateWindow(TWindowHandle window) {
    if (TWindowRecord* record = FindRecord(window)) record->paintPending = false;
}

}  // namespace os
