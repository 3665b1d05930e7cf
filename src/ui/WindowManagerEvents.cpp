// The window manager's event handling, message routing and frames.
#include <algorithm>

#include "core/AppTime.h"
#include "core/TTaskList.h"
#include "graphics/TRenderer.h"
#include "ui/TMessage.h"
#include "ui/TModalWindow.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowScript.h"
#include "ui/WindowHost.h"

namespace {

// The right and bottom edges are outside: a rectangle from 0 to 10 holds 0 and 9 but not 10, so
// two windows side by side never both claim a point.
bool Contains(const TRect& rect, int32_t x, int32_t y) {
    return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

// The event with its point moved into the window's coordinates.
TEvent InWindow(const TEvent& event, const TWindow& window) {
    TEvent copy = event;
    TPoint point{event.x, event.y};
    window.GlobalToLocal(point);
    copy.x = point.x;
    copy.y = point.y;
    return copy;
}

// Counts the HandleEvent calls in progress. The destructor takes the count back on every way out,
// the early returns included.
class TEventDepth {
public:
    explicit TEventDepth(int& depth) : mDepth(depth) { ++mDepth; }
    ~TEventDepth() { --mDepth; }
    TEventDepth(const TEventDepth&) = delete;
    TEventDepth& operator=(const TEventDepth&) = delete;
    bool IsOutermost() const { return mDepth == 1; }

private:
    int& mDepth;
};

}  // namespace

void TWindowManager::HandleEvent(const TEvent& event) {
    if (event.type == kEventNone) return;
    TEventDepth depth(mEventDepth);
    // Scheduled windows are freed here and only by the outermost call. In a nested call, made
    // while a handler is still running, a handler further up the call stack may belong to one of
    // them.
    if (depth.IsOutermost()) DeletePendingWindows();
    if (mModalStack.empty()) return;
    switch (event.type) {
        case kEventIdle:
            if (TModalWindow* modal = TopModalWindow()) modal->RunTasks(0);
            // Handled before drawing so that the frame shows their effect, and again afterwards
            // for messages that the tasks or the drawing posted.
            ProcessMessages();
            Draw();
            ProcessMessages();
            break;
        case kEventRedraw:
            // Draw returns at once when no redraw was asked for, so the request has to come first.
            Invalidate();
            ProcessMessages();
            Draw();
            ProcessMessages();
            break;
        case kEventMouseDown:
        case kEventMouseButton:
        case kEventMouseUp:
        case kEventMouseMove:
        case kEventMouseHover:
            // While any window tracks the mouse, the trackers get its events in place of the
            // window under the point.
            if (!mTrackers.empty()) {
                DispatchToTrackers(event);
                break;
            }
            DispatchMouse(event);
            ProcessMessages();
            break;
        case kEventMouseLost:
            LeaveAllTrackersKeepingList();
            ProcessMessages();
            break;
        case kEventKeyDown:
        case kEventKeyUp:
        case kEventChar:
            // Keys go to the focus window, and to the top dialog when nothing has the focus.
            if (TWindow* target = mFocus ? mFocus : GetTopModal()) target->HandleEvent(event, false);
            ProcessMessages();
            break;
        case kEventActivate: break;
        default:
            // The messages go first because they can open or close dialogs; the top dialog is
            // looked up only after that.
            ProcessMessages();
            if (TWindow* top = GetTopModal()) top->HandleEvent(event, false);
            break;
    }
}

// Only the top dialog is searched, so the dialogs below it get no mouse events. The point is
// converted twice: into the dialog's coordinates for the search, then into the target's for the
// event.
void TWindowManager::DispatchMouse(const TEvent& event) {
    TWindow* top = GetTopModal();
    if (!top) return;
    TPoint point{event.x, event.y};
    top->GlobalToLocal(point);
    TWindow* target = top->ChildFromPoint(point, -1);
    if (target) target->HandleEvent(InWindow(event, *target), false);
}

void TWindowManager::DispatchToTrackers(const TEvent& event) {
    // Trackers come and go while they handle the event: each one of the list as it stood is
    // served while it still tracks.
    std::vector<TWindow*> trackers = mTrackers;
    for (TWindow* tracker : trackers) {
        if (!IsMouseListener(tracker)) continue;
        if (!Contains(tracker->GetGlobalRect(), event.x, event.y)) {
            tracker->OnMouseLeave();
            // Leaving may have ended the tracking, and then the event is not delivered. A window
            // that goes on tracking gets it even with the point outside its rectangle.
            if (!IsMouseListener(tracker)) continue;
        }
        tracker->HandleEvent(InWindow(event, *tracker), false);
    }
}

void TWindowManager::LeaveAllTrackersKeepingList() {
    // A copy, since OnMouseLeave may change mTrackers during the loop.
    std::vector<TWindow*> trackers = mTrackers;
    for (TWindow* tracker : trackers)
        if (IsMouseListener(tracker)) tracker->OnMouseLeave();
}

void TWindowManager::PostMessage(TMessage* message) {
    // The queue owns the message from here until it is dispatched.
    if (message) mQueue.push_back(message);
}

void TWindowManager::ProcessMessages() {
    // Messages posted while one is handled are handled in the same call.
    while (!mQueue.empty()) {
        TMessage* message = mQueue.front();
        // Taken off the queue before it is handled, so a nested ProcessMessages call cannot handle
        // it a second time.
        mQueue.pop_front();
        DispatchMessage(message);
    }
}

void TWindowManager::DispatchMessage(TMessage* message) {
    if (!message) return;
    if (message->GetType() == kQuitNow) {
        // The quit message goes to no window, so it is freed here.
        delete message;
        mHost.PostQuit();
        return;
    }
    TWindow* target = message->GetWindow();
    // A window on its way out takes no more messages, also those posted after it was scheduled.
    for (TWindow* w = target; w; w = w->GetParent())
        if (IsScheduledForDeletion(w)) target = nullptr;
    // Reached with no target when the message named none, or when its window or one of that
    // window's ancestors is scheduled for deletion. The focus window gets it then, or else the top
    // dialog.
    if (!target) target = mFocus ? mFocus : GetTopModal();
    if (target)
        target->SendMessage(message);
    else
        delete message;
}

// Takes the message over: without a window script it is deleted here.
void TWindowManager::DeliverToScript(TMessage* message, TLuaFunction* command) {
    if (mScript)
        mScript->DeliverMessage(message, command);
    else
        delete message;
}

void TWindowManager::Draw() {
    mDrawAborted = false;
    if (mDrawingSuspended || !mRedrawNeeded) return;
    // In a window, a flip still under way puts the frame off. The redraw request stays set, so a
    // later call draws it.
    if (!mHost.IsFullScreen() && !mHost.IsFlipDone()) return;
    // The whole "or" is the condition: the short interval applies in front or when the host keeps
    // the rate.
    const uint32_t interval =
        mHost.IsForeground() || mHost.KeepsFrameRateInBackground() ? kFrameIntervalMs : kBackgroundFrameIntervalMs;
    // For example, a last frame at 4294967290 and a time of 10 after the wrap give a difference of
    // 16 ms.
    const uint32_t now = GetAppTime();
    // By the time elapsed (an unsigned difference), so that the pacing holds across the wrap of
    // the 32-bit time: comparing the times themselves would stall for 49 days after a wrap.
    if (now - mLastFrameTime < interval) return;
    mLastFrameTime = now;
    if (mModalStack.empty()) return;
    if (TTaskList* tasks = mHost.GetTaskList()) tasks->RunTasks(1);
    if (TModalWindow* modal = TopModalWindow()) modal->RunTasks(1);
    // Cleared after the tasks and before the drawing: what the tasks asked for is in this frame,
    // and a request made while drawing stays for the next one.
    mRedrawNeeded = false;
    TRenderer* renderer = TRenderer::Peek();
    if (!renderer || !renderer->BeginDraw(true)) return;
    DrawModalStack();
    renderer->EndDraw(true);
}

void TWindowManager::DrawModalStack() {
    if (mDrawAborted || mModalStack.empty()) return;
    if (mTopModalOnly) {
        mModalStack.back()->DrawWindow(0);
        return;
    }
    // Drawing starts at the highest dialog that covers the whole screen.
    std::vector<TWindow*> stack = mModalStack;
    // Index 0 is the bottom of the stack, so without a covering dialog everything is drawn. If the
    // highest covering one of four is at index 2, only 2 and 3 are drawn.
    std::size_t start = 0;
    for (std::size_t i = stack.size(); i-- > 0;) {
        const TWindow* w = stack[i];
        if (w->HasFlag(kWindowOpaque) && mRoot && w->GetWidth() == mRoot->GetWidth() &&
            w->GetHeight() == mRoot->GetHeight()) {
            start = i;
            break;
        }
    }
    for (std::size_t i = start; i < stack.size(); ++i) {
        stack[i]->DrawWindow(0);
        // The loop runs over a copy of the stack, so this flag is what ends it when a window's
        // drawing aborts the frame.
        if (mDrawAborted) return;
    }
}
