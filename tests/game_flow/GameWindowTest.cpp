// The game window in the real game: the mouse drags stacks, Space and the right button drop
// fast, Escape pauses the game's clock, the heads-up labels follow the board, and a game
// played to its end puts its score into the local table and goes back to the menu.

#include "GameFlowSupport.h"

#include "../game/BoardProbe.h"
#include "hiscore/TQmHiscores.h"
#include "os/window/VirtualKeys.h"
#include "play/TGame.h"
#include "state/TGameState.h"
#include "ui/TWindowManager.h"

namespace gameflow {
namespace {

// The game window lies at (50, 50) of the game screen; columns are 82 wide.
constexpr int kBoardLeft = 50, kBoardTop = 50;
int ColumnX(int column) { return kBoardLeft + 82 * column + 41; }
constexpr int kBottomRowY = kBoardTop + 405 + 22;

class GameWindow : public TGameFlowTest {
protected:
    // From the first start to a level-based game at the lowest level and speed.
    void StartGame() {
        WaitUntil("the player screen", [this] { return Find("newname") != nullptr; });
        Type("Robin");
        Click(224, 452);
        WaitUntil("the menu", [this] { return Find("newgame") != nullptr; });
        Click(400, 261);
        WaitUntil("the new game screen", [this] { return Find("lblgametype") != nullptr; });
        Click(300, 442);  // Start
        WaitUntil("the game", [this] { return Game() != nullptr; });
    }
    TGame* Game() const {
        TWindowManager* manager = TWindowManager::GetInstance();
        TWindow* top = manager ? manager->GetTopModal() : nullptr;
        if (!top) return nullptr;
        for (TWindow* child : top->GetChildren())
            if (TGame* game = WindowCast<TGame>(child)) return game;
        return nullptr;
    }
    TBlockManager& Board() const { return Game()->GetBoard(); }
    int BottomKind(int column) const {
        for (const TBlock& b : TBoardProbe::Blocks(Board()))
            if (b.mColumn == column && b.mState == kBlockLanded && b.mY == 405) return b.mKind;
        return -1;
    }
};

TEST_F(GameWindow, ADragCarriesTheStackAlongAndSkippedColumnsSwapNothing) {
    std::vector<int> before, afterOne, afterTwo, afterJump;
    StartGame();
    auto kinds = [this](std::vector<int>& into) {
        Do([this, &into] {
            into.clear();
            for (int c = 0; c < 4; ++c) into.push_back(BottomKind(c));
        });
    };
    kinds(before);
    Move(ColumnX(0), kBottomRowY);
    Button(os::THostButton::kLeft, true, ColumnX(0), kBottomRowY);
    Move(ColumnX(1), kBottomRowY);
    kinds(afterOne);
    Move(ColumnX(2), kBottomRowY);
    kinds(afterTwo);
    Button(os::THostButton::kLeft, false, ColumnX(2), kBottomRowY);
    // Straight from column 0 to column 2: not neighbours, nothing moves.
    Move(ColumnX(0), kBottomRowY);
    Button(os::THostButton::kLeft, true, ColumnX(0), kBottomRowY);
    Move(ColumnX(2) + 30, kBottomRowY);
    kinds(afterJump);
    Button(os::THostButton::kLeft, false, ColumnX(2) + 30, kBottomRowY);
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(afterOne, (std::vector<int>{before[1], before[0], before[2], before[3]}));
    EXPECT_EQ(afterTwo, (std::vector<int>{before[1], before[2], before[0], before[3]}));
    EXPECT_EQ(afterJump, afterTwo);
}

TEST_F(GameWindow, SpaceAndTheRightButtonDropFastAndLeavingEndsTheDrag) {
    std::vector<bool> fast;
    bool draggingAfterLeave = true;
    StartGame();
    auto note = [&] { Do([&] { fast.push_back(Game()->IsFastDrop()); }); };
    Move(ColumnX(1), 200);
    Key(os::kKeySpace, true);
    note();
    Key(os::kKeySpace, false);
    note();
    Button(os::THostButton::kRight, true, ColumnX(1), 200);
    note();
    Button(os::THostButton::kRight, false, ColumnX(1), 200);
    note();
    Button(os::THostButton::kLeft, true, ColumnX(1), 200);
    Move(600, 300);  // out of the well, onto the heads-up panel
    Do([&] { draggingAfterLeave = Game()->IsDragging(); });
    Button(os::THostButton::kLeft, false, 600, 300);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(fast, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(draggingAfterLeave);
}

TEST_F(GameWindow, ThePauseStopsTheGameClockAndResumeOrEscapeGoesOn) {
    int atPause = -1, afterPause = -1, afterResume = -1, afterEscape = -1;
    std::string shownAtPause, shownAfterResume;
    StartGame();
    Wait(2100);
    Press(os::kKeyEscape);
    WaitUntil("the pause", [this] { return Find("resume") != nullptr; });
    Do([&] {
        atPause = Game() ? 0 : -1;
        shownAtPause = TextOf("lbltime");
    });
    Wait(3000);
    Do([&] { afterPause = static_cast<int>(Find("lbltime") != nullptr); });
    Click(300, 345);  // Resume
    WaitUntil("the game again", [this] { return Game() != nullptr; });
    Wait(2100);
    Do([&] {
        afterResume = Game()->GetSeconds();
        shownAfterResume = TextOf("lbltime");
    });
    // Escape brings the pause and takes it away again.
    Press(os::kKeyEscape);
    WaitUntil("the second pause", [this] { return Find("resume") != nullptr; });
    Wait(3000);
    Press(os::kKeyEscape);
    WaitUntil("the game once more", [this] { return Game() != nullptr; });
    Wait(2100);
    Do([&] { afterEscape = Game()->GetSeconds(); });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(atPause, -1);  // the pause is the top dialog
    EXPECT_EQ(afterPause, 1);
    EXPECT_EQ(shownAtPause, "0:02");
    // Two seconds before the pause and two after it: the three seconds paused do not count.
    EXPECT_EQ(afterResume, 4);
    EXPECT_EQ(shownAfterResume, "0:04");
    EXPECT_EQ(afterEscape, 6);
}

// "Quit" in the pause ends the game without a score: straight back to the menu.
TEST_F(GameWindow, QuitInThePauseGoesBackToTheMenuWithoutAScore) {
    bool hiscoresShown = false;
    StartGame();
    Wait(1000);
    Press(os::kKeyEscape);
    WaitUntil("the pause", [this] { return Find("resume") != nullptr; });
    Click(500, 345);  // Quit
    WaitUntil("the menu", [&] {
        hiscoresShown = hiscoresShown || Find("leftpanel") != nullptr;
        return Find("newgame") != nullptr && ModalDepth() == 1;
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(hiscoresShown);
    EXPECT_EQ(LogText().find("rror"), std::string::npos) << LogText();
}

// The clock of a game: minutes, a colon and the seconds in two digits, counted on the game's
// own ticks over more than a minute of play.
TEST_F(GameWindow, AfterSixtyFiveSecondsOfPlayTheTimeReadsOneOhFive) {
    uint32_t startedAt = 0, elapsed = 0;
    std::string atOneMinute, atSixtyFive;
    StartGame();
    Do([&] {
        startedAt = mNow;
        // Over a minute of frames that nobody looks at: the picture stands still meanwhile.
        TWindowManager::GetInstance()->SetDrawingSuspended(true);
    });
    // Passes of 100 ms, the longest step a tick takes.
    WaitUntil(
        "a minute of play", [this] { return Game() && Game()->GetSeconds() >= 60; }, 70000, 100);
    Do([&] { atOneMinute = TextOf("lbltime"); });
    WaitUntil(
        "65 seconds of play", [this] { return Game() && Game()->GetSeconds() >= 65; }, 10000, 100);
    Do([&] {
        elapsed = mNow - startedAt;
        atSixtyFive = TextOf("lbltime");
        TWindowManager::GetInstance()->SetDrawingSuspended(false);
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(atOneMinute, "1:00");
    EXPECT_EQ(atSixtyFive, "1:05");
    // The game's seconds are the clock's: the game began a pass or two before it was seen.
    EXPECT_NEAR(elapsed, 65000.0, 300.0);
}

TEST_F(GameWindow, AGamePlayedToItsEndLandsInTheLocalTableAndGoesBackToTheMenu) {
    std::string scoreShown;
    std::vector<std::string> rows;
    uint32_t finalScore = 0;
    StartGame();
    Do([this] {
        // A board one piece short of the top, no kind on its own kind, and a score to keep.
        std::vector<TBlock>& blocks = TBoardProbe::Blocks(Board());
        blocks.clear();
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 8; ++row) blocks.push_back(Landed(column, row, (row + column) % 4));
        TBoardProbe::Score(Board()) = 4321;
        TBoardProbe::ShownScore(Board()) = 4321;
    });
    Wait(100);
    Do([&] { scoreShown = TextOf("lblscore"); });
    Key(os::kKeySpace, true);
    WaitUntil(
        "the game's end",
        [&] {
            if (!Game()) return true;
            finalScore = Board().GetScore();
            return false;
        },
        60000, 48);
    WaitUntil("the hiscores", [this] { return Find("leftpanel") != nullptr; });
    Do([&] {
        rows.push_back(TextOf("1") + " " + TextOf("name1") + " " + TextOf("score1"));
        rows.push_back(IsShown("name2") ? "two rows" : "one row");
    });
    Click(590, 505);  // Back
    WaitUntil("the menu", [this] { return Find("newgame") != nullptr && ModalDepth() == 1; });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(scoreShown, "4321");
    EXPECT_GE(finalScore, 4321u);
    EXPECT_EQ(rows, (std::vector<std::string>{"1. Robin " + std::to_string(finalScore), "one row"}));
}

}  // namespace
}  // namespace gameflow
