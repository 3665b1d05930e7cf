#pragma once
// The one object that turns platform events into window behaviour and draws the window
// tree: it owns the root window and the stack of dialogs, queues window messages, keeps the
// windows that track the mouse, the keyboard focus and the windows waiting to be deleted,
// paces and draws frames, and connects the tree to the window script. Main thread only,
// except the two movie flags, which the cursor thread and the event pump read.
//
// Scripts run from inside its walks (a message handed to the script resumes its coroutine,
// which may push or pop dialogs, post messages and destroy windows): every walk here runs
// over a copy and re-checks membership, and windows die only at the start of the next event.

#include <atomic>
#include <memory>
#include <vector>

#include "app/TEvent.h"
#include "core/TString.h"
#include "ui/TMessageQueue.h"
#include "ui/TWindow.h"

class TLuaFunction;
class TMessage;
class TWindowHost;
class TWindowScript;

class TWindowManager {
public:
    // The host is not owned and must outlive the manager.
    explicit TWindowManager(TWindowHost& host);
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;
    virtual ~TWindowManager();

    // The application's window manager; null while there is none.
    static TWindowManager* GetInstance();
    TWindowHost& GetHost() const { return mHost; }

    // Not owned: the application's task list runs and owns the script.
    void SetWindowScript(TWindowScript* script);
    TWindowScript* GetWindowScript() const { return mScript; }
    void AddWindowType(const TString& name, TWindowFactory factory);
    // The window script's label switch; returns the previous value.
    bool SetTranslateLabels(bool translate);
    bool GetTranslateLabels() const;

    // Installs and pushes the root window, sized to the renderer's viewport when there is one.
    void SetRootWindow(TWindow* root);
    TWindow* GetRootWindow() const { return mRoot; }
    void PushModal(TWindow* window);
    void PopModal();
    // Pops down to the dialog of that name or id text (never the root), then restarts the
    // clock of the new top.
    void DoPopModal(const TString& name);
    TWindow* GetTopModal() const { return mModalStack.empty() ? nullptr : mModalStack.back(); }
    // Top first.
    std::vector<TWindow*> GetModalStack() const;

    // The manager takes the message.
    void PostMessage(TMessage* message);
    void ProcessMessages();
    void DispatchMessage(TMessage* message);
    // What no window took goes to the script (which takes the message); the function is the
    // command of a button, not owned.
    void DeliverToScript(TMessage* message, TLuaFunction* command);
    // The queue, oldest first (the manager owns the messages).
    const TMessageQueue& GetMessageQueue() const { return mQueue; }

    void HandleEvent(const TEvent& event);
    // Draws a frame when one is due.
    void Draw();
    void Invalidate() { mRedrawNeeded = true; }
    bool IsRedrawNeeded() const { return mRedrawNeeded; }

    TWindow* GetFocusWindow() const { return mFocus; }
    // The window becomes the focus window and gains the focus from the previous one.
    void SetFocusWindow(TWindow* window);
    // The same, naming the window it gains the focus from.
    void SetFocusWindow(TWindow* window, TWindow* previous);
    void AddMouseListener(TWindow* window);
    void RemoveMouseListener(TWindow* window);
    bool IsMouseListener(const TWindow* window) const;

    // The window (already unlinked) is deleted at the start of the next event.
    void ScheduleDelete(TWindow* window);
    bool IsScheduledForDeletion(const TWindow* window) const;
    void OnWindowDestroyed(TWindow* window);

    // Run a script file or text with the window as the creation parent.
    bool DoLuaFileInWindow(TWindow* window, const TString& fileName);
    void DoLuaStringInWindow(TWindow* window, const TString& text);

    void SetTopModalOnly(bool only) { mTopModalOnly = only; }
    // Set by the movie host while a movie plays (nothing is drawn) and while it takes the input.
    void SetDrawingSuspended(bool suspended) { mDrawingSuspended = suspended; }
    bool IsDrawingSuspended() const { return mDrawingSuspended; }
    void SetMovieInput(bool input) { mMovieInput = input; }
    bool HasMovieInput() const { return mMovieInput; }

    // The shortest frame interval, in the foreground or at full rate, and in the background.
    static constexpr uint32_t kFrameIntervalMs = 12;
    static constexpr uint32_t kBackgroundFrameIntervalMs = 200;

private:
    void DeletePendingWindows();
    void DispatchMouse(const TEvent& event);
    void DispatchToTrackers(const TEvent& event);
    // Every tracker gets OnMouseLeave; the first also empties the list.
    void LeaveAllTrackers();
    void LeaveAllTrackersKeepingList();
    void DrawModalStack();
    TModalWindow* TopModalWindow() const;

    TWindowHost& mHost;
    TWindow* mRoot = nullptr;
    bool mDrawAborted = false;
    uint32_t mLastFrameTime = 0;
    std::vector<TWindow*> mModalStack;  // back is the top
    std::vector<TWindow*> mPendingDeletions;
    std::atomic<bool> mDrawingSuspended{false};
    std::atomic<bool> mMovieInput{false};
    bool mTopModalOnly = false;
    bool mRedrawNeeded = true;
    std::vector<TWindow*> mTrackers;  // newest first
    TWindow* mFocus = nullptr;
    TWindowScript* mScript = nullptr;
    TMessageQueue mQueue;
    // Pending windows are deleted only by the outermost event.
    int mEventDepth = 0;
};
