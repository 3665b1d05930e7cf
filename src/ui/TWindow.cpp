#include "ui/TWindow.h"

#include <algorithm>
#include <unordered_map>

#include "core/Assert.h"
#include "core/Log.h"
#include "ui/Placement.h"
#include "ui/TModalWindow.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowSpiders.h"
#include "ui/TWindowStyle.h"

namespace {

// Every window that exists, by id (main thread only): script bindings and messages name
// windows by id and look them up here, so they never reach a window that is gone.
std::unordered_map<int32_t, TWindow*>& LiveWindows() {
    static std::unordered_map<int32_t, TWindow*> windows;
    return windows;
}

int32_t gNextWindowId = 0;

// Positions and sizes come from scripts; kept within this range, no sum of them over a tree
// can overflow. No display comes near it.
constexpr int32_t kCoordinateLimit = 1 << 22;

int32_t Coordinate(int32_t v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); }

}  // namespace

TWindowAnim::~TWindowAnim() {
    if (mWindow) {
        TV_ASSERT(mWindow->mAnim == this);
        mWindow->mAnim = nullptr;
    }
}

bool TWindowAnim::Animate() { return mWindow ? mWindow->OnTimer() : false; }

TWindow* TWindow::FindLive(int32_t id) {
    // Ids count up from 0: a negative one names no window (a dialog with no focus asks so on
    // every message it passes on).
    if (id < 0) return nullptr;
    auto it = LiveWindows().find(id);
    return it == LiveWindows().end() ? nullptr : it->second;
}

TWindow::TWindow() : mId(gNextWindowId++) { LiveWindows()[mId] = this; }

TWindow::~TWindow() {
    // Whoever deletes a window unlinks it first; a window still linked would stay in its
    // parent's list after it is gone.
    TV_ASSERT(mParent == nullptr);
    TWindowManager* manager = TWindowManager::GetInstance();
    // Focus, trackers, the modal stack and the script's creation parents let go of the
    // window before anything of it goes.
    if (manager) manager->OnWindowDestroyed(this);
    if (mAnim) mAnim->Detach();
    mAnim = nullptr;
    if (manager) manager->Invalidate();
    std::vector<TWindow*> children;
    children.swap(mChildren);
    for (TWindow* child : children) {
        TV_ASSERT(child->mParent == this);
        child->mParent = nullptr;
        delete child;
    }
    LiveWindows().erase(mId);
}

TString TWindow::GetIdString() const { return TString::Format("%8x", static_cast<unsigned>(mId)); }

void TWindow::SetFlags(uint32_t flags) {
    mFlags = (mFlags & 0xFFu) | (flags & 0xFF00u);
    if (TModalWindow* modal = GetModalParent())
        modal->SetOpaqueChild(
            this, HasFlag(kWindowOpaque) && GetWidth() == modal->GetWidth() && GetHeight() == modal->GetHeight());
}

void TWindow::TellModalParent(bool opaque) {
    if (TModalWindow* modal = GetModalParent()) modal->SetOpaqueChild(this, opaque);
}

void TWindow::SetPosition(int32_t x, int32_t y) {
    x = Coordinate(x);
    y = Coordinate(y);
    const int32_t width = GetWidth(), height = GetHeight();
    mRect = TRect(x, y, x + width, y + height);
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->Invalidate();
}

void TWindow::SetSize(int32_t width, int32_t height) {
    width = Coordinate(width);
    height = Coordinate(height);
    mRect.right = mRect.left + width;
    mRect.bottom = mRect.top + height;
    TWindowManager* manager = TWindowManager::GetInstance();
    if (manager) manager->Invalidate();
    // Measured against the root window, not the modal parent (SetFlags measures that).
    TWindow* root = manager ? manager->GetRootWindow() : nullptr;
    TellModalParent(HasFlag(kWindowOpaque) && root && width == root->GetWidth() && height == root->GetHeight());
}

TRect TWindow::GetGlobalRect() const {
    TRect rect = mRect;
    for (const TWindow* w = mParent; w; w = w->mParent) {
        rect.left += w->mRect.left;
        rect.top += w->mRect.top;
    }
    rect.right = rect.left + GetWidth();
    rect.bottom = rect.top + GetHeight();
    return rect;
}

void TWindow::LocalToParent(TPoint& point) const {
    point.x += mRect.left;
    point.y += mRect.top;
}

void TWindow::ParentToLocal(TPoint& point) const {
    point.x -= mRect.left;
    point.y -= mRect.top;
}

void TWindow::LocalToGlobal(TPoint& point) const {
    const TRect global = GetGlobalRect();
    point.x += global.left;
    point.y += global.top;
}

void TWindow::GlobalToLocal(TPoint& point) const {
    const TRect global = GetGlobalRect();
    point.x -= global.left;
    point.y -= global.top;
}

