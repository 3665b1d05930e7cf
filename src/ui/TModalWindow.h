#pragma once
// A dialog: a window on the window manager's modal stack with its own clock and task list
// (the timers of the windows inside it run there), a keyboard focus window, and the set of
// children that cover it completely. TScreen is the root: the dialog at the bottom of the
// stack, as large as the display, which clears the display while nothing covers it.

#include <memory>
#include <set>

#include "core/TClock.h"
#include "core/TTaskList.h"
#include "ui/TWindow.h"

class TTask;

class TModalWindow : public TWindow {
public:
    static TClassId ClassId() { return MakeClassId(&TModalWindow::ClassId); }

    // The clock stays paused until the dialog gets a parent.
    TModalWindow();
    ~TModalWindow() override;

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    bool OnNewParent() override;
    void PostChildrenInit(TWindowStyle& style) override;
    // A close message pops the stack down to the window it names.
    bool OnMessage(TMessage* message) override;
    // Enter presses the default button, or sends a default-action message.
    bool OnChar(uint8_t c) override;
    void GainFocus(TWindow* previous) override;

    void AddTask(TTask* task) { mTasks->AddTask(task); }
    void ClearTasks() { mTasks->RemoveAll(); }
    void RunTasks(int pass) { mTasks->RunTasks(pass); }
    TClock& GetClock() { return mClock; }

    // The window that takes the keyboard when the dialog does; null when none (or gone).
    TWindow* GetFocus() const { return TWindow::FindLive(mFocusId); }
    void SetFocus(TWindow* window);
    void SetOpaqueChild(TWindow* window, bool on);
    bool HasOpaqueChild(const TWindow* window) const { return window && mOpaqueChildren.count(window->GetId()); }

private:
    std::unique_ptr<TTaskList> mTasks;
    // Kept by id: the windows may go before the dialog does.
    int32_t mFocusId = -1;
    std::set<int32_t> mOpaqueChildren;
    TClock mClock;
};

class TScreen : public TModalWindow {
public:
    static TClassId ClassId() { return MakeClassId(&TScreen::ClassId); }

    TScreen();
    bool IsKindOf(TClassId id) const override { return id == ClassId() || TModalWindow::IsKindOf(id); }
    // Clears the display while the screen is the top dialog.
    void Draw() override;
};
