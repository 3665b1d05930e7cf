/*
 * Runs the window layer against a timed list of input steps and a record of host windows held in
 * memory. The Script functions build steps, Play merges them by time, and PumpEvents or Advance
 * move the clock and hand due steps through PlayDue to Deliver, which calls the Host functions or
 * posts and sends messages directly. In the other direction, the layer's requests are written into
 * mWindows, where HostWindow reads them back. Played steps stay in mScript; mNext separates them
 * from the pending ones, which must remain sorted by time. Foreign windows and their messages are
 * kept apart under mForeignMutex.
 */
#include "os/window/ScriptedBackend.h"

#include <algorithm>
#include <utility>
#include <cstdint>

namespace os {

namespace {

// Time stays 0 and window null unless set later, so such a step is due at the next pump and goes
// to mFirstWindow.
TScriptedInput Make(TScriptedKind kind) {
    TScriptedInput input;
    input.kind = kind;
    return input;
}

}  // namespace

TScriptedInput TScriptedInput::At(uint32_t ms) const {
    TScriptedInput copy = *this;
    copy.time = ms;
    return copy;
}

TScriptedInput ScriptPost(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    TScriptedInput input = Make(TScriptedKind::kPost);
    input.message = message;
    input.wParam = wParam;
    input.lParam = lParam;
    return input;
}

TScriptedInput ScriptSend(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    TScriptedInput input = ScriptPost(message, wParam, lParam);
    input.kind = TScriptedKind::kSend;
    return input;
}

TScriptedInput ScriptKey(int virtualKey, bool down, bool extended) {
    TScriptedInput input = Make(TScriptedKind::kKey);
    input.key = virtualKey;
    input.on = down;
    input.extended = extended;
    return input;
}

TScriptedInput ScriptText(const std::string& utf8) {
    TScriptedInput input = Make(TScriptedKind::kText);
    input.text = utf8;
    return input;
}

TScriptedInput ScriptMove(int32_t x, int32_t y) {
    TScriptedInput input = Make(TScriptedKind::kMouseMove);
    input.x = x;
    input.y = y;
    return input;
}

TScriptedInput ScriptButton(THostButton button, bool down, int32_t x, int32_t y) {
    TScriptedInput input = ScriptMove(x, y);
    input.kind = TScriptedKind::kMouseButton;
    input.button = button;
    input.on = down;
    return input;
}

TScriptedInput ScriptWheel(int notches) {
    TScriptedInput input = Make(TScriptedKind::kWheel);
    input.z = notches;
    return input;
}

TScriptedInput ScriptLeave() { return Make(TScriptedKind::kMouseLeave); }

TScriptedInput ScriptFocus(bool gained) {
    TScriptedInput input = Make(TScriptedKind::kFocus);
    input.on = gained;
    return input;
}

TScriptedInput ScriptMinimize(bool minimized) {
    TScriptedInput input = Make(TScriptedKind::kMinimize);
    input.on = minimized;
    return input;
}

TScriptedInput ScriptMoveWindow(int32_t x, int32_t y) {
    TScriptedInput input = ScriptMove(x, y);
    input.kind = TScriptedKind::kMove;
    return input;
}

TScriptedInput ScriptResize(int32_t width, int32_t height) {
    TScriptedInput input = ScriptMove(width, height);
    input.kind = TScriptedKind::kResize;
    return input;
}

TScriptedInput ScriptCloseRequest() { return Make(TScriptedKind::kCloseRequest); }

TScriptedInput ScriptExpose() { return Make(TScriptedKind::kExpose); }

TScriptedInput ScriptDisplayChange(int32_t bitsPerPixel, int32_t width, int32_t height) {
    TScriptedInput input = ScriptMove(width, height);
    input.kind = TScriptedKind::kDisplayChange;
    input.z = bitsPerPixel;
    return input;
}

TScriptedInput ScriptHostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    TScriptedInput input = ScriptPost(message, wParam, lParam);
    input.kind = TScriptedKind::kHostMessage;
    return input;
}

void TScriptedBackend::Play(const std::vector<TScriptedInput>& inputs) {
    for (const TScriptedInput& input : inputs) {
        // Searching from mNext keeps new steps out of the part already played, and upper_bound
        // puts equal times behind earlier ones. With 10, 20, 20 pending, a new 20 goes last and a
        // 5 goes first. The position is looked up anew for each step because insert invalidates
        // iterators.
        auto at = std::upper_bound(mScript.begin() + static_cast<std::ptrdiff_t>(mNext), mScript.end(), input,
                                   [](const TScriptedInput& a, const TScriptedInput& b) { return a.time < b.time; });
        mScript.insert(at, input);
    }
}

