/*
 * Keeps the state that the whole window tree shares: the stack of modal windows, the focus window,
 * the mouse trackers, the queued messages and the windows waiting to be deleted. PushModal hangs a
 * new window under the previous top and moves the focus and the script's parent to it; PopModal
 * moves them back. Windows die in two steps, ScheduleDelete and later DeletePendingWindows, so
 * code still running on a closed window does not lose it at once. The TWindow destructor then
 * calls OnWindowDestroyed, which drops the remaining pointers to it.
 */
#include "ui/TWindowManager.h"

#include <algorithm>

#include "core/Assert.h"
#include "core/Log.h"
#include "core/TTaskList.h"
#include "graphics/TRenderer.h"
#include "script/ScriptBinding.h"
#include "ui/TMessage.h"
#include "ui/TModalWindow.h"
#include "ui/TWindowScript.h"
#include "ui/TXSellWindow.h"
#include "ui/WindowHost.h"

namespace {

TWindowManager* gWindowManager = nullptr;

bool Holds(const std::vector<TWindow*>& windows, const TWindow* window) {
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

}  // namespace

TWindowManager::TWindowManager(TWindowHost& host) : mHost(host) { gWindowManager = this; }

TWindowManager::~TWindowManager() {
    mTrackers.clear();
    while (!mModalStack.empty()) PopModal();
    DeletePendingWindows();
    // The dialogs announced their closing on the way out; nobody is left to hear it.
    while (!mQueue.empty()) {
        delete mQueue.front();
        mQueue.pop_front();
    }
    // The script outlives the manager (the application's task list owns it), a movie does not.
    if (mScript) mScript->StopMovie();
    // Cleared last, because the window destructors that run above reach the manager through
    // GetInstance.
    gWindowManager = nullptr;
}

TWindowManager* TWindowManager::GetInstance() { return gWindowManager; }

void TWindowManager::SetWindowScript(TWindowScript* script) {
    // Stored before the calls below, since AddWindowType does nothing while mScript is null.
    mScript = script;
    if (!script) return;
    AddWindowType("XSellWindow", &TXSellWindow::Create);
    script->ResetParents(GetTopModal());
    RegisterMethod(script->GetState(), "SetTopModalOnly", this, &TWindowManager::SetTopModalOnly);
    if (TTaskList* tasks = mHost.GetTaskList()) tasks->AddTask(script);
}

void TWindowManager::AddWindowType(const TString& name, TWindowFactory factory) {
    if (mScript) mScript->AddWindowClass(name, factory);
}

bool TWindowManager::SetTranslateLabels(bool translate) { return mScript && mScript->SetTranslateLabels(translate); }

bool TWindowManager::GetTranslateLabels() const { return mScript && mScript->GetTranslateLabels(); }

void TWindowManager::SetRootWindow(TWindow* root) {
    mRoot = root;
    PushModal(root);
    if (TRenderer* renderer = TRenderer::Peek()) {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        renderer->GetViewport(left, top, right, bottom);
        root->SetSize(right - left, bottom - top);
    }
    // PushModal has already made this call once, but before the root got the size of the viewport.
    root->OnNewParent();
}

// A copy with the topmost first: a stack pushed as root, A, B is returned as B, A, root.
std::vector<TWindow*> TWindowManager::GetModalStack() const {
    return std::vector<TWindow*>(mModalStack.rbegin(), mModalStack.rend());
}

TModalWindow* TWindowManager::TopModalWindow() const { return WindowCast<TModalWindow>(GetTopModal()); }

void TWindowManager::LeaveAllTrackers() {
    LeaveAllTrackersKeepingList();
    mTrackers.clear();
}

void TWindowManager::PushModal(TWindow* window) {
    if (!window || Holds(mModalStack, window)) {
        LogPrintf("TWindowManager::PushModal: no window, or one already on the stack");
        return;
    }
    LeaveAllTrackers();
    TWindow* previousTop = GetTopModal();
    mModalStack.push_back(window);
    if (previousTop) {
        // Being a child of the previous top is what lets DoPopModal climb the stack through
        // GetParent. No notification is asked for here, since OnNewParent is called below, once
        // focus and script parent are set.
        previousTop->AddChild(window, false);
        if (TModalWindow* modal = WindowCast<TModalWindow>(previousTop)) modal->GetClock().Pause();
    }
    SetFocusWindow(window);
    if (mScript) mScript->ResetParents(window);
    window->OnNewParent();
    // A window that still has no width after OnNewParent takes both dimensions of its parent; the
    // first window on the stack has no parent and is left alone.
    if (window->GetWidth() == 0 && window->GetParent())
        window->SetSize(window->GetParent()->GetWidth(), window->GetParent()->GetHeight());
    Invalidate();
}

void TWindowManager::PopModal() {
    if (mModalStack.empty()) return;
    TWindow* top = mModalStack.back();
    if (TWindow* parent = top->GetParent()) parent->RemoveChild(top);
    ScheduleDelete(top);
    mModalStack.pop_back();
    // The window can still be used here, because ScheduleDelete only queued it.
    if (TModalWindow* modal = WindowCast<TModalWindow>(top)) modal->ClearTasks();
    if (TWindow* newTop = GetTopModal()) {
        if (mScript) mScript->ResetParents(newTop);
        SetFocusWindow(newTop);
    } else if (mScript) {
        mScript->ResetParents(nullptr);
    }
    Invalidate();
    mDrawAborted = true;
}

void TWindowManager::DoPopModal(const TString& name) {
    TWindow* match = nullptr;
    for (TWindow* w = GetTopModal(); w && !match; w = w->GetParent())
        if (w->GetName() == name || w->GetIdString() == name) match = w;
    if (match && Holds(mModalStack, match)) {
        // The root window stays whatever the name: without it no event would be handled.
        if (match == mRoot) LogPrintf("DoPopModal: '%s' is the root window, which stays", name.CStr());
        // Closes everything above the match too: with root, A, B, C on the stack, the name of A
        // pops C, B and then A.
        while (!mModalStack.empty() && mModalStack.back() != mRoot) {
            TWindow* top = mModalStack.back();
            PopModal();
            if (top == match) break;
        }
    }
    // PopModal leaves the clock that PushModal paused standing; it is started here, once, for the
    // window that ends up on top.
    if (TModalWindow* modal = TopModalWindow()) modal->GetClock().Start();
}

void TWindowManager::SetFocusWindow(TWindow* window) { SetFocusWindow(window, mFocus); }

// The focus is switched before GainFocus runs, so a handler that sets the focus elsewhere has the
// last word.
void TWindowManager::SetFocusWindow(TWindow* window, TWindow* previous) {
    mFocus = window;
    if (window) window->GainFocus(previous);
}

void TWindowManager::AddMouseListener(TWindow* window) {
    if (window && !IsMouseListener(window)) mTrackers.insert(mTrackers.begin(), window);
}

void TWindowManager::RemoveMouseListener(TWindow* window) {
    auto it = std::find(mTrackers.begin(), mTrackers.end(), window);
    if (it != mTrackers.end()) mTrackers.erase(it);
}

bool TWindowManager::IsMouseListener(const TWindow* window) const { return Holds(mTrackers, window); }

void TWindowManager::ScheduleDelete(TWindow* window) {
    if (!window || IsScheduledForDeletion(window)) return;
    mPendingDeletions.push_back(window);
    // Messages aimed at the window or at a descendant stay queued but lose their target, so none
    // of them points to a deleted window.
    for (TMessage* message : mQueue)
        if (TWindow* target = message->GetWindow(); target && target->IsInside(window)) message->SetWindow(nullptr);
    std::erase(mTrackers, window);
}

bool TWindowManager::IsScheduledForDeletion(const TWindow* window) const { return Holds(mPendingDeletions, window); }

void TWindowManager::DeletePendingWindows() {
    if (mPendingDeletions.empty()) return;
    // One at a time from the list itself: a destructor may schedule more, and a window that
    // goes with another's subtree leaves the list as it dies.
    while (!mPendingDeletions.empty()) {
        TWindow* window = mPendingDeletions.front();
        mPendingDeletions.erase(mPendingDeletions.begin());
        // Unlinked first, because the TWindow destructor asserts that the window has no parent.
        if (TWindow* parent = window->GetParent()) parent->RemoveChild(window);
        delete window;
    }
    Invalidate();
}

void TWindowManager::OnWindowDestroyed(TWindow* window) {
    if (mFocus == window) mFocus = nullptr;
    std::erase(mTrackers, window);
    std::erase(mPendingDeletions, window);
    // Must come before the loop below: in its destructor the window is a plain TWindow, so the
    // cast to TModalWindow would fail and end the loop before the dialogs beneath it.
    std::erase(mModalStack, window);
    if (mRoot == window) mRoot = nullptr;
    if (mScript) mScript->ForgetWindow(window);
    for (TWindow* w : GetModalStack()) {
        TModalWindow* modal = WindowCast<TModalWindow>(w);
        if (!modal) break;
        if (modal->GetFocus() == window) modal->SetFocus(nullptr);
    }
}

bool TWindowManager::DoLuaFileInWindow(TWindow* window, const TString& fileName) {
    if (!mScript) return false;
    mScript->PushParent(window);
    const bool ran = mScript->DoLuaFile(fileName);
    // Pops what was pushed above even when the file failed, so the script's parent stack stays
    // balanced.
    mScript->PopWindow();
    return ran;
}

void TWindowManager::DoLuaStringInWindow(TWindow* window, const TString& text) {
    if (!mScript) return;
    mScript->PushParent(window);
    mScript->DoLuaString(text);
    mScript->PopWindow();
}
