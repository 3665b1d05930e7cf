#pragma once
// The player screen: the list of profiles as up to ten radio rows "button0" .. "button9",
// filled by the screen script's "UpdatePlayerChoices" from the names the window hands it.

#include "core/TString.h"
#include "ui/TWindow.h"

class TChoosePlayer : public TWindow {
public:
    static TWindow* Create() { return new TChoosePlayer; }
    static TClassId ClassId() { return MakeClassId(&TChoosePlayer::Create); }

    static constexpr int kRowCount = 10;

    TChoosePlayer();

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    void PostChildrenInit(TWindowStyle& style) override;

    // --- script functions ---
    void SetPlayerChoices();
    // The shown row that is on; -1 when none is, so that nothing acts on player 0 by mistake.
    int GetCurrentSelectedUser();
    TString GetSelectedPlayerName();
};
