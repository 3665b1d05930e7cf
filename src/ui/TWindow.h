#pragma once
// The base of everything on screen: the root screen, dialogs, widgets and the game's screens.
// A window has a parent, an ordered list of children it owns (the front one is topmost: drawn
// last and hit first), a rectangle in its parent's coordinates, a name, flag bits and an
// optional timer. It draws its subtree, hit-tests, routes events up the tree and offers
// messages to it; the window manager owns the root and the modal stack and calls in here.
//
// Windows are deleted only by whoever unlinked them from their parent (ChildrenDelete,
// PopModal, DestroyWindow), and only through the window manager's ScheduleDelete, so that
// every walk over the tree that a script interrupts finds its windows still alive.

#include <cstdint>
#include <vector>

#include "app/TEvent.h"
#include "core/ClassId.h"
#include "core/TAnimTask.h"
#include "core/TRect.h"
#include "core/TString.h"
#include "ui/TPoint.h"

class TMessage;
class TModalWindow;
class TWindow;
class TWindowStyle;

// Ends the upward walks of SendMessage, hit-testing and GetModalParent; set by TModalWindow.
constexpr uint32_t kWindowModalRoot = 0x1;
// A mouse-down inside the window (or a descendant) makes it the keyboard focus window.
constexpr uint32_t kWindowTakesFocus = 0x2;
// The first radio button of a group.
constexpr uint32_t kWindowGroupStart = 0x8;
// Shown and hit-testable.
constexpr uint32_t kWindowEnabled = 0x100;
// Covers its modal window entirely when it has that window's size.
constexpr uint32_t kWindowOpaque = 0x800;

// Allocates a default window of one class; a creatable class's id is its factory's address.
using TWindowFactory = TWindow* (*)();

// A visitor of a window's direct children (TWindow::Walk).
class TWindowSpider {
public:
    virtual ~TWindowSpider() = default;
    // False stops the walk.
    virtual bool Process(TWindow* window) = 0;
};

// The window's timer: a task on its modal window's task list and clock.
class TWindowAnim : public TAnimTask {
public:
    explicit TWindowAnim(TWindow* window) : mWindow(window) {}
    ~TWindowAnim() override;
    bool Animate() override;
    // The window stops being timed (its timer was stopped or it is dying); the task ends at
    // its next run.
    void Detach() { mWindow = nullptr; }

private:
    TWindow* mWindow;
};

class TWindow {
public:
    static TWindow* Create() { return new TWindow; }
    static TClassId ClassId() { return MakeClassId(&TWindow::Create); }
    // The live window with that id, null once it has been destroyed (ids are never reused).
    static TWindow* FindLive(int32_t id);

    TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    virtual bool IsKindOf(TClassId id) const { return id == ClassId(); }
    virtual ~TWindow();
    // The window has been added to a parent (with notification) or pushed as a modal window;
    // false refuses the parent.
    virtual bool OnNewParent() { return true; }
    virtual void Init(TWindowStyle& style);
    virtual void PostChildrenInit(TWindowStyle& style);
    // The window's own content, in its local coordinates; PostDraw after the children.
    virtual void Draw() {}
    virtual void PostDraw() {}
    virtual bool AddChild(TWindow* child, bool notify);
    virtual void RemoveChild(TWindow* child);
    virtual void SetScrollFraction(float fraction) { (void)fraction; }
    // True when the window took the message (it does not delete it).
    virtual bool OnMessage(TMessage* message) {
        (void)message;
        return false;
    }
    // The timer's work; false ends the timer.
    virtual bool OnTimer() { return false; }
    // Mouse points are in the window's local coordinates. Every handler answers whether it
    // took the event.
    virtual bool OnMouseDown(TPoint point) {
        (void)point;
        return false;
    }
    // Another button or the wheel; param as in kEventMouseButton.
    virtual bool OnExtendedMouse(TPoint point, int param) {
        (void)point, (void)param;
        return false;
    }
    virtual bool OnMouseUp(TPoint point) {
        (void)point;
        return false;
    }
    virtual bool OnMouseMove(TPoint point) {
        (void)point;
        return false;
    }
    virtual bool OnMouseLeave() { return false; }
    virtual bool OnChar(uint8_t c) {
        (void)c;
        return false;
    }
    virtual bool OnKeyDown(uint8_t key, int modifiers) {
        (void)key, (void)modifiers;
        return false;
    }
    virtual bool OnKeyUp(uint8_t key) {
        (void)key;
        return false;
    }
    virtual bool OnMouseHover(TPoint point) {
        (void)point;
        return false;
    }
    // The window has become the focus window.
    virtual void GainFocus(TWindow* previous) { (void)previous; }

