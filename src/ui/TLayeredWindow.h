#pragma once
// A window whose children are sorted into numbered layers, one of which is shown at a time.
// New children join the current layer (every layer while it is -1).

#include <cstdint>
#include <vector>

#include "ui/TWindow.h"

class TLayeredWindow : public TWindow {
public:
    static TClassId ClassId() { return MakeClassId(&TLayeredWindow::ClassId); }
    static constexpr int kAllLayers = -1;

    explicit TLayeredWindow(unsigned layerCount);

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    bool AddChild(TWindow* child, bool notify) override;
    void RemoveChild(TWindow* child) override;

    // Shows the windows of the layer (of layer 0 for -1) and hides every other direct child.
    void SelectLayer(int layer);
    int GetCurrentLayer() const { return mCurrentLayer; }
    unsigned GetLayerCount() const { return static_cast<unsigned>(mLayers.size()); }
    // Front first; empty for a layer out of range.
    const std::vector<TWindow*>& GetLayer(int layer) const;

private:
    int mCurrentLayer = 0;
    std::vector<std::vector<TWindow*>> mLayers;  // not owned: the child list owns them
};