void TWindow::Init(TWindowStyle& style) {
    SetName(style.GetString("name", ""));
    ApplyPosition(style);
}

void TWindow::PostChildrenInit(TWindowStyle& style) {
    if (style.GetBool("fit", false)) FitToChildren();
    ApplyPosition(style);
}

void TWindow::ApplyPosition(TWindowStyle& style) {
    TPlacementInput input;
    input.x = style.GetNumber("x", 0);
    input.y = style.GetNumber("y", 0);
    input.width = style.GetNumber("w", GetWidth());
    input.height = style.GetNumber("h", GetHeight());
    input.align = style.GetNumber("align", 0);
    if (mParent) {
        input.hasParent = true;
        input.parentWidth = mParent->GetWidth();
        input.parentHeight = mParent->GetHeight();
    }
    TPlacement placed;
    if (!ResolvePlacement(input, placed)) return;
    // Only what is still 0 changes: the second call completes what the first left open.
    SetPosition(mRect.left != 0 ? mRect.left : placed.x, mRect.top != 0 ? mRect.top : placed.y);
    SetSize(GetWidth() != 0 ? GetWidth() : placed.width, GetHeight() != 0 ? GetHeight() : placed.height);
}

bool TWindow::HasChild(const TWindow* child) const {
    return std::find(mChildren.begin(), mChildren.end(), child) != mChildren.end();
}

bool TWindow::AddChild(TWindow* child, bool notify) {
    if (!child || child == this || IsInside(child)) {
        LogPrintf("TWindow::AddChild: a window cannot hold itself or an ancestor");
        return false;
    }
    if (!HasChild(child)) {
        // A window lives in one list only: two would both delete it.
        if (child->mParent) child->mParent->RemoveChild(child);
        mChildren.insert(mChildren.begin(), child);
        child->mParent = this;
    }
    TV_ASSERT(child->mParent == this);
    if (notify && !child->OnNewParent()) {
        child->mParent = nullptr;
        std::erase(mChildren, child);
        child->SetSize(child->GetWidth(), child->GetHeight());
        return false;
    }
    return true;
}

void TWindow::RemoveChild(TWindow* child) {
    // A window that is not ours keeps its own parent and place.
    if (!child || child->mParent != this) return;
    TV_ASSERT(HasChild(child));
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->Invalidate();
    std::erase(mChildren, child);
    child->TellModalParent(false);
    child->mParent = nullptr;
}

TWindow* TWindow::FindChild(const TString& name, int depth) {
    if (mName == name) return this;
    if (depth == 0) return nullptr;
    for (TWindow* child : mChildren)
        if (TWindow* found = child->FindChild(name, depth < 0 ? -1 : depth - 1)) return found;
    return nullptr;
}

TModalWindow* TWindow::GetModalParent() const {
    for (TWindow* w = mParent; w; w = w->mParent)
        if (w->HasFlag(kWindowModalRoot)) return WindowCast<TModalWindow>(w);
    return nullptr;
}

bool TWindow::IsEffectivelyEnabled() const {
    for (const TWindow* w = this; w; w = w->mParent) {
        if (!w->HasFlag(kWindowEnabled)) return false;
        if (w->HasFlag(kWindowModalRoot)) return true;
    }
    return false;
}

bool TWindow::IsInside(const TWindow* ancestor) const {
    for (const TWindow* w = this; w; w = w->mParent)
        if (w == ancestor) return true;
    return false;
}

void TWindow::Walk(TWindowSpider& spider, bool reverse) {
    // Over a copy: the spider may unlink the child it is given (or run a script that changes
    // the list); a child that left the list meanwhile is not visited.
    std::vector<TWindow*> children = mChildren;
    if (reverse) std::reverse(children.begin(), children.end());
    for (TWindow* child : children) {
        if (child->mParent != this) continue;
        if (!spider.Process(child)) return;
    }
}

void TWindow::FitToChildren() {
    GetLargest largest(GetWidth(), GetHeight());
    Walk(largest, false);
    SetSize(largest.GetX(), largest.GetY());
}

void TWindow::DeleteChildren() {
    ChildrenDelete spider(this, TWindowManager::GetInstance());
    Walk(spider, false);
}

int TWindow::StartTimer(int period, bool repeat, bool fromNow, bool catchUp) {
    if (!mAnim) {
        TModalWindow* modal = WindowCast<TModalWindow>(this);
        if (!modal) modal = GetModalParent();
        if (!modal) {
            LogPrintf("StartTimer: window '%s' lies in no modal window; its timer does not start", mName.CStr());
            return 0;
        }
        mAnim = new TWindowAnim(this);
        modal->AddTask(mAnim);
        mAnim->SetClock(&modal->GetClock());
    }
    return mAnim->SetPeriod(period, repeat, fromNow, catchUp);
}

void TWindow::StopTimer() {
    if (mAnim) mAnim->Detach();
    mAnim = nullptr;
}