    // --- identity ---
    int32_t GetId() const { return mId; }
    // The id as "%8x": how dialogs are named in close messages.
    TString GetIdString() const;
    TString GetName() const { return mName; }
    void SetName(const TString& name) { mName = name; }

    // --- flags ---
    uint32_t GetFlags() const { return mFlags; }
    bool HasFlag(uint32_t flag) const { return (mFlags & flag) != 0; }
    // Replaces bits 8-15 (bits 0-7 belong to the class, 16-31 are cleared) and tells the
    // modal parent whether the window now covers it.
    void SetFlags(uint32_t flags);

    // --- geometry ---
    const TRect& GetRect() const { return mRect; }
    void SetPosition(int32_t x, int32_t y);
    void SetSize(int32_t width, int32_t height);
    int32_t GetWidth() const { return mRect.right - mRect.left; }
    int32_t GetHeight() const { return mRect.bottom - mRect.top; }
    TRect GetLocalRect() const { return TRect(0, 0, GetWidth(), GetHeight()); }
    TRect GetGlobalRect() const;
    void LocalToParent(TPoint& point) const;
    void ParentToLocal(TPoint& point) const;
    void LocalToGlobal(TPoint& point) const;
    void GlobalToLocal(TPoint& point) const;
    // Reads "x", "y", "w", "h" and "align" and places what is still unplaced.
    void ApplyPosition(TWindowStyle& style);

    // --- tree ---
    TWindow* GetParent() const { return mParent; }
    // Front (topmost) first.
    const std::vector<TWindow*>& GetChildren() const { return mChildren; }
    bool HasChild(const TWindow* child) const;
    // This window or a descendant of that name, at most `depth` levels down (-1: any).
    TWindow* FindChild(const TString& name, int depth = -1);
    TModalWindow* GetModalParent() const;
    // Every window up to the first modal root is enabled (the modal root's flag included).
    bool IsEffectivelyEnabled() const;
    // True when `ancestor` is this window or lies above it.
    bool IsInside(const TWindow* ancestor) const;
    // Visits the direct children front to back (reverse: back to front, the order they were
    // added); the spider may unlink the child it is given.
    void Walk(TWindowSpider& spider, bool reverse);
    // Grows (never shrinks) to the largest right and bottom of the direct children.
    void FitToChildren();
    // Unlinks every child and schedules it for deletion.
    void DeleteChildren();

    // --- timer ---
    // Starts or re-arms the timer on the modal window's clock; returns the period, 0 when the
    // window lies in no modal window.
    int StartTimer(int period, bool repeat, bool fromNow, bool catchUp);
    void StopTimer();

    // --- drawing, hit-testing, events, messages ---
    // Draws the window and its subtree (children that are modal roots excepted) clipped to
    // the window; false when the window is disabled.
    bool DrawWindow(int pass);
    // The deepest enabled window under the point (this window when no child is hit); null
    // when depth is 0.
    TWindow* ChildFromPoint(TPoint point, int depth);
    // Runs the handler for an event whose point is in this window's coordinates and routes
    // what it leaves to the sibling below or the parent.
    void HandleEvent(const TEvent& event, bool focusGiven);
    // Offers the message to this window, its ancestors up to the modal window and its focus
    // window, then to the script. Takes the message; true when a window took it.
    bool SendMessage(TMessage* message);

protected:
    // Class bits (0-7), set only by constructors.
    void AddClassFlags(uint32_t bits) { mFlags |= bits & 0xFF; }

private:
    friend class TWindowAnim;

    bool HitsChild(const TWindow* child, TPoint point) const;
    // The first child from `start` on that is enabled and under the point (in this window's
    // coordinates); this window when none is.
    TWindow* HitTestChildren(std::size_t start, TPoint point);
    void TellModalParent(bool opaque);

    TWindow* mParent = nullptr;
    std::vector<TWindow*> mChildren;  // owned; front (index 0) is topmost
    TRect mRect;
    TString mName;
    uint32_t mFlags = kWindowEnabled;
    int32_t mId;
    TWindowAnim* mAnim = nullptr;  // owned by a modal window's task list
};

// The window when it is of the class, else null.
template <class T>
T* WindowCast(TWindow* window) {
    return window && window->IsKindOf(T::ClassId()) ? static_cast<T*>(window) : nullptr;
}