void TScriptedBackend::Advance(uint32_t ms) {
    uint32_t end = mClock + ms;
    // Called from within a delivery, this only moves the clock; the PlayDue loop already running
    // sees the new time and plays what came due after the current step.
    if (mPlaying) {
        mClock = end;
        return;
    }
    while (mNext < mScript.size() && mScript[mNext].time <= end) {
        // The clock stops at each step's time, so Now() reads right during delivery: from 0,
        // Advance(100) with steps at 30 and 80 passes 30, 80 and 100. The max keeps an overdue
        // step from turning the clock back.
        mClock = std::max(mClock.load(), mScript[mNext].time);
        PlayDue();
    }
    mClock = end;
}

void TScriptedBackend::PumpEvents(uint32_t maxWaitMs) {
    // A step already due is played without moving the clock, however long the allowed wait.
    bool due = mNext < mScript.size() && mScript[mNext].time <= mClock;
    if (!due && maxWaitMs > 0) {
        // Waiting: the clock jumps to the next step, or by the whole wait when none comes.
        uint32_t end = mClock + maxWaitMs;
        bool comes = mNext < mScript.size() && mScript[mNext].time <= end;
        // At clock 100 with a wait of 50, a step at 120 moves the clock to 120, while one at 170
        // stays pending and the clock goes to 150.
        mClock = comes ? std::max(mClock.load(), mScript[mNext].time) : end;
    }
    PlayDue();
}

void TScriptedBackend::PlayDue() {
    // A procedure that peeks while a step is being delivered must not play the next one
    // inside it: steps happen one after the other, as on a host.
    if (mPlaying) return;
    mPlaying = true;
    while (mNext < mScript.size() && mScript[mNext].time <= mClock) {
        // Copied and counted as played before delivery: a procedure may call Play, which can
        // reallocate mScript and inserts from mNext on.
        TScriptedInput input = mScript[mNext++];
        Deliver(input);
    }
    mPlaying = false;
}

void TScriptedBackend::Deliver(const TScriptedInput& input) {
    TWindowHandle window = input.window ? input.window : mFirstWindow;
    switch (input.kind) {
        case TScriptedKind::kPost: PostMessage(window, input.message, input.wParam, input.lParam); break;
        case TScriptedKind::kSend: SendMessage(window, input.message, input.wParam, input.lParam); break;
        case TScriptedKind::kKey: HostKey(window, input.key, input.extended, input.on, false); break;
        case TScriptedKind::kText: HostText(window, input.text); break;
        case TScriptedKind::kMouseMove: HostMouseMove(window, input.x, input.y); break;
        case TScriptedKind::kMouseButton: HostMouseButton(window, input.button, input.on, input.x, input.y); break;
        case TScriptedKind::kWheel: HostMouseWheel(window, input.z); break;
        case TScriptedKind::kMouseLeave: HostMouseLeave(window); break;
        case TScriptedKind::kFocus: HostFocus(window, input.on); break;
        case TScriptedKind::kMinimize: HostMinimized(window, input.on); break;
        case TScriptedKind::kMove: HostMoved(window, input.x, input.y); break;
        case TScriptedKind::kResize: HostResized(window, input.x, input.y); break;
        case TScriptedKind::kCloseRequest: HostCloseRequest(window); break;
        case TScriptedKind::kExpose: HostExposed(window); break;
        // The only kind that ignores the window: z holds the bits per pixel, x and y the size.
        case TScriptedKind::kDisplayChange: HostDisplayChanged(input.z, input.x, input.y); break;
        case TScriptedKind::kHostMessage: HostForeignMessage(window, input.message, input.wParam, input.lParam); break;
    }
}

bool TScriptedBackend::CreateHostWindow(TWindowHandle window, const TWindowCreateInfo& info) {
    if (mFailCreate) return false;
    THostWindow& host = mWindows[window];
    host.rect = {info.x, info.y, info.x + info.width, info.y + info.height};
    host.title = info.title;
    // The first pixel is read only when there is at least one; without a usable icon the recorded
    // sizes aren't touched.
    if (info.icon.pixels && info.icon.width > 0 && info.icon.height > 0) {
        host.iconWidth = info.icon.width;
        host.iconHeight = info.icon.height;
        host.iconTopLeft = info.icon.pixels[0];
    }
    host.style = info.style;
    host.exStyle = info.exStyle;
    host.parent = info.parent;
    if (!mFirstWindow) mFirstWindow = window;
    return true;
}

