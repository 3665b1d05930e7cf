/*
 * Keeps a list of children for each layer beside the window's own children, and shows one layer by
 * enabling its windows and disabling the rest. AddChild files a child under the layer selected at
 * that moment, so callers select a layer first and then add to it. One child may be in several
 * layers.
 */
#include "ui/TLayeredWindow.h"

#include <algorithm>

#include "ui/TWindowManager.h"
#include "ui/TWindowSpiders.h"

TLayeredWindow::TLayeredWindow(unsigned layerCount) : mLayers(layerCount) {}

const std::vector<TWindow*>& TLayeredWindow::GetLayer(int layer) const {
    static const std::vector<TWindow*> none;
    // An index out of range gives an empty list, so selecting such a layer hides the children and
    // shows none.
    return layer >= 0 && static_cast<std::size_t>(layer) < mLayers.size() ? mLayers[static_cast<std::size_t>(layer)]
                                                                          : none;
}

bool TLayeredWindow::AddChild(TWindow* child, bool notify) {
    if (!TWindow::AddChild(child, notify)) return false;
    auto join = [child](std::vector<TWindow*>& layer) {
        // Adding a child again does not list it twice; new ones go to the front.
        if (std::find(layer.begin(), layer.end(), child) == layer.end()) layer.insert(layer.begin(), child);
    };
    if (mCurrentLayer == kAllLayers) {
        for (auto& layer : mLayers) join(layer);
    } else if (static_cast<std::size_t>(mCurrentLayer) < mLayers.size()) {
        join(mLayers[static_cast<std::size_t>(mCurrentLayer)]);
    }
    return true;
}

void TLayeredWindow::RemoveChild(TWindow* child) {
    TWindow::RemoveChild(child);
    // The child may be in several layers, and an entry left behind would be used by a later
    // SelectLayer.
    for (auto& layer : mLayers) std::erase(layer, child);
}

void TLayeredWindow::SelectLayer(int layer) {
    // Selecting the same layer again does not restore flags changed since.
    if (layer == mCurrentLayer) return;
    mCurrentLayer = layer;
    TWindowClearFlags hide(~kWindowEnabled, false);
    Walk(hide, false);
    // A copy: showing a window may run code that changes the layer lists.
    const std::vector<TWindow*> shown = GetLayer(layer == kAllLayers ? 0 : layer);
    for (TWindow* window : shown)
        if (window->GetParent() == this) window->SetFlags(window->GetFlags() | kWindowEnabled);
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->Invalidate();
}
