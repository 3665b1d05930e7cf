#pragma once
// The panel of the new-game screen with the start level and speed choices. It stays hidden
// until the player has picked a game mode, which the screen script tells it through
// "ShowNewGameWindow".

#include "ui/TWindow.h"

class TNewGameWindow : public TWindow {
public:
    static TWindow* Create() { return new TNewGameWindow; }
    static TClassId ClassId() { return MakeClassId(&TNewGameWindow::Create); }

    TNewGameWindow();

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    // Starts with the lowest level and speed chosen.
    void PostChildrenInit(TWindowStyle& style) override;

    // --- script function ---
    void ShowNewGameWindow();

private:
    bool mShownOnce = false;
};
