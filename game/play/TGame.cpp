/*
 * Runs one game from the opening of its window to the hiscore entry. The constructor prepares the
 * board and the music, and Init starts the timer. Each OnTimer then measures the time since
 * mLastTick, steps the board by it and copies the board's counters into the labels. A drag swaps
 * stacks at once, while fast drop is a flag that the next tick reads. A finished board and the
 * script both end the game through SendGameMessage.
 */
#include "play/TGame.h"

#include <algorithm>

#include "app/TApplication.h"
#include "core/AppTime.h"
#include "core/Log.h"
#include "graphics/TRenderer.h"
#include "hiscore/TQmHiscores.h"
#include "os/window/VirtualKeys.h"
#include "play/TGameBoardServices.h"
#include "sound/TSound.h"
#include "state/TGameState.h"
#include "ui/TModalWindow.h"
#include "ui/TText.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowScript.h"
#include "ui/WindowBinding.h"

namespace {

constexpr int kColumnPixels = 82;
constexpr int kLastColumn = 3;
constexpr int kPointerBarBottom = 500;

// The application time, which the dialogs' clocks run on.
float Now() { return static_cast<float>(GetAppTime()); }

// Clamps to the four columns: x = -5 gives column 0, 170 gives 2, and 328 and 329, past the last
// full column, give 3.
int ColumnAt(TPoint point) { return std::min(std::max(point.x, 0) / kColumnPixels, kLastColumn); }

lua_State* WindowScriptState() {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScript* script = manager ? manager->GetWindowScript() : nullptr;
    return script ? script->GetState() : nullptr;
}

void ShowPointer(bool show) {
    if (TApplication* application = TApplication::GetInstance()) application->ShowCursor(show);
}

// Seconds a block takes to fall the board at speed 1.
int FallSeconds(int startSpeed, bool fastDrop) {
    // One second is also the shortest fall the board accepts, so fast drop runs at that limit
    // whatever the start speed.
    if (fastDrop) return 1;
    return startSpeed == 0 ? 10 : startSpeed == 1 ? 7 : 5;
}

const char* SpeedName(int startSpeed) { return startSpeed == 0 ? "Low" : startSpeed == 1 ? "Medium" : "High"; }

}  // namespace

TString GameMusicName(int index) {
    if (index < 0 || index >= kMusicTrackCount) index = 0;
    return TString::Format("audio/music/music%d.ogg", index + 1);
}

TGame::TGame() : mLastTick(Now()), mBoard(std::make_shared<TGameBoardServices>()) {
    TGameState* state = GetGameState();
    const int startLevel = state ? state->GetStartLevel() : 1;
    // The mode goes in before SetLevel, which in endless mode also raises the speed. Rows are
    // filled for the level-based game alone: there a board holding nothing but waiting pieces
    // counts as cleared, so an unfilled one would be won on its first tick.
    if (!state || state->GetGameMode() == 0) {
        mBoard.SetMode(kModeLevelBased);
        mBoard.FillRows(startLevel);
    } else {
        mBoard.SetMode(kModeEndless);
    }
    mBoard.SetLevel(startLevel);
    mCurrentMusic = state ? state->GetMusic() : 0;
    mMusic = TSound::Get(GameMusicName(mCurrentMusic), false, kGroupMusic);
    if (mMusic) mMusic->Play(true);
    if (lua_State* script = WindowScriptState()) {
        RegisterWindowMethod(script, "ChangeMusic", this, &TGame::ChangeMusic);
        RegisterWindowMethod(script, "Unpause", this, &TGame::Unpause);
    }
    // Taken again after the set-up, so that the time spent loading the music is not counted as
    // play.
    mLastTick = Now();
    if (state) state->SetGameRunning(true);
}

TGame::~TGame() { StopMusic(); }

void TGame::StopMusic() {
    if (mMusic) mMusic->Pause(true);
    mMusic.reset();
}

void TGame::Init(TWindowStyle& style) {
    (void)style;  // placed by PostChildrenInit; a game window keeps no name
    if (lua_State* script = WindowScriptState())
        RegisterWindowMethod(script, "SendGameMessage", this, &TGame::SendGameMessage);
    StartTimer(kTickMs, true, true, false);
    if (TModalWindow* modal = GetModalParent()) modal->SetFocus(this);
}

// Resets the clock before the timer runs again, so the time spent stopped does not reach the board
// or the play time.
void TGame::RestartTicks() {
    mLastTick = Now();
    StartTimer(kTickMs, true, true, false);
}

void TGame::ChangeMusic(int index) {
    if (index < 0 || index >= kMusicTrackCount) {
        LogPrintf("ChangeMusic(%d): there are only %d tracks; the first plays", index, kMusicTrackCount);
        index = 0;
    }
    if (mMusic) mMusic->Pause(true);
    mMusic = TSound::Get(GameMusicName(index), false, kGroupMusic);
    if (mMusic) mMusic->Play(true);
    mCurrentMusic = index;
}

void TGame::Unpause() { RestartTicks(); }

void TGame::SendGameMessage(TString text) {
    if (text != TString("quit") || mEnded) return;
    // The board may report its end on several ticks before the screen is gone: one score.
    mEnded = true;
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->RemoveMouseListener(this);
    ShowPointer(true);
    TGameState* state = GetGameState();
    if (!state) return;
    // Uses the real score, since the shown one catches up in steps and may still lag when the game
    // ends.
    state->GetHiscores().AddLocalScore(static_cast<int>(mBoard.GetScore()), false, nullptr, nullptr);
    state->QuitToMainMenu();
}

