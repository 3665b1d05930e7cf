#include "ui/TMessage.h"

#include "ui/TWindow.h"

TMessage::TMessage(int type, const TString& name, TWindow* window)
    : mType(type), mName(name), mWindowId(window ? window->GetId() : -1) {}

TWindow* TMessage::GetWindow() const { return mWindowId < 0 ? nullptr : TWindow::FindLive(mWindowId); }

void TMessage::SetWindow(TWindow* window) { mWindowId = window ? window->GetId() : -1; }

void TMessage::Assign(int type, const TString& name, TWindow* window) {
    mType = type;
    mName = name;
    SetWindow(window);
}
