// The options screen's controls reaching the sound manager and the preferences, and the
// credits scrolling on the game's clock.

#include "GameFlowSupport.h"

#include "app/TPrefs.h"
#include "screens/TCredits.h"
#include "sound/TSoundManager.h"
#include "state/TGameState.h"
#include "ui/TButton.h"
#include "ui/TSlider.h"
#include "ui/TWindowManager.h"

namespace gameflow {
namespace {

class OptionsAndCredits : public TGameFlowTest {
protected:
    void ToTheMenu() {
        WaitUntil("the player screen", [this] { return Find("newname") != nullptr; });
        Type("Robin");
        Click(224, 452);
        WaitUntil("the menu", [this] { return Find("newgame") != nullptr; });
    }
    TCredits* Credits() const {
        TWindowManager* manager = TWindowManager::GetInstance();
        TWindow* top = manager ? manager->GetTopModal() : nullptr;
        if (top)
            for (TWindow* child : top->GetChildren())
                if (TCredits* credits = WindowCast<TCredits>(child)) return credits;
        return nullptr;
    }
};

TEST_F(OptionsAndCredits, TheOptionsReachTheSoundManagerAndStayForThePlayer) {
    float effectsAtStart = -1, effectsAfterDrag = -1, musicVolume = -1, masterMuted = -1, masterAfter = -1;
    int musicChosen = -1, storedLevel = -1, storedMute = -1;
    ToTheMenu();
    Click(400, 325);  // Options
    WaitUntil("the options", [this] { return Find("sfxlevelslider") != nullptr; });
    Do([&] {
        effectsAtStart = GetSoundManager()->GetGroupVolume(1000);
        musicVolume = FindAs<TSlider>("musiclevelslider")->GetValue();
    });
    // The effects slider runs from x 380 to 620 on the screen, its knob at three quarters: the
    // knob is dragged near the left end.
    Move(553, 248);
    Button(os::THostButton::kLeft, true, 553, 248);
    Move(480, 248);
    Move(420, 248);
    Button(os::THostButton::kLeft, false, 420, 248);
    Do([&] { effectsAfterDrag = GetSoundManager()->GetGroupVolume(1000); });
    Click(438, 188);  // Mute
    Do([&] { masterMuted = GetSoundManager()->GetMasterVolume(); });
    Click(420, 348);  // the second track
    Do([&] { musicChosen = GetGameState()->GetMusic(); });
    Click(400, 442);  // OK
    WaitUntil("the menu", [this] { return Find("newgame") != nullptr && ModalDepth() == 1; });
    Do([&] {
        storedLevel = GetGameState()->GetPlayerInt("soundlevel", -1);
        storedMute = GetGameState()->GetPlayerInt("soundoff", -1);
        masterAfter = GetSoundManager()->GetMasterVolume();
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_FLOAT_EQ(effectsAtStart, 0.75f);
    EXPECT_FLOAT_EQ(musicVolume, 0.75f);
    EXPECT_LT(effectsAfterDrag, 0.3f);
    EXPECT_EQ(storedLevel, static_cast<int>(effectsAfterDrag * 1000));
    EXPECT_FLOAT_EQ(masterMuted, 0.0f);
    EXPECT_EQ(storedMute, 1);
    EXPECT_FLOAT_EQ(masterAfter, 0.0f);
    EXPECT_EQ(musicChosen, 1);
}

TEST_F(OptionsAndCredits, TheCreditsStandStillAtFirstThenScrollAndComeRound) {
    TFrame atStart, inPause, later;
    std::vector<int> scroll;
    int textHeight = 0;
    ToTheMenu();
    Click(400, 453);  // Credits
    WaitUntil("the credits", [this] { return Credits() != nullptr; });
    Capture("start");
    Wait(800);
    Capture("pause");
    Wait(1200);
    Capture("later");
    Do([&] {
        TCredits* credits = Credits();
        textHeight = credits->GetTextHeight();
        for (uint32_t t : {0u, 1500u, 21500u, 41500u, 61500u}) scroll.push_back(credits->ScrollAt(t));
    });
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(mCaptured.size(), 3u);
    // During the intro pause the text stands; after it, it has moved.
    EXPECT_EQ(mCaptured["start"].pixels, mCaptured["pause"].pixels);
    EXPECT_NE(mCaptured["pause"].pixels, mCaptured["later"].pixels);
    ASSERT_GT(textHeight, 200);
    // Half the 40 s cycle after the pause: half the text; a whole cycle: back at the top.
    EXPECT_EQ(scroll, (std::vector<int>{0, 0, textHeight / 2, 0, textHeight / 2}));
}

}  // namespace
}  // namespace gameflow
