// The game played from its first start to its end and started again, as a player plays it:
// the splash, a first player, a game in each mode (a chain, a level cleared, a pause, a game
// played to its end), the local hiscores with the new score and two submissions to a hiscore
// server on the loopback address, the options, the credits and quitting; then the program
// starts again and finds the player, the preferences and the hiscores as they were left.
// Each screen is compared with its golden frame; under Xvfb the route also keeps the frames
// for the README and docs/screenshots/ (TESSAVALE_SCREENSHOTS names the folder).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BoardPlayer.h"
#include "PlaySupport.h"
#include "RouteSupport.h"
#include "SharedXServer.h"

namespace {

using namespace std::chrono_literals;
using e2e::TDisplay;
using e2e::TDisplayName;
using harness::TBox;
using harness::TPlayStyle;

// Games whose pieces let the board player clear the first level with a chain on the way, or
// end a game from level 5 soon after its first points, within seconds whatever the moments at
// which it moves (RouteSeedsTest plays the board's rules with the same player to show it).
constexpr const char* kClearingSeed = "1285";
constexpr const char* kEndingSeeds[] = {"372", "1370"};
// How long one try at clearing the first level may take in real time (see the route).
constexpr int kClearingTryMs = 90000;

class GameRoute : public ::testing::TestWithParam<TDisplay> {
protected:
    void SetUp() override {
        if (GetParam() == TDisplay::kXServer && e2e::SharedXDisplay().empty()) {
            // `make e2e` is there for the X server: it says so instead of passing without one.
            const char* needed = std::getenv("TESSAVALE_NEED_X");
            if (needed && std::string(needed) == "1") FAIL() << "Xvfb could not start";
            GTEST_SKIP() << "Xvfb could not start, so the route runs on the dummy drivers only";
        }
        std::string settings, why;
        harness::ReadFile(harness::TGameInstall::BuildFolder() + "/assets/settings.xml", settings);
        server = std::make_unique<e2e::THiscoreServer>(e2e::ElementText(settings, "encryptionkey"));
        ASSERT_TRUE(server->Listening());
        program.install.PutBesideProgram("hiscoreserver.txt", server->Address() + "\n");
        ASSERT_TRUE(looks.Load(harness::TGameInstall::BuildFolder() + "/assets", &why)) << why;
    }

    void TearDown() override {
        // What the program logged tells what went wrong inside it.
        if (HasFailure() && program.session) {
            const std::string log = program.Log();
            std::printf("The program's log ends:\n%s\n", log.substr(log.size() > 4000 ? log.size() - 4000 : 0).c_str());
            for (const std::string& query : server->Queries()) std::printf("The server was asked: %s\n", query.c_str());
        }
    }

    bool Start() {
        harness::TSessionOptions options;
        if (GetParam() == TDisplay::kXServer) options.xDisplay = e2e::SharedXDisplay();
        options.watchedWindow = "newgame";
        return program.Start(options);
    }
    harness::TPlayer& P() { return *program.player; }

    TBox Box(const std::string& name) {
        TBox box;
        EXPECT_TRUE(P().Where(name, box)) << P().Error();
        return box;
    }
    // The screen as it stands, with the pointer resting where it covers nothing: compared
    // with its golden (the windows of `varying` left out where `dialog` does not cover them)
    // and kept for the docs.
    void Shot(const std::string& name, const std::vector<std::string>& varying = {}, const std::string& dialog = "") {
        ASSERT_TRUE(P().MoveTo(796, 596) && P().Frames(2)) << P().Error();
        harness::TFrame frame;
        ASSERT_TRUE(P().Screenshot(frame)) << P().Error();
        std::vector<TBox> boxes;
        TBox cover;
        if (!dialog.empty()) {
            // The small panel's picture has a margin of shadow around the panel (11 pixels at
            // the sides, 9 above, 13 below) and corners rounded over 18, and what lies under
            // them shows through.
            cover = Box(dialog);
            cover = {cover.left + 11, cover.top + 9, cover.right - 11, cover.bottom - 13};
        }
        for (const std::string& window : varying) {
            for (const TBox& part : e2e::Outside(Box(window), cover, dialog.empty() ? 0 : 18)) boxes.push_back(part);
        }
        e2e::ExpectGoldenFrame(frame, "route_" + name, boxes);
        e2e::KeepScreenshot(frame, name);
    }
    // The slider's knob dragged to `value` (0 to 1): a slider takes the pointer's place along
    // its whole length for its value.
    bool SetSlider(const std::string& slider, double value) {
        const TBox rail = Box(slider), knob = Box(slider + "/#0");
        const int target = rail.left + static_cast<int>(value * rail.Width());
        return P().Drag(knob.CentreX(), knob.CentreY(), target, knob.CentreY(), 6);
    }
    double SliderValue(const std::string& slider) {
        const TBox rail = Box(slider), knob = Box(slider + "/#0");
        return static_cast<double>(knob.left - rail.left) / (rail.Width() - knob.Width());
    }
    bool OnXServer() const { return GetParam() == TDisplay::kXServer; }
    bool IsOn(const std::string& button) { return P().Inspect(button).find(" on=1") != std::string::npos; }
    bool FullScreen() { return program.FullScreen(); }
    // Plays until the game ends (it goes to the hiscores), and gives the last score it showed.
    std::string PlayToTheEnd(harness::TBoardPlayer& board) {
        std::string score;
        const bool ended = board.PlayUntil(
            TPlayStyle::kTower,
            [&] {
                if (!P().IsShown("class:TGame")) return true;
                // The heads-up labels go with the game window as the game ends.
                const std::string shown = P().Text("lblscore");
                if (!shown.empty()) score = shown;
                return false;
            },
            e2e::kPlayLimitMs);
        EXPECT_TRUE(ended) << board.Error();
        return score;
    }

