// The harness against the real program: the runner loads the agent from beside the program,
// and the player finds windows by name, clicks, types and reads frames back, on the dummy
// drivers and through a real X server. The program shows a small screen of the suite's own
// (data/harness_screen.lua) in place of the game's main script.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>

#include "PlaySupport.h"
#include "Process.h"
#include "SharedXServer.h"

namespace {

using namespace std::chrono_literals;
using e2e::DataFile;
using e2e::TDisplay;
using e2e::TDisplayName;
using e2e::TPlayedProgram;

// Where two frames differ inside a box: "" when they agree there, else the bounding box of
// the differing pixels.
std::string Differences(const harness::TFrame& a, const harness::TFrame& b, const harness::TBox& box) {
    harness::TBox found{box.right, box.bottom, box.left, box.top};
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            if (a.At(x, y) == b.At(x, y)) continue;
            found = {std::min(found.left, x), std::min(found.top, y), std::max(found.right, x + 1),
                     std::max(found.bottom, y + 1)};
        }
    }
    if (found.left >= found.right) return "";
    return "(" + std::to_string(found.left) + "," + std::to_string(found.top) + ")-(" + std::to_string(found.right) +
           "," + std::to_string(found.bottom) + ")";
}

class HarnessTest : public ::testing::TestWithParam<TDisplay> {
protected:
    void SetUp() override {
        if (GetParam() == TDisplay::kXServer && e2e::SharedXDisplay().empty())
            GTEST_SKIP() << "Xvfb could not start, so the harness runs on the dummy drivers only";
        program.install.ReplaceAsset("scripts/mainloop.lua", DataFile("harness_screen.lua"));
    }
    bool Start() {
        harness::TSessionOptions options;
        if (GetParam() == TDisplay::kXServer) options.xDisplay = e2e::SharedXDisplay();
        options.watchedWindow = "press";
        if (!program.Start(options)) return false;
        if (GetParam() != TDisplay::kXServer) return true;
        // The first start is full screen, the picture scaled to the X server's screen; the
        // suite compares the screen's pixels with the frame one to one, in a window.
        harness::TPlayer& player = *program.player;
        if (player.WaitFor("press", 20000) && player.Press("alt+Return") && program.WaitFullScreen(false)) return true;
        ADD_FAILURE() << "the window did not leave the full screen: " << player.Error();
        return false;
    }

    TPlayedProgram program;
};

TEST_P(HarnessTest, ThePlayerClicksTypesAndReadsTheScreenBackByTheNamesOfWindows) {
    ASSERT_TRUE(Start()) << program.Error();
    harness::TPlayer& player = *program.player;
    harness::TBox press;
    PLAY(player.WaitFor("press", 20000, &press));
    EXPECT_EQ(press.left, 300);
    EXPECT_EQ(press.top, 200);
    EXPECT_EQ(press.Width(), 200);
    EXPECT_EQ(press.Height(), 60);
    if (GetParam() == TDisplay::kXServer) {
        // What the X server shows in the window is the frame the agent read back (before any
        // entry has the keyboard, whose caret would blink between the two).
        harness::TFrame shown, screen;
        PLAY(player.Screenshot(shown));
        PLAY(player.ScreenOfServer(screen));
        const harness::TReply placement = program.session->Ask("placement");
        ASSERT_TRUE(placement.ok) << placement.text;
        const int left = std::atoi(placement.Word(0).c_str()), top = std::atoi(placement.Word(1).c_str());
        ASSERT_TRUE(left >= 0 && top >= 0 && left + shown.width <= screen.width && top + shown.height <= screen.height);
        int differing = 0;
        for (int y = 0; y < shown.height; ++y) {
            for (int x = 0; x < shown.width; ++x) {
                if (screen.At(left + x, top + y) != shown.At(x, y)) ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << "of the window's pixels on the X screen";
    }

    // Each click reaches the button and the script counts it.
    PLAY(player.Click("press"));
    PLAY(player.WaitText("count", "1"));
    PLAY(player.Click("press"));
    PLAY(player.WaitText("count", "2"));

    // Typing goes to the entry that has the keyboard; Return hands its text to the script.
    PLAY(player.Click("entry"));
    PLAY(player.Type("Anna 2"));
    PLAY(player.WaitText("entry", "Anna 2"));
    PLAY(player.Press("BackSpace"));
    PLAY(player.WaitText("entry", "Anna "));
    PLAY(player.Press("Return"));
    PLAY(player.WaitText("echo", "Anna "));

    // The rollover picture shows while the pointer rests on the button. Left of it nothing
    // changes: the pointer is drawn at both places, and the entry's caret blinks.
    harness::TFrame away, over;
    PLAY(player.MoveTo(700, 100));
    PLAY(player.Frames(3));
    PLAY(player.Screenshot(away));
    PLAY(player.MoveTo(press.CentreX(), press.CentreY()));
    PLAY(player.Frames(3));
    PLAY(player.Screenshot(over));
    EXPECT_NE(Differences(away, over, press), "");
    EXPECT_EQ(Differences(away, over, {0, 0, press.left, 600}), "");

    PLAY(player.CloseWindow());
    EXPECT_EQ(program.session->WaitForExit(20s), std::optional<int>(0)) << program.session->Output();
    EXPECT_EQ(program.session->Output().find("Sanitizer"), std::string::npos) << program.session->Output();
}

TEST_P(HarnessTest, AWindowUnderADialogIsOutOfReachUntilTheDialogCloses) {
    ASSERT_TRUE(Start()) << program.Error();
    harness::TPlayer& player = *program.player;
    PLAY(player.Click("cover", 20000));
    PLAY(player.WaitFor("uncover"));
    EXPECT_FALSE(player.IsShown("press"));
    EXPECT_FALSE(player.Click("press", 300));
    EXPECT_NE(player.Error().find("'press' is covered"), std::string::npos) << player.Error();
    EXPECT_NE(player.Error().find("'uncover'"), std::string::npos) << "the windows on screen are listed";

    PLAY(player.Click("uncover"));
    PLAY(player.WaitGone("uncover"));
    PLAY(player.Click("press"));
    PLAY(player.WaitText("count", "1"));
}

TEST_P(HarnessTest, TheAgentTimesTheFirstFrameOfTheWatchedWindow) {
    ASSERT_TRUE(Start()) << program.Error();
    harness::TPlayer& player = *program.player;
    PLAY(player.WaitFor("press", 20000));
    PLAY(player.Frames(1));
    const harness::TReply first = program.session->Ask("first");
    ASSERT_TRUE(first.ok) << first.text;
    const uint64_t shown = std::stoull(first.Word(0));
    EXPECT_GT(shown, program.session->StartedAt());
    EXPECT_LT(shown, harness::MonotonicNow());
    const harness::TReply usage = program.session->Ask("usage");
    ASSERT_TRUE(usage.ok) << usage.text;
    EXPECT_EQ(usage.Word(0).rfind("user=", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Displays, HarnessTest, ::testing::Values(TDisplay::kDummy, TDisplay::kXServer),
                         TDisplayName());

// A program whose player went away ends by itself instead of running for ever.
TEST(HarnessLifetime, TheProgramQuitsWhenThePlayerGoes) {
    TPlayedProgram program;
    program.install.ReplaceAsset("scripts/mainloop.lua", DataFile("harness_screen.lua"));
    ASSERT_TRUE(program.Start()) << program.Error();
    harness::TPlayer& player = *program.player;
    PLAY(player.WaitFor("press", 20000));
    program.session->Disconnect();
    EXPECT_EQ(program.session->WaitForExit(20s), std::optional<int>(0)) << program.session->Output();
}

}  // namespace