void TScriptedBackend::DestroyHostWindow(TWindowHandle window) {
    mWindows.erase(window);
    // The replacement is the first in map order, which needn't be the oldest window left. With
    // none left it becomes null, and the next window created takes the place.
    if (mFirstWindow == window) mFirstWindow = mWindows.empty() ? nullptr : mWindows.begin()->first;
}

bool TScriptedBackend::GetHostWindowRect(TWindowHandle window, TRect& screenRect) {
    auto it = mWindows.find(window);
    if (it == mWindows.end()) return false;
    screenRect = it->second.rect;
    return true;
}

void TScriptedBackend::SetHostWindowTitle(TWindowHandle window, const std::string& title) {
    if (auto it = mWindows.find(window); it != mWindows.end()) it->second.title = title;
}

// Only records the rectangle; no HostMoved or HostResized is called from here, so a test that
// needs one scripts it as a step.
void TScriptedBackend::SetHostWindowRect(TWindowHandle window, const TRect& screenRect) {
    if (auto it = mWindows.find(window); it != mWindows.end()) it->second.rect = screenRect;
}

void TScriptedBackend::SetHostWindowStyle(TWindowHandle window, uint32_t style, uint32_t exStyle) {
    if (auto it = mWindows.find(window); it != mWindows.end()) {
        it->second.style = style;
        it->second.exStyle = exStyle;
    }
}

void TScriptedBackend::ShowHostWindow(TWindowHandle window, int command) {
    if (auto it = mWindows.find(window); it != mWindows.end()) it->second.lastShowCommand = command;
}

bool TScriptedBackend::RaiseHostWindow(TWindowHandle window) {
    auto it = mWindows.find(window);
    if (mFailRaise || it == mWindows.end()) return false;
    ++it->second.raised;
    it->second.covered = false;
    return true;
}

bool TScriptedBackend::IsHostWindowCovered(TWindowHandle window) {
    auto it = mWindows.find(window);
    return it != mWindows.end() && it->second.covered;
}

void TScriptedBackend::CoverHostWindow(TWindowHandle window, bool covered) {
    if (auto it = mWindows.find(window); it != mWindows.end()) it->second.covered = covered;
}

bool TScriptedBackend::ReparentHostWindow(TWindowHandle window, TWindowHandle parent) {
    auto it = mWindows.find(window);
    if (it == mWindows.end()) return false;
    it->second.parent = parent;
    return true;
}

bool TScriptedBackend::SetHostFullScreen(TWindowHandle window, bool fullScreen, int32_t modeWidth, int32_t modeHeight,
                                         TRect& screenRect) {
    auto it = mWindows.find(window);
    if (mFailFullScreen || it == mWindows.end()) return false;
    THostWindow& host = it->second;
    host.fullScreen = fullScreen;
    host.modeWidth = host.modeHeight = 0;
    // Leaving full screen writes neither host.rect nor screenRect.
    if (!fullScreen) return true;
    TRect monitor;
    if (!GetHostMonitorRect(window, monitor)) return false;
    const bool offered = std::any_of(mModes.begin(), mModes.end(), [&](const std::pair<int32_t, int32_t>& mode) {
        return mode.first == modeWidth && mode.second == modeHeight;
    });
    // Only an exact match in mModes changes the size. 1280 x 720 on a monitor at (1920, 0) gives
    // right 3200 and bottom 720; without a match the window fills the whole monitor.
    if (offered) {
        host.modeWidth = modeWidth;
        host.modeHeight = modeHeight;
        monitor.right = monitor.left + modeWidth;
        monitor.bottom = monitor.top + modeHeight;
    }
    host.rect = monitor;
    screenRect = monitor;
    return true;
}

bool TScriptedBackend::GetDesktopSize(int32_t& width, int32_t& height) {
    width = mDesktopWidth;
    height = mDesktopHeight;
    return true;
}

