// The program killed at a moment chosen at random while it saves (the preferences, the
// hiscores, the display marker), twenty times over: after each kill every file is still
// there and whole, and the program starts again and finds the player it had.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BoardPlayer.h"
#include "PlaySupport.h"
#include "TGameInstall.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Saves back to back, as long as the program is left to run them: a player renamed (the
// preferences and the hiscore file, where the player's rows are renamed too), or a music
// chosen (the preferences alone).
std::string SaveBurst(bool hiscores, int count) {
    // The window script has no math library: the names and tracks take turns by counting.
    const std::string save = hiscores ? "ChangeCurrentUserName(names[turn]) turn = 3 - turn"
                                      : "SetMusic(track) track = track + 1 if track == 3 then track = 0 end";
    return "local names = { 'Anne', 'Anna' } local turn, track = 1, 0 for i = 1, " + std::to_string(count) + " do " +
           save + " end";
}

class KillDuringSave : public ::testing::Test {
protected:
    harness::TPlayer& P() { return *program.player; }

    // One file of the program's data folder; empty when there is none.
    std::string DataFile(const std::string& name) {
        const std::vector<std::string> found = program.install.FindData(name);
        return found.empty() ? std::string() : found.front();
    }
    std::string Bytes(const std::string& path) {
        std::string bytes;
        harness::ReadFile(path, bytes);
        return bytes;
    }
    // Files that only a half-finished save leaves: the temporary copies the program writes
    // before it renames them over their files.
    int TemporaryFiles() {
        int count = 0;
        std::error_code error;
        for (fs::recursive_directory_iterator it(program.install.DataFolder(), error), end; !error && it != end;
             it.increment(error))
            count += it->path().filename().string().find(".tmp") != std::string::npos;
        return count;
    }
    // Microseconds from sending the request to its reply.
    int AskTimed(const std::string& request) {
        const auto began = std::chrono::steady_clock::now();
        const harness::TReply reply = program.session->Ask(request);
        EXPECT_TRUE(reply.ok) << request << ": " << reply.text;
        const auto took = std::chrono::steady_clock::now() - began;
        return std::max(1, static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
    }
    // Starts the program and goes past the splash to the menu, as on every start with a player.
    void StartToTheMenu() {
        ASSERT_TRUE(program.Start()) << program.Error();
        harness::TPlayer& player = P();
        PLAY(player.WaitFor("splashimage", 30000));
        PLAY(player.Click("splashimage"));
        PLAY(player.WaitFor("newgame"));
    }

    e2e::TPlayedProgram program;
};

TEST_F(KillDuringSave, NoFileIsLostOrDamagedAndTheProgramStartsEachTime) {
    // The first start: a player, a game played to its end (a row in the hiscore file), and the
    // display marker written once, so that every file exists before the kills.
    ASSERT_TRUE(program.Start()) << program.Error();
    harness::TPlayer& player = P();
    PLAY(player.WaitFor("splashimage", 30000));
    PLAY(player.Click("splashimage"));
    PLAY(player.WaitFor("newname"));
    PLAY(player.Type("Anna"));
    PLAY(player.Click("play"));
    PLAY(player.Click("newgame"));
    PLAY(player.Click("level5"));
    PLAY(player.Click("speed3"));
    ASSERT_TRUE(program.session->Ask("seed 372").ok);
    PLAY(player.Click("start"));
    harness::TBlockLooks looks;
    std::string why;
    ASSERT_TRUE(looks.Load(harness::TGameInstall::BuildFolder() + "/assets", &why)) << why;
    harness::TBoardPlayer board(player, looks);
    ASSERT_TRUE(board.PlayUntil(
        harness::TPlayStyle::kClear, [&] { return player.Text("lblscore") != "0"; }, e2e::kPlayLimitMs))
        << board.Error();
    ASSERT_TRUE(board.PlayUntil(
        harness::TPlayStyle::kTower, [&] { return !player.IsShown("class:TGame"); }, e2e::kPlayLimitMs))
        << board.Error();
    PLAY(player.WaitFor("back", 20000));
    PLAY(player.Click("back"));
    PLAY(player.WaitFor("newgame"));
    // How long each kind of save takes here, request and reply included, for the moments of
    // the kills: the marker, and forty saves of each burst.
    const int markerUs = AskTimed("oom");
    const int prefsUs = AskTimed("lua " + harness::Escape(SaveBurst(false, 40)));
    const int bothUs = AskTimed("lua " + harness::Escape(SaveBurst(true, 40)));
    if (HasFatalFailure()) return;
    PLAY(player.Click("quit"));
    ASSERT_EQ(program.session->WaitForExit(30s), std::optional<int>(0)) << program.session->Output();

    const std::string prefs = DataFile("prefs.dat"), hiscores = DataFile("hiscore.dat"),
                      marker = DataFile("display.xml");
    ASSERT_FALSE(prefs.empty());
    ASSERT_FALSE(hiscores.empty());
    ASSERT_FALSE(marker.empty());
    const std::string markerBytes = Bytes(marker);

    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    SCOPED_TRACE("the moments of the kills come from seed " + std::to_string(seed));
    // A kill before the marker is written leaves none: the next marker round writes it.
    bool markerWritten = true;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Every third round saves the marker: it is written once in a run, when it is not there.
        const int kind = round % 3;
        if (kind == 2) {
            fs::remove(marker);
            markerWritten = false;
        }
        // The program starts and finds its player as the last kill left it: a damaged file
        // would be kept aside and named in the log.
        StartToTheMenu();
        if (HasFatalFailure()) return;
        const std::string welcome = P().Text("welcome");
        EXPECT_TRUE(welcome.find("Anna") != std::string::npos || welcome.find("Anne") != std::string::npos) << welcome;
        EXPECT_FALSE(fs::exists(prefs + ".damaged"));
        EXPECT_FALSE(fs::exists(hiscores + ".bad"));
        EXPECT_EQ(program.Log().find("Checksum did not match"), std::string::npos);
        EXPECT_EQ(program.Log().find("damaged"), std::string::npos);

        int windowUs = 0;
        if (kind == 2) {
            ASSERT_TRUE(program.session->Send("oom"));
            windowUs = markerUs;
        } else {
            // Four hundred saves outlast the moment of the kill, which falls within the time
            // forty took.
            ASSERT_TRUE(program.session->Send("lua " + harness::Escape(SaveBurst(kind == 1, 400))));
            windowUs = kind == 1 ? bothUs : prefsUs;
        }
        const int killAfterUs = std::uniform_int_distribution<int>(0, windowUs)(random);
        std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs));
        program.session->Process().Kill();

        // Nothing is lost, and the marker is whole or not written yet.
        EXPECT_TRUE(fs::exists(prefs)) << "after " << killAfterUs << " us";
        EXPECT_TRUE(fs::exists(hiscores)) << "after " << killAfterUs << " us";
        if (fs::exists(marker)) {
            EXPECT_EQ(Bytes(marker), markerBytes) << "after " << killAfterUs << " us";
            markerWritten = true;
        } else {
            EXPECT_FALSE(markerWritten) << "the marker was lost after " << killAfterUs << " us";
        }
    }

    // The last start finds the player and its row in the hiscores.
    StartToTheMenu();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(fs::exists(prefs + ".damaged"));
    EXPECT_FALSE(fs::exists(hiscores + ".bad"));
    PLAY(P().Click("hiscores"));
    PLAY(P().WaitFor("leftpanel"));
    const std::string name = P().Text("name1");
    EXPECT_TRUE(name == "Anna" || name == "Anne") << name;
    std::printf("Temporary files left by the kills: %d\n", TemporaryFiles());
    PLAY(P().Click("back"));
    PLAY(P().Click("quit"));
    EXPECT_EQ(program.session->WaitForExit(30s), std::optional<int>(0));
}

}  // namespace
