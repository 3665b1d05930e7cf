// Each screen reached through its buttons, by clicks and keys as a player gives them.

#include "GameFlowSupport.h"

#include "os/window/VirtualKeys.h"
#include "play/TGame.h"

namespace gameflow {
namespace {

class ScreenFlow : public TGameFlowTest {
protected:
    // The first start asks for a player; after it the menu stands.
    void FirstPlayer(const std::string& name) {
        WaitUntil("the player screen", [this] { return Find("newname") != nullptr; });
        Type(name);
        Click(224, 452);  // Play
        WaitUntil("the menu", [this] { return Find("newgame") != nullptr; });
    }
};

TEST_F(ScreenFlow, TheNewGameScreenSwitchesModesAndStartsTheGame) {
    std::vector<std::string> seen;
    FirstPlayer("Robin");
    Do([&] { seen.push_back(TextOf("welcome")); });
    Click(400, 261);  // New Game
    WaitUntil("the new game screen", [this] { return Find("lblgametype") != nullptr; });
    Do([&] { seen.push_back(TextOf("lblgametype")); });
    Click(648, 181);
    Do([&] { seen.push_back(TextOf("lblgametype")); });
    Click(233, 181);
    Do([&] { seen.push_back(TextOf("lblgametype")); });
    Click(468, 325);  // Medium
    Click(340, 442);  // Start
    WaitUntil("the game", [this] { return FindAs<TGame>("") != nullptr || Find("lblscore") != nullptr; });
    Wait(500);
    Do([&] { seen.push_back(TextOf("lblspeed")); });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Welcome back, Robin!", "Level Based", "Endless", "Level Based", "Medium"}));
}

}  // namespace
}  // namespace gameflow
