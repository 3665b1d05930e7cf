/*
 * Runs the hiscore screen as a state machine around mState. Buttons and finished submissions start
 * requests, and OnTimer polls them: categories lead to scores, scores to the server table, and a
 * failure to the error text. When the screen has to change, UpdateText hides the texts and shows
 * those that fit the state, and CallUpdateButtons lets the script follow. The state must therefore
 * be set before these two calls, as UpdateText reads it and GetState reports it to the script.
 */
#include "screens/THiscore.h"

#include <algorithm>

#include "hiscore/TQmHiscores.h"
#include "screens/ScreenSupport.h"
#include "screens/THiscoreSubmit.h"
#include "state/TGameState.h"
#include "ui/TImage.h"
#include "ui/TMessage.h"
#include "ui/TText.h"
#include "ui/TWindowManager.h"
#include "ui/WindowBinding.h"

namespace {

constexpr int kPollMs = 20;
constexpr int kErrorBufferSize = 512;
constexpr int kTextBufferSize = 64;
constexpr int kGameModeCount = 2;
constexpr int kLocalOnlyShift = 130;

// HideTexts hides these before each rebuild. A text that UpdateText or FillRows can show has to be
// listed here, or it would stay visible in the next state; the numbered rows are hidden
// separately.
const char* const kHiddenTexts[] = {
    "eligible", "eligibleasterisk", "server",          "error", "info",     "category",           "local",
    "global",   "topplayers",       "congratulations", "dnq",   "yourrank", "yourrankglobalinfo", "rankvalue",
    "scrollup", "scrolldown"};

// Rows count from 0 but window names from 1: row 0 of "name%d" is "name1" and row 9 is "name10".
TString RowName(const char* format, int row) { return TString::Format(format, row + 1); }

void Invalidate() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->Invalidate();
}

}  // namespace

void CallUpdateButtons() { RunInWindowScript("UpdateButtons();"); }

THiscore::THiscore() {
    // The table belongs to the game state and is not freed here. Without a state the pointer stays
    // null, which is why the other methods check it.
    if (TGameState* state = GetGameState()) mHiscores = &state->GetHiscores();
    if (lua_State* script = WindowScriptState()) {
        RegisterWindowMethod(script, "GetState", this, &THiscore::GetState);
        RegisterWindowMethod(script, "ScoreAvailable", this, &THiscore::ScoreAvailable);
        RegisterWindowMethod(script, "UpdateText", this, &THiscore::UpdateText);
    }
}

bool THiscore::IsLocalOnly() const { return IsSettingEnabled("hiscorelocal"); }

void THiscore::Show(const char* name, bool show) { ShowNamed(this, name, show); }

void THiscore::ShowText(const char* name, const TString& text) {
    TText* window = FindNamed<TText>(this, name);
    if (!window) return;
    window->SetText(text);
    ShowWindow(window, true);
}

void THiscore::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    StartTimer(kPollMs, true, true, false);
    if (IsLocalOnly()) {
        // With the right panels hidden in this mode, the left one is moved over. The shift is
        // relative to the current position, so it belongs in this one-time setup; in UpdateText it
        // would add up with every call.
        if (TWindow* panel = FindChild("leftpanel", -1))
            panel->SetPosition(panel->GetRect().left + kLocalOnlyShift, panel->GetRect().top);
    }
    UpdateText();
    CallUpdateButtons();
}

bool THiscore::ScoreAvailable() {
    // Only the answer whether a best score exists is wanted, so no place is given for its details.
    return mHiscores && mHiscores->GetPlayerBest(TQmHiscores::kLocalBest, nullptr, nullptr, nullptr, 0);
}

void THiscore::HideTexts() {
    for (int row = 0; row < kRowCount; ++row) {
        Show(RowName("name%d", row).CStr(), false);
        Show(RowName("score%d", row).CStr(), false);
        Show(RowName("%d", row).CStr(), false);
        Show(RowName("p1_%d", row).CStr(), false);
    }
    for (const char* name : kHiddenTexts) Show(name, false);
}

