// The game state: its preferences and player profiles in the real preference file, the
// volumes it hands the sound manager, and its script functions as a script calls them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "app/TPrefs.h"
#include "core/DataFolders.h"
#include "core/FileMap.h"
#include "hiscore/TQmHiscores.h"
#include "script/Script.h"
#include "sound/TSoundManager.h"
#include "state/TGameState.h"
#include "support/TempLog.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a temporary folder of its own, with a script and a game state bound to it.
// The script owns the Lua state that the game state was created with, so the game state is
// destroyed first, both in Restart and at the end of a test.
class GameState : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs at the same time, and tests within a run,
        // out of each other's files.
        mFolder = fs::temp_directory_path() / ("tessavale-gamestate-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files left by a run that broke off would otherwise be read as this test's preferences.
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        mOldCurrent = fs::current_path();
        fs::current_path(mFolder);
        // Names resolved for an earlier test's folders are forgotten.
        FileMapClear();
        SetDataFolders((mFolder.string() + "/").c_str(), "", "");
        SetConfig("installkey", "test install");
        SetSoundManager(&mSound);
        // Comes last, because the game state is created over the folders, settings and sound
        // manager set up above.
        Start();
    }
    void TearDown() override {
        // The game state goes first, while the script and sound manager still exist. The global
        // sound manager pointer is cleared next, since mSound dies with the fixture.
        DestroyGameState();
        SetSoundManager(nullptr);
        SetDataFolders("", "", "");
        FileMapClear();
        ClearSettings();
        // The process leaves the folder before it is deleted; some systems refuse to remove a
        // current directory.
        fs::current_path(mOldCurrent);
        fs::remove_all(mFolder);
    }
    // A fresh start of the game over the same files.
    void Start() {
        mScript = std::make_unique<TScript>();
        CreateGameState(mScript->GetState());
    }
    void Restart() {
        DestroyGameState();
        mScript.reset();
        Start();
    }
    TGameState& State() { return *GetGameState(); }
    // Runs a script text and returns what it left in the global `r`, as text.
    std::string Eval(const std::string& code) {
        // Clearing `r` first keeps an earlier result from passing for this one. A call that sets
        // nothing, such as SetMusic(2), therefore returns "nil", and booleans come back as "true"
        // or "false".
        mScript->DoLuaString(("r = nil; " + code + "; r = tostring(r)").c_str());
        lua_State* L = mScript->GetState();
        lua_pushstring(L, "r");
        lua_gettable(L, LUA_GLOBALSINDEX);
        // lua_tostring gives null for anything but a string or number, hence the "?". The text is
        // copied before the pop, because the pointer is good only while Lua keeps the value.
        std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return value;
    }
    // User -1 means the preferences that belong to no player; 0 and up are profile indices.
    int Pref(const char* key, int fallback, int user = -1) { return State().GetPrefs().GetInt(key, fallback, user); }

    fs::path mFolder, mOldCurrent;
    // Opening the device fails with "no driver" and no polling thread is started, so volumes can
    // be set and read back without audio hardware.
    TSoundManager mSound{[] {
        TSoundManagerConfig config;
        config.openDevice = [](std::unique_ptr<os::TAudioDevice>&) { return os::kAudioErrNoDriver; };
        config.pollThread = false;
        return config;
    }()};
    std::unique_ptr<TScript> mScript;
    TempLog mLog;
};

TEST_F(GameState, SettersKeepValuesInRangeAndGettersReadThemBack) {
    struct Case {
        const char* call;
        const char* read;
        const char* expected;
    };
    // A value out of range falls back to a default and is not moved to the nearest bound: level 9
    // gives 1, and music 3 gives 0 although 2 is accepted.
    const Case cases[] = {
        {"SetStartLevel(3)", "r = GetStartLevel()", "3"},
        {"SetStartLevel(9)", "r = GetStartLevel()", "1"},
        {"SetStartLevel(0)", "r = GetStartLevel()", "1"},
        {"SetStartSpeed(7)", "r = GetStartSpeed()", "7"},
        {"SetMusic(2)", "r = GetMusic()", "2"},
        {"SetMusic(-1)", "r = GetMusic()", "0"},
        {"SetMusic(3)", "r = GetMusic()", "0"},
        {"SetGameRunning(true)", "r = GetGameRunning()", "true"},
        {"SetGameRunning(false)", "r = GetGameRunning()", "false"},
    };
    for (const Case& c : cases) {
        Eval(c.call);
        EXPECT_EQ(Eval(c.read), c.expected) << c.call;
    }
    // Every write is in the file at once.
    Eval("SetStartLevel(4); SetStartSpeed(2)");
    // Nothing is saved explicitly before the restart, so the values can only come from what the
    // setters wrote.
    Restart();
    EXPECT_EQ(Eval("r = GetStartLevel()"), "4");
    EXPECT_EQ(Eval("r = GetStartSpeed()"), "2");
}

