#pragma once
// The main menu: it plays the menu music while it stands and greets the current player.
// The screen script lays out its buttons; with no player profile yet, the greeting and the
// "change player" button are hidden.

#include <memory>

#include "ui/TWindow.h"

class TSound;

class TMainMenu : public TWindow {
public:
    static TWindow* Create() { return new TMainMenu; }
    static TClassId ClassId() { return MakeClassId(&TMainMenu::Create); }

    TMainMenu();
    ~TMainMenu() override;

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    void PostChildrenInit(TWindowStyle& style) override;

    // --- script functions ---
    void SetWelcomeName();
    void ShowNewGame() {}
    void StopMenuMusic();

private:
    std::shared_ptr<TSound> mMusic;
};
