#include "ui/TModalWindow.h"

#include "graphics/TRenderer.h"
#include "ui/TButton.h"
#include "ui/TMessage.h"
#include "ui/TWindowManager.h"

namespace {

constexpr uint8_t kEnter = 13;

// The dialog's default button: the first enabled one at each level ends that level's walk,
// and one found later replaces one found inside an earlier child.
class FindDefault : public TWindowSpider {
public:
    bool Process(TWindow* window) override {
        TButton* button = CastToButton(window);
        if (button && button->IsDefault() && button->IsEffectivelyEnabled()) {
            found = button;
            return false;
        }
        window->Walk(*this, false);
        return true;
    }
    TButton* found = nullptr;
};

}  // namespace

TModalWindow::TModalWindow() : mTasks(std::make_unique<TTaskList>()) {
    AddClassFlags(kWindowModalRoot | kWindowTakesFocus);
}

TModalWindow::~TModalWindow() {
    if (TWindowManager* manager = TWindowManager::GetInstance())
        manager->PostMessage(new TMessage(kModalClosed, GetIdString(), nullptr));
    // The timers go before the windows they time.
    mTasks.reset();
}

bool TModalWindow::OnNewParent() {
    mClock.Start();
    return true;
}

void TModalWindow::PostChildrenInit(TWindowStyle& style) {
    FitToChildren();
    TWindow::PostChildrenInit(style);
}

bool TModalWindow::OnMessage(TMessage* message) {
    if (message->GetType() != kCloseWindow) return false;
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->DoPopModal(message->GetName());
    return true;
}

bool TModalWindow::OnChar(uint8_t c) {
    if (c != kEnter) return false;
    FindDefault search;
    Walk(search, false);
    // A dialog acts once on one key: the default button's press is all Enter does, whatever
    // the press answers.
    if (search.found) {
        search.found->DoAction();
        return true;
    }
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindow* start = manager && manager->GetFocusWindow() ? manager->GetFocusWindow() : this;
    start->SendMessage(new TMessage(kDefaultAction, "", nullptr));
    return true;
}

void TModalWindow::GainFocus(TWindow* previous) {
    TWindow* focus = GetFocus();
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!focus || !manager) return;
    manager->SetFocusWindow(focus, previous);
}

void TModalWindow::SetFocus(TWindow* window) {
    mFocusId = window ? window->GetId() : -1;
    TWindowManager* manager = TWindowManager::GetInstance();
    if (manager && manager->GetFocusWindow() == this) manager->SetFocusWindow(window);
}

void TModalWindow::SetOpaqueChild(TWindow* window, bool on) {
    if (!window) return;
    if (on)
        mOpaqueChildren.insert(window->GetId());
    else
        mOpaqueChildren.erase(window->GetId());
    const uint32_t flags = GetFlags();
    SetFlags(mOpaqueChildren.empty() ? flags & ~kWindowOpaque : flags | kWindowOpaque);
}

TScreen::TScreen() { SetFlags(GetFlags() | kWindowOpaque); }

void TScreen::Draw() {
    TWindowManager* manager = TWindowManager::GetInstance();
    TRenderer* renderer = TRenderer::Peek();
    if (!manager || !renderer || manager->GetTopModal() != this) return;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    renderer->GetViewport(left, top, right, bottom);
    const float clear[4] = {0, 0, 0, 0};
    // Inside a frame the fill is drawn, and drawing needs the 2D projection of this viewport.
    TBegin2dScope scope;
    renderer->FillRect(TRect(left, top, right, bottom), clear);
}