TEST_F(GameState, ADamagedMusicPreferencePlaysTheFirstTrack) {
    // Written past SetMusic, so it is the getter that has to catch the 17.
    State().GetPrefs().SetInt("music", 17, -1, true);
    EXPECT_EQ(State().GetMusic(), 0);
}

TEST_F(GameState, ProfilesAreCreatedRenamedSelectedAndDeletedThroughTheFile) {
    EXPECT_EQ(Eval("r = GetNumUsers()"), "0");
    Eval("CreateNewUser('Ann'); CreateNewUser('Bob'); CreateNewUser('Cy')");
    EXPECT_EQ(Eval("r = GetNumUsers()"), "3");
    // Creating a player also selects it, and indices follow the order of creation: Ann 0, Bob 1,
    // Cy 2.
    EXPECT_EQ(State().GetCurrentUser(), 2);
    EXPECT_EQ(State().GetUserName().CStr(), std::string("Cy"));
    EXPECT_EQ(Eval("r = IsNameInUse('Bob')"), "true");
    EXPECT_EQ(Eval("r = IsNameInUse('bob')"), "false");

    Eval("SetCurrentUser(5)");
    EXPECT_EQ(State().GetCurrentUser(), 2) << "no such player";
    Eval("SetCurrentUser(-2)");
    EXPECT_EQ(State().GetCurrentUser(), 2);
    // The rename has no index of its own and acts on the selected player, here Bob at 1.
    Eval("SetCurrentUser(1); ChangeCurrentUserName('Bea')");
    EXPECT_EQ(State().GetUserName(1).CStr(), std::string("Bea"));

    Eval("DeleteUser(7)");
    EXPECT_EQ(Eval("r = GetNumUsers()"), "3") << "nothing to delete";
    EXPECT_EQ(State().GetCurrentUser(), 1) << "and nobody else selected";
    // The first player goes: the one before it does not exist, so the last one is chosen.
    Eval("DeleteUser(0)");
    EXPECT_EQ(Eval("r = GetNumUsers()"), "2");
    // Bea and Cy have moved down to 0 and 1, so the last player is now index 1.
    EXPECT_EQ(State().GetCurrentUser(), 1);
    EXPECT_EQ(State().GetUserName().CStr(), std::string("Cy"));

    Restart();
    EXPECT_EQ(Eval("r = GetNumUsers()"), "2");
    EXPECT_EQ(State().GetUserName(0).CStr(), std::string("Bea"));
    EXPECT_EQ(State().GetUserName().CStr(), std::string("Cy"));
    // The higher index goes first, because deleting 0 would shift the other player down. With
    // nobody left the selection is -1.
    Eval("DeleteUser(1); DeleteUser(0)");
    EXPECT_EQ(State().GetCurrentUser(), -1);
    EXPECT_EQ(Eval("r = GetNumUsers()"), "0");
}

TEST_F(GameState, ARenamedPlayerKeepsTheirScores) {
    Eval("CreateNewUser('Ann')");
    State().GetHiscores().AddLocalScore(900, false, nullptr, nullptr);
    Eval("ChangeCurrentUserName('Anna')");
    char name[64];
    ASSERT_TRUE(State().GetHiscores().GetScore(true, 0, nullptr, name, sizeof name, nullptr, nullptr, nullptr, 0));
    EXPECT_STREQ(name, "Anna");
    // The player's own best is still found under the new name, not just the row in the table.
    EXPECT_TRUE(State().GetHiscores().GetPlayerBest(TQmHiscores::kLocalBest, nullptr, nullptr, nullptr, 0));
}