void THiscore::UpdateText() {
    // Starting with the texts hidden means that the code below mostly has to show what fits the
    // state.
    HideTexts();
    TGameState* state = GetGameState();
    const int mode = state ? state->GetGameMode() : 0;
    if (TText* label = FindNamed<TText>(this, "gamemode"))
        label->SetText(mode == 0 ? GameString("gamemode1") : mode == 1 ? GameString("gamemode2") : TString());
    const bool localOnly = IsLocalOnly();
    if (localOnly) {
        Show("rightpanel", false);
        Show("rightpanelsmall", false);
    } else {
        // Outside local-only mode exactly one of the two panels shows: the large one beside the
        // local table, the small one in every other state.
        Show("rightpanel", mState == kLocalShown);
        Show("rightpanelsmall", mState != kLocalShown);
    }
    if (mState == kLocalShown || mState == kServerShown) FillRows();
    if (mState == kLocalShown) {
        if (ScoreAvailable()) {
            Show("eligible", true);
            Show("eligibleasterisk", true);
        }
        Show("info", true);
    }
    if (mState == kServerShown && mHiscores) {
        char category[kTextBufferSize];
        if (mHiscores->GetCategoryName(mCategory, category, sizeof category)) ShowText("category", category);
        Show("yourrankglobalinfo", true);
        // The result of a submission takes the place of the general rank information, and so does
        // a known rank further down.
        if (mSubmitOutcome != kNoSubmission) {
            Show(mSubmitOutcome == kScoreListed ? "congratulations" : "dnq", true);
            Show("yourrankglobalinfo", false);
        }
        int rank = 0;
        if (mHiscores->GetPlayerBest(TQmHiscores::kServerBest, nullptr, &rank, nullptr, 0)) {
            ShowText("yourrank", GameString("yourrank", TString::Format("%d", rank)));
            Show("yourrankglobalinfo", false);
        }
    }
    if (mState == kCategoriesRequested || mState == kScoresRequested) Show("server", true);
    if (mState == kErrorShown) ShowText("error", mErrorText);
    // This has to come after the local branch above, which may just have shown these three texts.
    if (localOnly) {
        Show("info", false);
        Show("eligible", false);
        Show("eligibleasterisk", false);
    }
    Invalidate();
}

void THiscore::FillRows() {
    if (!mHiscores) return;
    const bool local = mState != kServerShown;
    const bool localOnly = IsLocalOnly();
    const int count = mHiscores->GetScoreCount(local);
    if (!local) {
        if (!localOnly) Show("global", true);
        // The upper limit leaves five entries in view: with 23 entries, scrolling down from 10
        // asks for 20 and gets 18. The lower limit is applied last, so a table of 3 gives 0 and
        // not -2.
        mScroll = std::max(std::min(mScroll, count - 5), 0);
        Show("scrollup", mScroll > 0);
        Show("scrolldown", mScroll + kRowCount < count);
    } else {
        Show(localOnly ? "topplayers" : "local", true);
        Show("scrollup", false);
        Show("scrolldown", false);
        // The server table starts at the top again after a visit to the local one.
        mScroll = 0;
    }
    const bool anonymousMode = IsSettingEnabled("hiscoreanon");
    for (int row = 0; row < kRowCount && mScroll + row < count; ++row) {
        int rank = 0, score = 0;
        bool anonymous = true;
        char name[kTextBufferSize], data[kTextBufferSize];
        // An entry that cannot be read leaves its row empty, because HideTexts has already hidden
        // the row's windows.
        if (!mHiscores->GetScore(local, mScroll + row, &rank, name, sizeof name, &anonymous, &score, data, sizeof data))
            continue;
        ShowText(RowName("name%d", row).CStr(), name);
        ShowText(RowName("score%d", row).CStr(), TString::Format("%d", score));
        ShowText(RowName("%d", row).CStr(), TString::Format("%d.", rank));
        if (!anonymous && !localOnly && !anonymousMode) Show(RowName("p1_%d", row).CStr(), true);
    }
}

void THiscore::SwitchGameMode(int step) {
    TGameState* state = GetGameState();
    if (!state || !mHiscores) return;
    // The count is added before the remainder since C++ keeps the sign: from mode 0 a step of -1
    // gives (0 - 1 + 2) % 2 = 1, where -1 % 2 would be -1.
    state->SetCurrentGameMode((state->GetGameMode() + step + kGameModeCount) % kGameModeCount);
    // A server table has to be requested again for the new mode. In the local view the UpdateText
    // call below reads the rows afresh, with no request.
    if (mState == kServerShown) {
        mState = kScoresRequested;
        mHiscores->RequestScores(mCategory);
    }
    // The outcome belonged to the table shown before the switch.
    mSubmitOutcome = kNoSubmission;
    UpdateText();
    CallUpdateButtons();
}

