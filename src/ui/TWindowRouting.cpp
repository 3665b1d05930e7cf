// Drawing a subtree, hit-testing, and how events and messages travel through the tree.
// Handlers may run scripts that change the tree (push or pop dialogs, unlink windows); no
// window is deleted before the next event, so the walks re-read the links they follow and
// iterate over copies of the child lists.
#include <algorithm>
#include <memory>

#include "core/Assert.h"
#include "graphics/TRenderer.h"
#include "ui/MessageGlue.h"
#include "ui/TMessage.h"
#include "ui/TModalWindow.h"
#include "ui/TWindow.h"
#include "ui/TWindowManager.h"

namespace {

bool IsMouseEvent(int32_t type) {
    return type == kEventMouseDown || type == kEventMouseButton || type == kEventMouseUp || type == kEventMouseMove ||
           type == kEventMouseHover;
}

bool Contains(const TRect& rect, TPoint point) {
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

bool Dispatch(TWindow& window, const TEvent& event) {
    const TPoint point{event.x, event.y};
    const auto low = static_cast<uint8_t>(event.param & 0xFF);
    switch (event.type) {
        case kEventMouseDown: return window.OnMouseDown(point);
        case kEventMouseButton: return window.OnExtendedMouse(point, event.param);
        case kEventMouseUp: return window.OnMouseUp(point);
        case kEventMouseMove: return window.OnMouseMove(point);
        case kEventMouseHover: return window.OnMouseHover(point);
        case kEventKeyDown: return window.OnKeyDown(low, event.modifiers);
        case kEventKeyUp: return window.OnKeyUp(low);
        case kEventChar: return window.OnChar(low);
        default: return false;
    }
}

// Unhandled input that reaches a dialog becomes a press-any-key message.
void PostPressAnyKey(const TEvent& event) {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager) return;
    if (event.type == kEventMouseUp) {
        manager->PostMessage(new TMessage(kPressAnyKey, "mouse:up", nullptr));
    } else if (event.type == kEventKeyDown) {
        const char key[2] = {static_cast<char>(event.param & 0xFF), 0};
        manager->PostMessage(new TMessage(kPressAnyKey, TString("raw:") + TString(key, 1), nullptr));
    }
}

}  // namespace

bool TWindow::DrawWindow(int pass) {
    if (!HasFlag(kWindowEnabled)) return false;
    TRenderer* renderer = TRenderer::Peek();
    if (!renderer) return true;
    const TRect global = GetGlobalRect();
    const TRect clip = TRect::Intersect(renderer->GetClipRect(), global);
    if (clip.left >= clip.right || clip.top >= clip.bottom) return true;
    renderer->PushViewport(global);
    renderer->PushClipRect(clip);
    Draw();
    std::vector<TWindow*> children = mChildren;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TWindow* child = *it;
        // The window manager draws the dialogs itself, in stack order.
        if (child->mParent != this || child->HasFlag(kWindowModalRoot)) continue;
        child->DrawWindow(pass);
    }
    PostDraw();
    renderer->PopViewport();
    renderer->PopClipRect();
    return true;
}

bool TWindow::HitsChild(const TWindow* child, TPoint point) const {
    return child->IsEffectivelyEnabled() && Contains(child->mRect, point);
}

TWindow* TWindow::HitTestChildren(std::size_t start, TPoint point) {
    for (std::size_t i = start; i < mChildren.size(); ++i) {
        TV_ASSERT(mChildren[i]->mParent == this);
        if (HitsChild(mChildren[i], point)) return mChildren[i];
    }
    return this;
}

TWindow* TWindow::ChildFromPoint(TPoint point, int depth) {
    if (depth == 0) return nullptr;
    TWindow* hit = HitTestChildren(0, point);
    if (hit == this) return this;
    hit->ParentToLocal(point);
    return hit->ChildFromPoint(point, depth < 0 ? -1 : depth - 1);
}

void TWindow::HandleEvent(const TEvent& event, bool focusGiven) {
    const bool handled = Dispatch(*this, event);
    if (event.type == kEventMouseDown && !focusGiven) {
        for (TWindow* w = this; w; w = w->mParent) {
            if (!w->HasFlag(kWindowTakesFocus)) continue;
            if (TWindowManager* manager = TWindowManager::GetInstance()) manager->SetFocusWindow(w);
            break;
        }
        focusGiven = true;
    }
    if (handled) return;
    if (HasFlag(kWindowModalRoot)) {
        PostPressAnyKey(event);
        return;
    }
    TWindow* parent = mParent;
    if (!parent) return;
    TEvent copy = event;
    // Keys have no point: they go up to the parent. Only the mouse is offered to the sibling
    // below at the same screen point (a key there would reach whichever window lies at 0, 0).
    if (!IsMouseEvent(event.type)) {
        parent->HandleEvent(copy, focusGiven);
        return;
    }
    TPoint point{event.x, event.y};
    LocalToParent(point);
    auto self = std::find(parent->mChildren.begin(), parent->mChildren.end(), this);
    const std::size_t next = self == parent->mChildren.end()
                                 ? parent->mChildren.size()
                                 : static_cast<std::size_t>(self - parent->mChildren.begin()) + 1;
    TWindow* sibling = parent->HitTestChildren(next, point);
    TWindow* target = parent;
    if (sibling != parent) {
        TPoint inSibling = point;
        sibling->ParentToLocal(inSibling);
        target = sibling->ChildFromPoint(inSibling, -1);
        parent->LocalToGlobal(point);
        target->GlobalToLocal(point);
    }
    copy.x = point.x;
    copy.y = point.y;
    target->HandleEvent(copy, focusGiven);
}

bool TWindow::SendMessage(TMessage* message) {
    std::unique_ptr<TMessage> owned(message);
    if (!message) return false;
    TWindow* w = this;
    for (; w; w = w->mParent) {
        if (w->OnMessage(message)) return true;
        if (w->HasFlag(kWindowModalRoot)) break;
    }
    // Outside any dialog nobody else may have it.
    if (!w) return false;
    TModalWindow* modal = WindowCast<TModalWindow>(w);
    if (TWindow* focus = modal ? modal->GetFocus() : nullptr) {
        // A script's message is offered as the script's own message object; only the wrapper
        // around it is deleted here (the script's collector deletes the message).
        TMessage* offered = message;
        if (auto* wrapper = MessageCast<TLuaMessageWrapper>(message))
            if (TMessage* referenced = wrapper->GetReferencedMessage()) offered = referenced;
        if (focus->OnMessage(offered)) return true;
    }
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->DeliverToScript(owned.release(), nullptr);
    return false;
}