TEST_F(GameState, VolumesAndMuteReachTheSoundManagerAndANewPlayerInheritsThem) {
    Eval("CreateNewUser('Ann')");
    State().SetPlayerInt("soundlevel", 400);
    State().SetPlayerInt("musiclevel", 200);
    // SetPlayerInt only stores the levels; this call hands them on. They count in thousandths, so
    // 400 becomes 0.4. Groups 0 and 1000 follow the sound level, group 1001 the music level.
    State().ApplyVolumes();
    EXPECT_FLOAT_EQ(mSound.GetGroupVolume(1000), 0.4f);
    EXPECT_FLOAT_EQ(mSound.GetGroupVolume(0), 0.4f);
    EXPECT_FLOAT_EQ(mSound.GetGroupVolume(1001), 0.2f);
    EXPECT_FLOAT_EQ(mSound.GetMasterVolume(), 1.0f);

    // Mute works through the master volume and takes effect at once, without ApplyVolumes.
    Eval("ToggleSoundMute()");
    EXPECT_FLOAT_EQ(mSound.GetMasterVolume(), 0.0f);
    Eval("CreateNewUser('Bob')");
    // Bob is index 1. The fallback of -1 would show if the value had not been written to his own
    // profile.
    EXPECT_EQ(Pref("soundlevel", -1, 1), 400);
    EXPECT_EQ(Pref("musiclevel", -1, 1), 200);
    EXPECT_EQ(Pref("soundoff", -1, 1), 1);
    EXPECT_FLOAT_EQ(mSound.GetMasterVolume(), 0.0f) << "Bob starts muted like Ann";
    Eval("ToggleSoundMute()");
    EXPECT_FLOAT_EQ(mSound.GetMasterVolume(), 1.0f);

    // A damaged file: a mute value of 3 turns off on the next toggle, a volume beyond full
    // plays at full.
    State().SetPlayerInt("soundoff", 3);
    State().SetPlayerInt("soundlevel", 99999);
    Eval("ToggleSoundMute()");
    EXPECT_EQ(Pref("soundoff", -1, 1), 0);
    State().ApplyVolumes();
    // 99999 thousandths would be 99.999, so the volume is capped at 1.
    EXPECT_FLOAT_EQ(mSound.GetGroupVolume(1000), 1.0f);
}

TEST_F(GameState, ThePlayersMuteLeavesTheHostsMuteAlone) {
    mSound.SetHostVolumeFactor(0);
    // Two toggles end unmuted. The master volume is back at 1 while the host's factor is still 0,
    // so the two are kept apart.
    Eval("ToggleSoundMute(); ToggleSoundMute()");
    EXPECT_FLOAT_EQ(mSound.GetMasterVolume(), 1.0f);
    EXPECT_FLOAT_EQ(mSound.GetHostVolumeFactor(), 0.0f);
}

TEST_F(GameState, TheGameModePicksTheHiscoreTableAndOddModesAreIgnored) {
    Eval("CreateNewUser('Ann')");
    Eval("SetCurrentGameMode(1)");
    EXPECT_EQ(State().GetGameMode(), 1);
    State().GetHiscores().AddLocalScore(5, false, nullptr, nullptr);
    for (const char* odd : {"SetCurrentGameMode(2)", "SetCurrentGameMode(-1)"}) {
        Eval(odd);
        EXPECT_EQ(State().GetGameMode(), 1) << odd;
    }
    EXPECT_EQ(State().GetHiscores().GetScoreCount(true), 1);
    Eval("SetCurrentGameMode(0)");
    // The score of 5 stays in the table of mode 1; mode 0 has its own, still empty.
    EXPECT_EQ(State().GetHiscores().GetScoreCount(true), 0);
}

TEST_F(GameState, AStoredPlayerWhoIsGoneSelectsNobody) {
    // No profile exists, so index 4 points at nobody. The restart makes the new state read it from
    // the file.
    State().GetPrefs().SetInt("curuser", 4, -1, true);
    Restart();
    EXPECT_EQ(State().GetCurrentUser(), -1);
}

TEST_F(GameState, CallsAfterTheStateIsGoneDoNothing) {
    Eval("CreateNewUser('Ann')");
    DestroyGameState();
    // The script outlives the state, and its functions are still bound to the old one. The call
    // has to end in a log line instead of reaching the destroyed object.
    mScript->DoLuaString("CreateNewUser('Bob'); r = GetNumUsers()");
    EXPECT_NE(mLog.Text().find("after its game state was gone"), std::string::npos);
    // A new state's functions are its own; the old binding is not revived by it.
    CreateGameState(nullptr);
    mScript->DoLuaString("CreateNewUser('Cy')");
    // Only Ann, read back from the file, is counted: neither Bob's nor Cy's call got through.
    EXPECT_EQ(GetGameState()->GetNumUsers(), 1);
}

TEST_F(GameState, AnEncryptionKeyOfTheWrongLengthIsReplacedAndSaid) {
    // The key is checked while the state is created, so the one from SetUp has to go before the
    // bad key is set.
    DestroyGameState();
    SetConfig("encryptionkey", "short");
    CreateGameState(nullptr);
    EXPECT_EQ(GetConfig("encryptionkey").Length(), 12);
    EXPECT_NE(mLog.Text().find("'encryptionkey' is not 12 characters"), std::string::npos);
}

}  // namespace