bool TGame::OnTimer() {
    const float now = Now();
    // A clock that steps back gives 0 and a long gap is cut to kMaxTickMs; the board and the
    // seconds counter both use this bounded value.
    const float dt = std::clamp(now - mLastTick, 0.0f, kMaxTickMs);
    mLastTick = Now();
    TGameState* state = GetGameState();
    if (state && state->GetMusic() != mCurrentMusic) ChangeMusic(state->GetMusic());
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->Invalidate();
    mBoard.Update(FallSeconds(state ? state->GetStartSpeed() : 0, mFastDrop), dt);
    // Fractions of a millisecond are dropped. One subtraction is enough because a tick adds at
    // most 100: with ticks of 16 the 63rd reaches 1008, counts a second and carries 8 over.
    mMillisecondAccumulator += static_cast<int>(dt);
    if (mMillisecondAccumulator > 1000) {
        mMillisecondAccumulator -= 1000;
        ++mSeconds;
    }
    UpdateHud();
    if (mBoard.IsFinished()) SendGameMessage("quit");
    return true;
}

void TGame::SetLabel(const char* name, const TString& text) {
    TWindow* parent = GetParent();
    if (!parent) return;
    if (TText* label = WindowCast<TText>(parent->FindChild(name, -1))) label->SetText(text);
}

void TGame::UpdateHud() {
    SetLabel("lbltime", TString::Format("%i:%.2i", mSeconds / 60, mSeconds % 60));
    const int score = static_cast<int>(mBoard.GetShownScore());
    // The remembered values start at -1, so the zeros of a fresh game are written too; after that
    // a label is touched only when its value changes.
    if (score != mShownScore) {
        mShownScore = score;
        SetLabel("lblscore", TString::Format("%i", score));
    }
    if (mBoard.GetLevel() != mShownLevel) {
        mShownLevel = mBoard.GetLevel();
        SetLabel("lbllevel", TString::Format("%i", mShownLevel));
    }
    if (mBoard.GetConnections() != mShownConnections) {
        mShownConnections = mBoard.GetConnections();
        SetLabel("lblconnections", TString::Format("%i", mShownConnections));
    }
    if (!mFixedLabelsWritten) {
        mFixedLabelsWritten = true;
        TGameState* state = GetGameState();
        SetLabel("lblgamemode", state && state->GetGameMode() != 0 ? "Endless" : "Level Based");
        SetLabel("lblspeed", SpeedName(state ? state->GetStartSpeed() : 0));
    }
}

void TGame::Draw() {
    TBegin2dScope scope;
    if (!scope.Begun()) return;
    TRenderer* renderer = TRenderer::GetInstance();
    const float white[4] = {1, 1, 1, 1};
    const float black[4] = {0, 0, 0, 1};
    // Marks the hidden pointer with a bar five pixels wide, cut off at the board's edges: x = 100
    // spans 98 to 103. It is drawn before the board, so the blocks cover it.
    renderer->FillRect(TRect(std::max(mMouseX - 2, 0), 0, std::min(mMouseX + 3, kBoardWidth), kPointerBarBottom),
                       white);
    renderer->FillRect(TRect(5, 44, 325, 46), black);
    renderer->FillRect(TRect(5, 449, 325, 451), black);
    mBoard.Draw();
}

bool TGame::OnMouseDown(TPoint point) {
    mDragColumn = ColumnAt(point);
    mDragging = true;
    return true;
}

// Code 1 starts fast drop and code 0 ends it; other codes are reported as unhandled.
bool TGame::OnExtendedMouse(TPoint point, int code) {
    (void)point;
    if (code != 0 && code != 1) return false;
    mFastDrop = code == 1;
    return true;
}

bool TGame::OnMouseUp(TPoint point) {
    (void)point;
    mDragging = false;
    mFastDrop = false;
    return true;
}

bool TGame::OnMouseMove(TPoint point) {
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->AddMouseListener(this);
    ShowPointer(false);
    if (mDragging) {
        const int column = ColumnAt(point);
        if (column != mDragColumn) {
            // The drag goes on from the new column even when the board refused the swap.
            mBoard.SwapStacks(mDragColumn, column);
            mDragColumn = column;
        }
    }
    mMouseX = point.x;
    mMouseY = point.y;
    return true;
}

bool TGame::OnMouseLeave() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->RemoveMouseListener(this);
    ShowPointer(true);
    mDragging = false;
    mFastDrop = false;
    return true;
}

bool TGame::OnKeyDown(uint8_t key, int modifiers) {
    (void)modifiers;
    if (key == os::kKeyEscape) {
        // Ticks stop before the pause script is run and restart when that call returns, even if
        // there is no window manager to run it.
        StopTimer();
        if (TWindowManager* manager = TWindowManager::GetInstance())
            manager->DoLuaStringInWindow(this, "DoModal('scripts/pause.lua')");
        RestartTicks();
        return true;
    }
    if (key == os::kKeySpace) {
        mFastDrop = true;
        return true;
    }
    return false;
}

// Space and the right button share mFastDrop, so letting go of Space ends the drop even if the
// button is still down.
bool TGame::OnKeyUp(uint8_t key) {
    if (key != os::kKeySpace) return false;
    mFastDrop = false;
    return true;
}

bool TGame::OnMouseHover(TPoint point) {
    (void)point;
    return true;
}