bool TScriptedBackend::GetHostMonitorRect(TWindowHandle window, TRect& rect) {
    auto it = mWindows.find(window);
    if (it == mWindows.end()) return false;
    if (mMonitors.empty()) return TWindowBackend::GetHostMonitorRect(window, rect);
    // The monitor sharing the most area with the window; without any, the nearest one.
    const TRect& w = it->second.rect;
    // Starting at -1 lets the first monitor win even with no overlap.
    int64_t bestArea = -1, bestDistance = INT64_MAX;
    for (const TRect& m : mMonitors) {
        const int64_t width = std::min(w.right, m.right) - std::max(w.left, m.left);
        const int64_t height = std::min(w.bottom, m.bottom) - std::max(w.top, m.top);
        // Both overlaps must be positive, or two negative ones would multiply into a positive
        // area.
        const int64_t area = width > 0 && height > 0 ? width * height : 0;
        // The gap on this axis, 0 when the ranges meet: a window from x 2000 to 2100 is 80 from a
        // monitor ending at 1920. Squares are enough for comparing, so no root is taken.
        const int64_t dx = std::max<int64_t>({0, m.left - w.right, w.left - m.right});
        const int64_t dy = std::max<int64_t>({0, m.top - w.bottom, w.top - m.bottom});
        const int64_t distance = dx * dx + dy * dy;
        // Strict comparisons keep the monitor listed first on a tie; distance matters only while
        // no monitor overlaps.
        if (area > bestArea || (area == 0 && bestArea == 0 && distance < bestDistance)) {
            bestArea = area;
            bestDistance = distance;
            rect = m;
        }
    }
    return true;
}

bool TScriptedBackend::SetClipboardText(const std::string& text) {
    if (mFailClipboard) return false;
    mClipboard = text;
    return true;
}

bool TScriptedBackend::IsForeignWindow(TWindowHandle window) {
    std::lock_guard lock(mForeignMutex);
    return mForeignReachable && mForeignWindows.count(window) != 0;
}

bool TScriptedBackend::GetForeignWindowSize(TWindowHandle window, int32_t& width, int32_t& height) {
    std::lock_guard lock(mForeignMutex);
    auto it = mForeignWindows.find(window);
    if (it == mForeignWindows.end()) return false;
    width = it->second.right - it->second.left;
    height = it->second.bottom - it->second.top;
    return true;
}

intptr_t TScriptedBackend::SendForeignMessage(TWindowHandle window, uint32_t message, uintptr_t wParam,
                                              intptr_t lParam) {
    std::lock_guard lock(mForeignMutex);
    // A message to an unknown handle is dropped, and the answer is 0 either way.
    if (mForeignWindows.count(window)) mForeignMessages.push_back({window, message, wParam, lParam, true});
    return 0;
}

bool TScriptedBackend::PostForeignMessage(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard lock(mForeignMutex);
    if (!mForeignWindows.count(window)) return false;
    mForeignMessages.push_back({window, message, wParam, lParam, false});
    return true;
}

TWindowHandle TScriptedBackend::AddForeignWindow(int32_t width, int32_t height) {
    std::lock_guard lock(mForeignMutex);
    auto window = reinterpret_cast<TWindowHandle>(mNextForeign++);
    mForeignWindows[window] = {0, 0, width, height};
    return window;
}

void TScriptedBackend::RemoveForeignWindow(TWindowHandle window) {
    {
        // The lock ends with this block: std::mutex isn't recursive, and HostDestroyed below could
        // lead back to a method that takes it.
        std::lock_guard lock(mForeignMutex);
        mForeignWindows.erase(window);
    }
    // Collected first, so that windows erased from mWindows during HostDestroyed can't invalidate
    // the loop.
    std::vector<TWindowHandle> children;
    for (const auto& [handle, host] : mWindows) {
        if (host.parent == window) children.push_back(handle);
    }
    for (TWindowHandle child : children) HostDestroyed(child);
}

std::vector<TScriptedBackend::TForeignMessage> TScriptedBackend::TakeForeignMessages() {
    std::lock_guard lock(mForeignMutex);
    // Leaves an empty list behind, so the next call returns only what came since.
    return std::exchange(mForeignMessages, {});
}

// The pointer stays good while other windows come and go, as map entries don't move, but ends with
// DestroyHostWindow for this one. An unknown handle gives null.
const TScriptedBackend::THostWindow* TScriptedBackend::HostWindow(TWindowHandle window) const {
    auto it = mWindows.find(window);
    return it == mWindows.end() ? nullptr : &it->second;
}

}  // namespace os
