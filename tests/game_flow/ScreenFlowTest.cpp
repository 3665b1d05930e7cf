// Each screen reached through its buttons, by clicks and keys as a player gives them.

#include "GameFlowSupport.h"

#include <functional>

#include "support/GoldenImage.h"
#include "ui/TButton.h"
#include "ui/TText.h"
#include "ui/TWindowManager.h"

#include "os/window/VirtualKeys.h"
#include "play/TGame.h"
#include "os/window/Window.h"
#include "app/TApplicationData.h"
#include "app/TPrefs.h"
#include "state/TGameState.h"

namespace gameflow {
namespace {

// Every text window below the window.
void CollectTexts(TWindow* window, std::vector<std::string>& texts) {
    if (TText* text = WindowCast<TText>(window)) texts.push_back(text->GetText().CStr());
    for (TWindow* child : window->GetChildren()) CollectTexts(child, texts);
}

class ScreenFlow : public TGameFlowTest {
protected:
    // The texts of every dialog on the stack now.
    void KeepTexts(std::vector<std::string>& texts) {
        Do([&texts] {
            for (TWindow* modal : TWindowManager::GetInstance()->GetModalStack()) CollectTexts(modal, texts);
        });
    }
    // A missing label shows as "#####" and leaves a line in the log.
    void ExpectNothingMissing(const std::vector<std::string>& texts) {
        EXPECT_FALSE(texts.empty());
        for (const std::string& text : texts) EXPECT_EQ(text.find("#####"), std::string::npos) << text;
        EXPECT_EQ(LogText().find("#####"), std::string::npos);
        EXPECT_EQ(LogText().find("rror"), std::string::npos) << LogText();
    }
    void ExpectGoldens(size_t count) {
        EXPECT_EQ(mCaptured.size(), count);
        for (const auto& [name, frame] : mCaptured) {
            SCOPED_TRACE(name);
            ExpectGoldenImage("screen_" + name, frame.pixels, frame.width, frame.height);
        }
    }
    void AltEnter() {
        Key(os::kKeyMenu, true);
        Press(os::kKeyReturn);
        Key(os::kKeyMenu, false);
    }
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
    Click(608, 181);
    Do([&] { seen.push_back(TextOf("lblgametype")); });
    Click(193, 181);
    Do([&] { seen.push_back(TextOf("lblgametype")); });
    Click(428, 325);  // Medium
    Click(300, 442);  // Start
    WaitUntil("the game", [this] { return FindAs<TGame>("") != nullptr || Find("lblscore") != nullptr; });
    Wait(500);
    Do([&] { seen.push_back(TextOf("lblspeed")); });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Welcome, Robin!", "Level Based", "Endless", "Level Based", "Medium"}));
}

// The splash picture stands for three seconds, unless the player clicks it away.
TEST_F(ScreenFlow, TheSplashStandsUntilItsTimeOrAClick) {
    uint32_t shownAt = 0, goneAt = 0, clickedGoneAt = 0;
    WaitUntil("the splash", [this] { return Find("splashimage") != nullptr; });
    Do([&] { shownAt = mNow; });
    Capture("splash");
    WaitUntil("the player screen", [this] { return Find("newname") != nullptr; });
    Do([&] { goneAt = mNow; });
    EXPECT_EQ(Run(), 0);
    EXPECT_NEAR(goneAt - shownAt, 3000.0, 150.0);
    ExpectGoldens(1);

    WaitUntil("the splash", [this] { return Find("splashimage") != nullptr; });
    Wait(500);
    Click(400, 300);
    WaitUntil("the player screen", [this] { return Find("newname") != nullptr; });
    Do([&] { clickedGoneAt = mNow; });
    EXPECT_EQ(Run(), 0);
    EXPECT_LT(clickedGoneAt, 1500u);
}

// The pointer jumps in one move, as a test driver or a touch screen moves it: the button it
// lands on lights up, and a click right after another button's command reaches the button
// under the pointer.
TEST_F(ScreenFlow, OneJumpOfThePointerReachesTheButtonUnderIt) {
    std::vector<int> states;
    auto keepState = [&](const char* name) {
        Do([this, &states, name] {
            TButton* button = FindAs<TButton>(name);
            states.push_back(button ? button->GetState() : -1);
        });
    };
    FirstPlayer("Robin");
    Move(400, 325);  // from the empty place where Play was onto Options
    keepState("options");
    Click(400, 325);
    WaitUntil("the options", [this] { return Find("mutebox") != nullptr; });
    bool muted = false;
    Click(438, 188);  // Mute, whose command toggles the sound
    Do([&] { muted = FindAs<TButton>("mutebox") && FindAs<TButton>("mutebox")->IsOn(); });
    Click(400, 442);  // straight on to OK
    WaitUntil("the menu", [this] { return Find("newgame") != nullptr; });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(states, std::vector<int>{TButton::kRollover});
    EXPECT_TRUE(muted);
}

// The first start is full screen; Alt+Enter makes a window of the picture's size in the middle
// of the desktop, remembers it for the next start, and the options say so.
TEST_F(ScreenFlow, AltEnterMakesAWindowAndTheNextStartKeepsIt) {
    struct TSeen {
        bool fullScreenAtFirst = false, fullScreenAfter = true, checkedAfter = true;
        int stored = -1;
        os::TRect window;
    } seen;
    FirstPlayer("Robin");
    Do([&] { seen.fullScreenAtFirst = TApplication::GetInstance()->IsFullScreen(); });
    AltEnter();
    Do([&] {
        seen.fullScreenAfter = TApplication::GetInstance()->IsFullScreen();
        seen.stored = GetGameState()->GetPrefs().GetInt("fullscreen", -1);
        os::GetWindowRect(TApplication::GetInstance()->GetData()->GetMainWindow(), seen.window);
    });
    Click(400, 325);  // Options, in the window now
    WaitUntil("the options", [this] { return Find("mutebox") != nullptr; });
    Do([&] { seen.checkedAfter = FindAs<TButton>("fullscreen") && FindAs<TButton>("fullscreen")->IsOn(); });
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(seen.fullScreenAtFirst);
    EXPECT_FALSE(seen.fullScreenAfter);
    EXPECT_EQ(seen.stored, 0);
    EXPECT_EQ(seen.window.left, (1024 - 800) / 2);
    EXPECT_EQ(seen.window.top, (768 - 600) / 2);
    EXPECT_EQ(seen.window.right - seen.window.left, 800);
    EXPECT_FALSE(seen.checkedAfter);

    // The next start opens the window straight away.
    bool fullScreenOnReturn = true;
    WaitUntil("the menu", [this] { return Find("newgame") != nullptr; });
    Do([&] { fullScreenOnReturn = TApplication::GetInstance()->IsFullScreen(); });
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(fullScreenOnReturn);
}

// Alt+Enter while the options are up: their check box shows the mode the display is in.
TEST_F(ScreenFlow, TheFullScreenCheckBoxFollowsAltEnter) {
    std::vector<int> checked;
    auto keepChecked = [&] {
        Do([&] {
            TButton* box = FindAs<TButton>("fullscreen");
            checked.push_back(box ? box->IsOn() : -1);
        });
    };
    FirstPlayer("Robin");
    Click(400, 325);  // Options
    WaitUntil("the options", [this] { return Find("mutebox") != nullptr; });
    keepChecked();
    AltEnter();
    keepChecked();
    AltEnter();
    keepChecked();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(checked, (std::vector<int>{1, 0, 1}));
}

// On a desktop no larger than the picture no window fits: a click on the check box leaves the
// display full screen, and the box goes on saying so.
class ScreenFlowOnASmallDesktop : public ScreenFlow {
protected:
    ScreenFlowOnASmallDesktop() {
        mDesktopWidth = 800;
        mDesktopHeight = 600;
    }
};

TEST_F(ScreenFlowOnASmallDesktop, TheFullScreenCheckBoxStaysOnWhenNoWindowFits) {
    bool checked = false, fullScreen = false;
    FirstPlayer("Robin");
    Click(400, 325);  // Options
    WaitUntil("the options", [this] { return Find("mutebox") != nullptr; });
    Click(188, 188);  // Full screen
    Wait(100);
    Do([&] {
        checked = FindAs<TButton>("fullscreen") && FindAs<TButton>("fullscreen")->IsOn();
        fullScreen = TApplication::GetInstance()->IsFullScreen();
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(fullScreen);
    EXPECT_TRUE(checked);
}

// The name field of the player screen has the keys whenever the player may type: after "Play"
// before a name was typed (the screen stays), and after a click on the field itself.
TEST_F(ScreenFlow, TheNameFieldTakesTheKeysAfterPlayWithoutANameAndAfterAClickOnIt) {
    std::vector<std::string> welcomes;
    auto keepWelcome = [&] {
        WaitUntil("the menu", [this] { return Find("newgame") != nullptr && ModalDepth() == 1; });
        Do([&] { welcomes.push_back(TextOf("welcome")); });
    };
    WaitUntil("the player screen", [this] { return Find("newname") != nullptr; });
    Click(224, 452);  // Play, with no name and no player yet
    Type("Robin");
    Press(os::kKeyReturn);
    keepWelcome();

    Click(700, 561);  // Player
    WaitUntil("the player screen", [this] { return Find("newname") != nullptr; });
    Click(600, 300);  // the panel, where no player row is: the keys leave the field
    Click(300, 372);  // the field
    Type("Sam");
    Press(os::kKeyReturn);
    keepWelcome();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(welcomes, (std::vector<std::string>{"Welcome, Robin!", "Welcome, Sam!"}));
}

TEST_F(ScreenFlow, TheMenuScreensLookAsDesignedAndShowNoMissingLabel) {
    std::vector<std::string> texts;
    auto screen = [&](const std::string& name) {
        KeepTexts(texts);
        Capture(name);
    };
    WaitUntil("the player screen", [this] { return Find("newname") != nullptr; });
    screen("players_first");
    Type("Robin");
    Click(224, 452);
    WaitUntil("the menu", [this] { return Find("newgame") != nullptr; });
    screen("menu");
    Click(400, 325);  // Options
    WaitUntil("the options", [this] { return Find("sfxlevelslider") != nullptr; });
    screen("options");
    Click(400, 442);  // OK
    WaitUntil("the menu", [this] { return Find("newgame") != nullptr; });
    Click(700, 561);  // Player
    WaitUntil("the player screen", [this] { return Find("newname") != nullptr; });
    Type("Sasha");
    Click(526, 371);  // Add
    screen("players");
    Click(224, 452);  // Play
    WaitUntil("the menu", [this] { return Find("newgame") != nullptr; });
    Click(400, 389);  // Hiscores
    WaitUntil("the hiscores", [this] { return Find("leftpanel") != nullptr; });
    screen("hiscores_local");
    Click(590, 505);  // Back
    WaitUntil("the menu", [this] { return Find("newgame") != nullptr; });
    Click(400, 453);  // Credits
    WaitUntil("the credits", [this] { return ModalDepth() == 2 && Find("back") != nullptr; });
    Wait(2500);
    screen("credits");
    EXPECT_EQ(Run(), 0);
    ExpectNothingMissing(texts);
    ExpectGoldens(6);
}

TEST_F(ScreenFlow, TheGameScreensLookAsDesignedAndShowNoMissingLabel) {
    std::vector<std::string> texts;
    auto screen = [&](const std::string& name) {
        KeepTexts(texts);
        Capture(name);
    };
    FirstPlayer("Robin");
    Click(400, 261);  // New Game
    WaitUntil("the new game screen", [this] { return Find("lblgametype") != nullptr; });
    screen("newgame");
    Click(300, 442);  // Start
    WaitUntil("the game", [this] { return Find("lblscore") != nullptr; });
    Wait(1500);
    screen("game");
    Press(os::kKeyEscape);
    WaitUntil("the pause", [this] { return Find("resume") != nullptr; });
    screen("pause");
    EXPECT_EQ(Run(), 0);
    ExpectNothingMissing(texts);
    ExpectGoldens(3);
}

}  // namespace
}  // namespace gameflow