    e2e::TPlayedProgram program;
    std::unique_ptr<e2e::THiscoreServer> server;
    harness::TBlockLooks looks;
};

TEST_P(GameRoute, TheGameFromItsFirstStartToItsEndAndAgain) {
    // --- the first start: the splash, then a first player ---
    ASSERT_TRUE(Start()) << program.Error();
    harness::TPlayer& player = P();
    PLAY(player.WaitFor("splashimage", 30000));
    Shot("splash");
    if (OnXServer()) {
        // On the X server the route plays in a window: full screen there scales the picture
        // to the server's screen, and without a window manager a game played through the
        // scaled pointer has stalled under load. The key ends the splash as any does.
        PLAY(player.Press("alt+Return"));
        EXPECT_TRUE(program.WaitFullScreen(false));
    } else {
        PLAY(player.Click("splashimage"));  // a click ends the splash
    }
    PLAY(player.WaitFor("newname"));
    Shot("players_first", {"newname"});
    PLAY(player.Type("Anna"));
    PLAY(player.WaitText("newname", "Anna"));
    PLAY(player.Click("play"));
    PLAY(player.WaitFor("newgame"));
    EXPECT_NE(player.Text("welcome").find("Anna"), std::string::npos) << player.Text("welcome");
    Shot("menu");

    // --- a level-based game: a chain, the first level cleared, a pause, and on to its end ---
    PLAY(player.Click("newgame"));
    PLAY(player.WaitFor("start"));
    const std::string levelBased = player.Text("lblgametype");
    Shot("newgame");
    harness::TBoardPlayer board(player, looks);
    // The docs' picture of a game shows the board as the first points come, with blocks on it.
    bool pictured = false;
    // The seed clears the level within 20 s of the game's time whatever the player's timing
    // within what a person does (looks up to 300 ms apart, drags up to 600 ms). A heavily
    // loaded machine slows the player further, and a board it has let run away from the plan
    // seldom clears at all: such a game is left through the pause after a while and started
    // again from the same seed, three tries at most.
    for (int attempt = 1;; ++attempt) {
        ASSERT_TRUE(program.session->Ask(std::string("seed ") + kClearingSeed).ok);
        PLAY(player.Click("start"));
        PLAY(player.WaitFor("class:TGame"));
        PLAY(player.WaitText("lblgamemode", levelBased));
        if (attempt == 1) Shot("game_start", {"class:TGame", "lbltime"});
        const bool cleared = board.PlayUntil(
            TPlayStyle::kClear,
            [&] {
                if (!pictured && player.Text("lblscore") != "0") {
                    harness::TFrame playing;
                    pictured = player.Screenshot(playing);
                    e2e::KeepScreenshot(playing, "game");
                }
                return player.Text("lbllevel") == "2" && player.Text("lblconnections") != "0";
            },
            kClearingTryMs);
        if (cleared) break;
        ASSERT_TRUE(board.TimedOut() && attempt < 3) << board.Error();
        std::printf("The level was not cleared in try %d (%s); the game starts again\n", attempt,
                    board.Error().c_str());
        PLAY(player.Press("Escape"));
        PLAY(player.Click("quitgame"));
        PLAY(player.WaitFor("newgame"));
        PLAY(player.Click("newgame"));
        PLAY(player.WaitFor("start"));
    }
    {
        harness::TFrame cleared;
        PLAY(player.Screenshot(cleared));
        e2e::KeepScreenshot(cleared, "level_cleared");
    }

    // The pause stops the game's clock until the game resumes.
    PLAY(player.Press("Escape"));
    PLAY(player.WaitFor("resume"));
    const std::string pausedAt = player.Text("lbltime");
    // The pause's panel is the first picture its script makes, the last of its window's children.
    EXPECT_NE(player.Inspect("scripts/pause.lua/#4").find("class=TImage"), std::string::npos);
    Shot("pause", {"class:TGame", "lbltime", "lblscore", "lblconnections"}, "scripts/pause.lua/#4");
    PLAY(player.Frames(100));
    EXPECT_EQ(player.Text("lbltime"), pausedAt);
    PLAY(player.Click("resume"));
    PLAY(player.WaitGone("resume"));
    PLAY(player.WaitTextChange("lbltime", pausedAt, 5000));

    // Left through the pause: a game given up has no score.
    PLAY(player.Press("Escape"));
    PLAY(player.Click("quitgame"));
    PLAY(player.WaitFor("newgame"));

    // --- an endless game, played for a while and left through the pause ---
    PLAY(player.Click("newgame"));
    PLAY(player.WaitFor("gamemoderight"));
    PLAY(player.Click("gamemoderight"));
    PLAY(player.WaitTextChange("lblgametype", levelBased));
    const std::string endless = player.Text("lblgametype");
    PLAY(player.Click("start"));
    PLAY(player.WaitFor("class:TGame"));
    PLAY(player.WaitText("lblgamemode", endless));
    const auto endlessStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(board.PlayUntil(
        TPlayStyle::kClear, [&] { return std::chrono::steady_clock::now() - endlessStart > 3s; }, 20000))
        << board.Error();
    PLAY(player.Press("Escape"));
    PLAY(player.Click("quitgame"));
    PLAY(player.WaitFor("newgame"));

    // --- two games from level 5 at high speed, each played to its end and its score sent:
    // by the player's name alone, then under an account ---
    std::vector<std::string> scores;
    struct TSent {
        std::string name;
    };
    std::vector<TSent> sent = {{"Anna"}};
    bool replayed = false;  // a game was played again: its first try stands in the local table,
                            // which shows in the pictures of the hiscores and the submission
    for (const char* seed : kEndingSeeds) {
        SCOPED_TRACE(std::string("the game of seed ") + seed);
        // The seeds score whatever the player's timing within what a person does (looks up to
        // 300 ms apart, drags up to 600 ms), but a heavily loaded machine can slow the player
        // further: a game that ends before its first points (its heads-up labels gone) is left
        // from its hiscores and played again, twice at most.
        for (int attempt = 1;; ++attempt) {
            PLAY(player.Click("newgame"));
            PLAY(player.WaitFor("level5"));
            EXPECT_EQ(player.Text("lblgametype"), levelBased) << "every new game starts level-based";
            PLAY(player.Click("level5"));
            PLAY(player.Click("speed3"));
            ASSERT_TRUE(program.session->Ask(std::string("seed ") + seed).ok);
            PLAY(player.Click("start"));
            PLAY(player.WaitFor("class:TGame"));
            PLAY(player.WaitText("lbllevel", "5"));
            ASSERT_TRUE(board.PlayUntil(
                TPlayStyle::kClear, [&] { return player.Text("lblscore") != "0"; }, e2e::kPlayLimitMs))
                << board.Error();
            if (player.IsShown("class:TGame")) break;
            ASSERT_LT(attempt, 3) << "each game ended before its first points";
            replayed = true;
            PLAY(player.WaitFor("leftpanel", 20000));
            PLAY(player.Click("back"));
            PLAY(player.WaitFor("newgame"));
        }
        scores.push_back(PlayToTheEnd(board));
        PLAY(player.WaitFor("leftpanel", 20000));
        PLAY(player.WaitFor("eligible"));
        EXPECT_EQ(player.Text("name1"), "Anna");
        if (scores.size() == 1) {
            EXPECT_EQ(player.Text("score1"), scores[0]);
            if (!replayed) Shot("hiscores_local", {"score1"});
        }
        PLAY(player.Click("submit"));
        PLAY(player.WaitFor("nameedit"));
        EXPECT_EQ(player.Text("nameedit"), "Anna");
        if (scores.size() == 1) {
            if (!replayed) Shot("submit", {"eligiblescore", "nameedit"});
        } else {
            PLAY(player.Click("accountedit"));
            PLAY(player.Type("anna.b"));
            PLAY(player.Click("passedit"));
            PLAY(player.Type("pw-1"));
            PLAY(player.Click("remember"));
            sent.push_back({"anna.b"});
        }
        PLAY(player.Click("submittoserver"));
        PLAY(player.WaitFor("congratulations", 20000));
        // The server's table comes back with the score in it.
        bool listed = false;
        for (int row = 1; row <= 5; ++row)
            listed |= player.Text("name" + std::to_string(row)) == sent.back().name &&
                      player.Text("score" + std::to_string(row)) == scores.back();
        EXPECT_TRUE(listed);
        if (scores.size() == 1) Shot("hiscores_server", {"score4"});
        PLAY(player.Click("back"));
        PLAY(player.WaitFor("newgame"));
    }
    const std::vector<e2e::TSubmission> received = server->Submissions();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].Attribute("name"), "Anna");
    EXPECT_EQ(received[0].Attribute("password"), "");
    EXPECT_EQ(received[0].Attribute("score"), scores[0]);
    EXPECT_EQ(received[1].Attribute("name"), "anna.b");
    EXPECT_EQ(received[1].Attribute("password"), "pw-1");
    EXPECT_EQ(received[1].Attribute("score"), scores[1]);

    // --- the options: both volumes, mute, the second track, full screen and back ---
    PLAY(player.Click("options"));
    PLAY(player.WaitFor("ok"));
    // The full-screen box is left out of the pictures: it is off on the X server (above).
    Shot("options", {"fullscreen"});
    EXPECT_EQ(IsOn("fullscreen"), !OnXServer());
    EXPECT_EQ(FullScreen(), !OnXServer());
    PLAY(SetSlider("sfxlevelslider", 0.25));
    PLAY(SetSlider("musiclevelslider", 0.5));
    EXPECT_NEAR(SliderValue("sfxlevelslider"), 0.25, 0.02);
    EXPECT_NEAR(SliderValue("musiclevelslider"), 0.5, 0.02);
    PLAY(player.Click("mutebox"));
    PLAY(player.Click("music2"));
    EXPECT_TRUE(IsOn("mutebox"));
    EXPECT_TRUE(IsOn("music2"));
    if (!OnXServer()) {
        PLAY(player.Click("fullscreen"));
        EXPECT_TRUE(program.WaitFullScreen(false));
        PLAY(player.Click("fullscreen"));
        EXPECT_TRUE(program.WaitFullScreen(true));
        // Alt+Enter switches as well, and back.
        PLAY(player.Press("alt+Return"));
        EXPECT_TRUE(program.WaitFullScreen(false));
        PLAY(player.Press("alt+Return"));
        EXPECT_TRUE(program.WaitFullScreen(true));
    }
    // A dragged knob may stand a pixel apart on the two displays: its value is checked above.
    const std::vector<std::string> dragged = {"fullscreen", "sfxlevelslider", "musiclevelslider"};
    Shot("options_changed", dragged);
    PLAY(player.Click("ok"));
    PLAY(player.WaitFor("newgame"));

    // --- the credits, while they stand before they scroll (a second and a half from their
    // first frame: moving the pointer aside takes a few frames) ---
    PLAY(player.Click("credits"));
    PLAY(player.WaitFor("back"));
    Shot("credits");
    PLAY(player.Click("back"));

    // --- quitting ---
    PLAY(player.Click("quit"));
    EXPECT_EQ(program.session->WaitForExit(30s), std::optional<int>(0)) << program.session->Output();

    // --- the next start finds everything as it was left ---
    ASSERT_TRUE(Start()) << program.Error();
    harness::TPlayer& again = P();
    PLAY(again.WaitFor("splashimage", 30000));
    EXPECT_EQ(FullScreen(), !OnXServer()) << "the display as it was left";
    PLAY(again.Click("splashimage"));
    PLAY(again.WaitFor("newgame"));
    EXPECT_NE(again.Text("welcome").find("Anna"), std::string::npos) << again.Text("welcome");
    PLAY(again.Click("options"));
    PLAY(again.WaitFor("ok"));
    EXPECT_NEAR(SliderValue("sfxlevelslider"), 0.25, 0.02);
    EXPECT_NEAR(SliderValue("musiclevelslider"), 0.5, 0.02);
    EXPECT_TRUE(IsOn("mutebox"));
    EXPECT_TRUE(IsOn("music2"));
    EXPECT_EQ(IsOn("fullscreen"), !OnXServer());
    Shot("options_again", dragged);
    PLAY(again.Click("ok"));
    PLAY(again.Click("hiscores"));
    PLAY(again.WaitFor("leftpanel"));
    EXPECT_EQ(again.Text("name1"), "Anna");
    EXPECT_EQ(again.Text("name2"), "Anna");
    const std::vector<std::string> kept = {again.Text("score1"), again.Text("score2")};
    const std::vector<std::string> swapped = {scores[1], scores[0]};
    EXPECT_TRUE(kept == scores || kept == swapped) << kept[0] << ", " << kept[1];
    PLAY(again.Click("back"));
    PLAY(again.Click("quit"));
    EXPECT_EQ(program.session->WaitForExit(30s), std::optional<int>(0)) << program.session->Output();
}

INSTANTIATE_TEST_SUITE_P(Displays, GameRoute, ::testing::Values(TDisplay::kDummy, TDisplay::kXServer), TDisplayName());

}  // namespace
