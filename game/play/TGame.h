#pragma once
// The window in which a game is played. It owns the board, turns the mouse into stack swaps
// and the right button or Space into fast drop, pauses on Escape, ticks the board every 16 ms
// on its dialog's clock, keeps the heads-up labels of the surrounding screen up to date,
// plays the game music, and at the end puts the score into the local hiscores and goes back
// to the main menu.

#include <memory>

#include "board/TBlockManager.h"
#include "core/TString.h"
#include "ui/TWindow.h"

class TSound;

class TGame : public TWindow {
public:
    static TWindow* Create() { return new TGame; }
    static TClassId ClassId() { return MakeClassId(&TGame::Create); }

    TGame();
    ~TGame() override;

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool OnTimer() override;
    bool OnMouseDown(TPoint point) override;
    bool OnExtendedMouse(TPoint point, int code) override;
    bool OnMouseUp(TPoint point) override;
    bool OnMouseMove(TPoint point) override;
    bool OnMouseLeave() override;
    bool OnKeyDown(uint8_t key, int modifiers) override;
    bool OnKeyUp(uint8_t key) override;
    bool OnMouseHover(TPoint point) override;

    // --- script functions ---
    void ChangeMusic(int index);
    void Unpause();
    void SendGameMessage(TString text);

    TBlockManager& GetBoard() { return mBoard; }
    int GetSeconds() const { return mSeconds; }
    bool IsFastDrop() const { return mFastDrop; }
    bool IsDragging() const { return mDragging; }

    // The board is 330 wide: four columns of 82 and the frame.
    static constexpr int kBoardWidth = 330;
    static constexpr int kTickMs = 16;
    // A tick never moves the board on by more than this, however long the program stood
    // still (a suspended machine, a pause closed without "Unpause").
    static constexpr float kMaxTickMs = 100;

private:
    void UpdateHud();
    void RestartTicks();
    void StopMusic();
    void SetLabel(const char* name, const TString& text);

    bool mDragging = false;
    int mDragColumn = 0;
    int mShownScore = -1;
    int mShownLevel = -1;
    int mShownConnections = -1;
    bool mFixedLabelsWritten = false;
    float mLastTick;
    bool mFastDrop = false;
    int mMillisecondAccumulator = 0;
    int mSeconds = 0;
    int mMouseX = kBoardWidth / 2;
    int mMouseY = 0;
    TBlockManager mBoard;
    std::shared_ptr<TSound> mMusic;
    int mCurrentMusic = 0;
    bool mEnded = false;
};

// The music of a game: "audio/music/music1.ogg" .. "music3.ogg"; an index outside the three
// tracks plays the first.
TString GameMusicName(int index);
