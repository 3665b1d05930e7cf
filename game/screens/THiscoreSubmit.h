#pragma once
// The score submission dialog, pushed by the hiscore screen with its content from
// "scripts/hiscoresubmit.lua". It hands the script the player's name, remembered account
// and eligible score, sends the submission when the script calls "SubmitToServer", and polls
// it: success closes the dialog and shows the fresh server table, failure shows the error.

#include "core/TString.h"
#include "ui/TModalWindow.h"

class THiscore;
class TQmHiscores;

class THiscoreSubmit : public TModalWindow {
public:
    static TClassId ClassId() { return MakeClassId(&THiscoreSubmit::ClassId); }

    explicit THiscoreSubmit(THiscore* owner);

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TModalWindow::IsKindOf(id); }
    bool OnMessage(TMessage* message) override;
    bool OnTimer() override;

    // Sets the script's globals gNameEdit, gAccountEdit, gPassEdit, gRemember and
    // gEligibleScore directly in its state: the password never becomes script source, which
    // an error message could show or a log could keep.
    void SetSubmitGlobals();

    // --- script function ---
    void SubmitToServer(TString name, TString account, TString password, bool remember);

private:
    THiscore* Owner() const;

    int32_t mOwnerId;
    TQmHiscores* mHiscores = nullptr;
};

// Calls the submission script's "SwitchModes" with true (sending) or false (asking).
void CallSwitchModes(bool sending);
