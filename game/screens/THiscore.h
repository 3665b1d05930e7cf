#pragma once
// The hiscore screen: the local table of the current game mode or a category of the hiscore
// server, with game-mode, category and view switches, scrolling and the score submission.
// It polls the hiscore client every 20 ms while a request runs; the screen script decides
// how the buttons look ("UpdateButtons").

#include "core/TString.h"
#include "ui/TWindow.h"

class TQmHiscores;

class THiscore : public TWindow {
public:
    static TWindow* Create() { return new THiscore; }
    static TClassId ClassId() { return MakeClassId(&THiscore::Create); }

    enum TState : int {
        kLocalShown = 0,
        kCategoriesRequested = 1,
        kScoresRequested = 2,
        kServerShown = 4,
        kErrorShown = 5,
    };
    enum TSubmitOutcome : int { kNoSubmission = 0, kScoreListed = 1, kScoreNotListed = 2 };
    static constexpr int kRowCount = 10;

    THiscore();

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;
    bool OnTimer() override;

    // --- script functions ---
    int GetState() { return mState; }
    bool ScoreAvailable();
    void UpdateText();

    // A submission finished: the fresh server table is fetched, with the outcome to show.
    void OnSubmitted(bool scoreListed);
    int GetCategory() const { return mCategory; }
    int GetScroll() const { return mScroll; }
    const TString& GetErrorText() const { return mErrorText; }

private:
    void HideTexts();
    void FillRows();
    void SwitchGameMode(int step);
    void SwitchCategory(int step);
    void StartSubmission();
    bool IsLocalOnly() const;
    // The row windows are looked up by name each time: a script may have destroyed one.
    void Show(const char* name, bool show);
    // Shows the text window of that name with the text.
    void ShowText(const char* name, const TString& text);

    int mState = kLocalShown;
    int mSubmitOutcome = kNoSubmission;
    TQmHiscores* mHiscores = nullptr;
    TString mErrorText;
    int mCategory = 0;
    int mScroll = 0;
};

// Calls the screen script's "UpdateButtons".
void CallUpdateButtons();
