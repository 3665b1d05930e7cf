/*
 * Visitors handed to a window's Walk: each Process call handles one window, and a visitor keeps
 * its settings and results in its own members.
 */
#include "ui/TWindowSpiders.h"

#include <algorithm>

#include "ui/TWindowManager.h"

bool TWindowClearFlags::Process(TWindow* window) {
    window->SetFlags(window->GetFlags() & mMask);
    if (mRecurse) window->Walk(*this, false);
    return true;
}

bool GetLargest::Process(TWindow* window) {
    mLargestX = std::max(mLargestX, window->GetRect().right);
    mLargestY = std::max(mLargestY, window->GetRect().bottom);
    return true;
}

bool ChildrenDelete::Process(TWindow* window) {
    // Unlinked first, so the parent holds no pointer to a deleted window.
    mParent->RemoveChild(window);
    if (mManager)
        mManager->ScheduleDelete(window);
    else
        delete window;
    return true;
}