void THiscore::SwitchCategory(int step) {
    if (!mHiscores) return;
    const int count = mHiscores->GetCategoryCount();
    mCategory += step;
    // The index wraps at both ends: with 4 categories, -1 becomes 3 and 4 becomes 0. With none, a
    // step back gives -1 twice over, which the last limit turns into 0.
    if (mCategory < 0) mCategory = count - 1;
    if (mCategory >= count) mCategory = 0;
    // With no categories at all the index stays 0, which asks for the server's default table.
    mCategory = std::max(mCategory, 0);
    mState = kScoresRequested;
    mHiscores->RequestScores(mCategory);
    UpdateText();
    CallUpdateButtons();
}

bool THiscore::OnMessage(TMessage* message) {
    if (message->GetType() != kButtonPress) return false;
    const TString& name = message->GetName();
    auto is = [&name](const char* text) { return name == TString(text); };
    if (is("gamemodeleft") || is("gamemoderight")) {
        // The mode can change only while a table is on show. During a request or after an error
        // the press is left unhandled.
        if (mState != kLocalShown && mState != kServerShown) return false;
        SwitchGameMode(is("gamemodeleft") ? -1 : +1);
        return true;
    }
    if (is("categoryleft") || is("categoryright")) {
        SwitchCategory(is("categoryleft") ? -1 : +1);
        return true;
    }
    if (is("view")) {
        // Opening the server view by hand must not bring back the message of an earlier
        // submission.
        mSubmitOutcome = kNoSubmission;
        mState = kCategoriesRequested;
        if (mHiscores) mHiscores->RequestCategories();
        UpdateText();
        CallUpdateButtons();
    } else if (is("viewlocal")) {
        mState = kLocalShown;
        UpdateText();
        CallUpdateButtons();
    } else if (is("scrollup") || is("scrolldown")) {
        // The position may leave the table here; FillRows brings it back into range when
        // UpdateText calls it.
        mScroll += is("scrollup") ? -kRowCount : kRowCount;
        UpdateText();
    } else if (is("submit")) {
        StartSubmission();
    }
    // These go on to the ancestors and the script as well.
    return false;
}

void THiscore::StartSubmission() {
    TWindowManager* manager = TWindowManager::GetInstance();
    // Without a hiscore client there is nothing to submit to, so no dialog opens.
    if (!manager || !mHiscores) return;
    auto* dialog = new THiscoreSubmit(this);
    dialog->SetSubmitGlobals();
    manager->PushModal(dialog);
    manager->DoLuaFileInWindow(dialog, "scripts/hiscoresubmit.lua");
    CallSwitchModes(false);
}

void THiscore::OnSubmitted(bool scoreListed) {
    mState = kCategoriesRequested;
    if (mHiscores) mHiscores->RequestCategories();
    // The outcome is just stored for now. UpdateText shows the "server" text while the requests
    // run, and the message appears once OnTimer has reached kServerShown.
    mSubmitOutcome = scoreListed ? kScoreListed : kScoreNotListed;
    UpdateText();
    CallUpdateButtons();
}

bool THiscore::OnTimer() {
    // The timer also ticks when nothing is pending, and polling is limited to the two request
    // states.
    if ((mState != kCategoriesRequested && mState != kScoresRequested) || !mHiscores) return true;
    // The buffer starts empty, so a failure that writes no message gives an empty error text.
    char error[kErrorBufferSize] = "";
    bool scoreReturned = false;
    const int result = mHiscores->Poll(error, sizeof error, &scoreReturned);
    if (result == TQmHiscores::kPollRunning) return true;
    if (result == TQmHiscores::kPollFailed) {
        mErrorText = error;
        mState = kErrorShown;
    } else if (mState == kCategoriesRequested) {
        // The category list is followed at once by the scores of the chosen category. The texts
        // need no rebuild in between, as both request states show the same ones.
        mState = kScoresRequested;
        mHiscores->RequestScores(mCategory);
        return true;
    } else {
        mState = kServerShown;
    }
    UpdateText();
    CallUpdateButtons();
    return true;
}
