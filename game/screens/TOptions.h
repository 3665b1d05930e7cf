#pragma once
// The options screen: full screen, mute, the effects and music volumes and the game music.
// The controls start from the preferences; the sliders set the volumes as they move and
// "SaveVolumes" keeps them for the current player.

#include "ui/TWindow.h"

class TWindowManager;

class TOptions : public TWindow {
public:
    static TWindow* Create() { return new TOptions; }
    static TClassId ClassId() { return MakeClassId(&TOptions::Create); }

    TOptions();

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;

    // --- script function ---
    void SaveVolumes();

    // The display went to or from full screen (the check box, or Alt+Enter while the screen is
    // up): every options window shows the mode it is in now.
    static void ShowDisplayMode(TWindowManager& manager);

private:
    void ShowFullScreen();
};
