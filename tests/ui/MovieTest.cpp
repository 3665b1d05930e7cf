// The movie host through the script functions: once through this system's own control host
// (which has none), and through a fake player for what a real one would do: where the movie
// plays, what it is told, looping and translated texts, the window manager's flags while it
// plays, and what stopping gives back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DialogSupport.h"
#include "FakeControlHost.h"
#include "os/system/Paths.h"
#include "os/window/ScriptedBackend.h"
#include "os/window/Window.h"
#include "os/window/WindowBackend.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;

// The program's folder with its assets on the disk (the player reads movies from there),
// and the program's window.
class MovieTest : public DialogTest {
protected:
    // The order matters: the window backend has to be in place before the window is made, and the
    // previous folder has to be read before it is changed. The process id in the folder's name
    // keeps test programs running at the same time apart.
    void SetUp() override {
        DialogTest::SetUp();
        mFolder = fs::temp_directory_path() / ("tessavale-movie-" + std::to_string(::getpid()));
        fs::create_directories(mFolder / "assets");
        std::ofstream(mFolder / "assets" / "intro.swf") << "movie";
        // Lies outside the assets folder, so it can be found only as a path of its own.
        std::ofstream(mFolder / "elsewhere.swf") << "movie";
        mPreviousFolder = os::GetCurrentFolder();
        os::SetCurrentFolder(mFolder.string());
        os::SetWindowBackend(std::make_unique<os::TScriptedBackend>());
        os::TWindowCreateInfo info;
        info.width = kWidth;
        info.height = kHeight;
        host.mainWindow = os::CreateWindow(info);
        // Only a pointer is handed over; the fixture keeps the host and has to take it back in
        // TearDown.
        os::SetControlHostBackend(&controls);
    }
    // Undoes SetUp from the top down. The manager goes first, because a movie still playing needs
    // the control host and the main window while it stops. The window is destroyed before its
    // backend, and the current folder is left before it is removed.
    void TearDown() override {
        // The movie goes with the script, which the manager's end stops first.
        manager.reset();
        os::SetControlHostBackend(nullptr);
        os::DestroyWindow(host.mainWindow);
        os::SetWindowBackend(nullptr);
        os::SetCurrentFolder(mPreviousFolder);
        fs::remove_all(mFolder);
        DialogTest::TearDown();
    }
    // Passes the script's arguments through as written: the movie's name, whether to translate it
    // and whether it may take input. The answer is the script's result as text, "true" or "false".
    std::string Start(const std::string& arguments) { return Eval("StartMovie(" + arguments + ")"); }
    std::string AbsolutePath(const std::string& relative) const { return (mFolder / relative).string(); }
    // The player was left alone: no window of it stays, the screen and the input are the
    // engine's and the cursor is back as it was.
    void ExpectNothingPlays(bool cursorShown) {
        EXPECT_EQ(controls.liveControls, 0);
        EXPECT_EQ(controls.liveBlockers, 0);
        EXPECT_FALSE(manager->IsDrawingSuspended());
        EXPECT_FALSE(manager->HasMovieInput());
        EXPECT_EQ(host.cursorShown, cursorShown);
        EXPECT_EQ(Eval("IsMoviePlaying()"), "false");
    }

    TFakeControlHost controls;

private:
    fs::path mFolder;
    std::string mPreviousFolder;
};

// A null backend selects the system's own host. Both cursor states are tried, because a start that
// simply showed the cursor afterwards would pass with a visible one and go wrong with a hidden
// one.
TEST_F(MovieTest, ThisSystemsOwnHostHasNoPlayerAndEverythingStaysAsItWas) {
    os::SetControlHostBackend(nullptr);
    for (bool cursorShown : {true, false}) {
        host.cursorShown = cursorShown;
        host.cursorChanges.clear();
        // Counted rather than just looked for, since the second round would otherwise be satisfied
        // by the first round's line.
        const int logged = CountInLog(mLog, "does not play");
        EXPECT_EQ(Start("'intro.swf', true, true"), "false");
        EXPECT_EQ(CountInLog(mLog, "does not play"), logged + 1);
        EXPECT_TRUE(
            mLog.Has("TFlashMovie: the movie 'intro.swf' does not play: this system has no host for embedded "
                     "controls"));
        // Hidden for the start, then back as it was.
        EXPECT_EQ(host.cursorChanges, (std::vector<bool>{false, cursorShown}));
        ExpectNothingPlays(cursorShown);
    }
}

TEST_F(MovieTest, AMoviePlaysOverTheWholeWindowUntilItIsStopped) {
    // Taken before the start, so the checks below can tell that no frame is presented while the
    // movie plays and exactly one when it stops.
    const uint32_t presents = mHost->backend->GetPresentCount();
    EXPECT_EQ(Start("'intro.swf', false, false"), "true");
    EXPECT_EQ(controls.lastParent, host.mainWindow);
    // The blocker comes first, over the same area as the player.
    EXPECT_EQ(controls.events, (std::vector<std::string>{"blocker made 0,0,240,120",
                                                         "control made 0,0,240,120 ShockwaveFlash.ShockwaveFlash.4"}));
    ASSERT_TRUE(controls.player);
    // The version is asked for before the movie is set, so a player that is too old never gets a
    // movie.
    EXPECT_EQ(controls.player->calls,
              (std::vector<std::string>{"call FlashVersion", "put Movie=" + AbsolutePath("assets/intro.swf"),
                                        "put Loop=true"}));
    EXPECT_TRUE(manager->IsDrawingSuspended());
    EXPECT_FALSE(manager->HasMovieInput());
    EXPECT_FALSE(host.cursorShown);
    // Nothing is drawn over the movie.
    time.Advance(TWindowManager::kBackgroundFrameIntervalMs);
    manager->Invalidate();
    manager->Draw();
    EXPECT_EQ(mHost->backend->GetPresentCount(), presents);

    EXPECT_EQ(Eval("IsMoviePlaying()"), "true");
    // A movie that has ended by itself is reported as not playing, but its windows stay until
    // StopMovie, as the events below show.
    controls.player->playing = false;
    EXPECT_EQ(Eval("IsMoviePlaying()"), "false");

    controls.events.clear();
    Run("StopMovie()");
    // The player is let go before its window, and the blocker goes last.
    EXPECT_EQ(controls.events, (std::vector<std::string>{"control gone", "blocker gone"}));
    ExpectNothingPlays(true);
    // One black frame takes the movie's last picture away.
    EXPECT_EQ(mHost->backend->GetPresentCount(), presents + 1);
    std::vector<uint32_t> frame;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(mHost->backend->GetLastFrame(frame, width, height));
    EXPECT_EQ(frame[0] & 0xFFFFFF, 0u);
    // The middle pixel: in a frame of 240 by 120, half of the 28800 pixels is the start of row 60,
    // and half the width leads to column 120. The mask leaves the top byte out of the comparison.
    EXPECT_EQ(frame[frame.size() / 2 + kWidth / 2] & 0xFFFFFF, 0u);
    // Stopping again does nothing.
    Run("StopMovie()");
    EXPECT_EQ(mHost->backend->GetPresentCount(), presents + 1);
}

// Input for the movie and a blocker exclude each other: the blocker is made only when the movie
// may not have the input.
TEST_F(MovieTest, WithInputAllowedTheMovieTakesTheInputAndNoBlockerIsMade) {
    EXPECT_EQ(Start("'intro.swf', false, true"), "true");
    EXPECT_EQ(controls.liveBlockers, 0);
    EXPECT_TRUE(manager->HasMovieInput());
    Run("StopMovie()");
    ExpectNothingPlays(true);
}

// The assets folder is tried first and then the name as it stands, which for a relative name means
// the current folder set in SetUp. The upper-case name must end up at the path as it is spelled on
// the disk.
TEST_F(MovieTest, AMovieIsFoundUnderTheAssetsFolderOrAsAPathOfItsOwn) {
    struct Case {
        std::string name;
        std::string path;  // "" when it does not play
    };
    const Case cases[] = {
        {"intro.swf", AbsolutePath("assets/intro.swf")},
        {"INTRO.SWF", AbsolutePath("assets/intro.swf")},
        {"elsewhere.swf", AbsolutePath("elsewhere.swf")},
        {AbsolutePath("elsewhere.swf"), AbsolutePath("elsewhere.swf")},
        {"missing.swf", ""},
        {"assets", ""},  // a folder is no movie
    };
    for (const Case& c : cases) {
        const std::string started = Start("'" + c.name + "', false, false");
        EXPECT_EQ(started, c.path.empty() ? "false" : "true") << c.name;
        if (!c.path.empty()) {
            EXPECT_TRUE(controls.player->Called("put Movie=" + c.path)) << c.name;
        }
        // Also run after a start that failed, where there is nothing to stop and nothing may
        // change.
        Run("StopMovie()");
        ExpectNothingPlays(true);
    }
    // The reason names both places that were tried, in their order.
    EXPECT_TRUE(mLog.Has("does not play: no file assets/missing.swf or missing.swf"));
}

// The movie is set and stopped, its list of names is read, each name gets its text, and only then
// does it play, so no untranslated text is shown. A name that the string table lacks gets "#####".
TEST_F(MovieTest, ATranslatedMovieGetsTheStringTablesTextForEachVariableItNames) {
    host.strings["title"] = "Tessavale";
    host.strings["press"] = "Appuyez sur une touche \xE2\x80\x94 \xF0\x9F\x8E\xB2";
    struct Case {
        const char* names;
        std::vector<std::string> set;
    };
    const Case cases[] = {
        {"title;press;",
         {"call SetVariable(title, Tessavale)", "call SetVariable(press, " + host.strings["press"] + ")"}},
        // what follows the last ';' is no name
        {"title;press", {"call SetVariable(title, Tessavale)"}},
        {"", {}},
        {"unknown;", {"call SetVariable(unknown, #####)"}},
    };
    for (const Case& c : cases) {
        // Set before the start, because the host copies it into the player it makes.
        controls.textVariableNames = c.names;
        EXPECT_EQ(Start("'intro.swf', true, false"), "true") << c.names;
        std::vector<std::string> expected = {"call FlashVersion", "put Movie=" + AbsolutePath("assets/intro.swf"),
                                             "put Loop=true", "call Stop", "call GetVariable(textvarnames)"};
        // The expected list is put together in order: the fixed opening calls, this case's
        // variables and Play at the end. Comparing whole lists also catches calls that should not
        // be there, such as one for "press" without its ';'.
        expected.insert(expected.end(), c.set.begin(), c.set.end());
        expected.push_back("call Play");
        EXPECT_EQ(controls.player->calls, expected) << c.names;
        // A translated movie asks for the control ending in 6, where an untranslated one asks for
        // the one ending in 4.
        EXPECT_TRUE(controls.events.back().ends_with("ShockwaveFlash.ShockwaveFlash.6"));
        Run("StopMovie()");
    }
}

// The text mixes the cases a conversion can get wrong: an accent as a separate mark, which must
// not be merged with its letter, a ready-made accented letter, a character that takes two UTF-16
// units, and a byte that is not valid UTF-8, which becomes one U+FFFD.
TEST_F(MovieTest, TextsReachThePlayerAsUtf16) {
    // A text from the string table is read as UTF-8; the variable's name byte by byte.
    host.strings["name"] = "e\xCC\x81t\xC3\xA9 \xF0\x9F\x8E\xB2 bad\xFF end";
    controls.textVariableNames = "name;";
    ASSERT_EQ(Start("'intro.swf', true, false"), "true");
    const std::vector<std::u16string>& wide = controls.player->wideArguments;
    // The last two entries belong to SetVariable, since the Play after it has no arguments. The
    // size is checked first because the index below is counted back from the end.
    ASSERT_GE(wide.size(), 2u);
    EXPECT_EQ(wide[wide.size() - 2], u"name");
    EXPECT_EQ(wide.back(), u"e\u0301t\u00e9 \U0001F3B2 bad\uFFFD end");
}

// A translated movie needs version 6 and an untranslated one version 4. Version 5 therefore
// appears twice: it is refused with translation and accepted without.
TEST_F(MovieTest, APlayerTooOldForTheMovieDoesNotStartIt) {
    struct Case {
        int version;
        bool translate;
        bool starts;
    };
    const Case cases[] = {{5, true, false}, {5, false, true}, {6, true, true}, {4, false, true}, {3, false, false}};
    for (const Case& c : cases) {
        controls.version = c.version;
        EXPECT_EQ(Start(std::string("'intro.swf', ") + (c.translate ? "true" : "false") + ", false"),
                  c.starts ? "true" : "false")
            << c.version << " " << c.translate;
        Run("StopMovie()");
        ExpectNothingPlays(true);
    }
    EXPECT_TRUE(mLog.Has("does not play: the player is version 5, older than 6"));
}

// Breaks one step per case, in the order in which a start goes through them. Later steps have more
// to undo, as the blocker, the control and the suspended drawing may already be in place.
TEST_F(MovieTest, AFailureAtAnyStepLeavesNothingBehindAndSaysOnceWhy) {
    struct Case {
        const char* name;
        std::function<void(TFakeControlHost&)> breakIt;
        const char* reason;
    };
    const Case cases[] = {
        {"host not ready", [](TFakeControlHost& h) { h.ready = false; }, "the fake host is not ready"},
        {"no control", [](TFakeControlHost& h) { h.canMakeControl = false; }, "cannot be made"},
        {"no automation", [](TFakeControlHost& h) { h.offersAutomation = false; }, "cannot be driven"},
        {"no version", [](TFakeControlHost& h) { h.unknown = {"FlashVersion"}; }, "version 0"},
        {"movie refused", [](TFakeControlHost& h) { h.failing = {"Movie"}; }, "refused the movie"},
        {"no loop", [](TFakeControlHost& h) { h.unknown = {"Loop"}; }, "refused the movie"},
        {"no stop", [](TFakeControlHost& h) { h.failing = {"Stop"}; }, "text variables"},
        {"no variables", [](TFakeControlHost& h) { h.failing = {"GetVariable"}; }, "text variables"},
        {"variable refused", [](TFakeControlHost& h) { h.failing = {"SetVariable"}; }, "variable title"},
        {"no play", [](TFakeControlHost& h) { h.failing = {"Play"}; }, "does not start"},
    };
    for (const Case& c : cases) {
        // A new host for each case, so a setting broken in one does not carry over to the next.
        TFakeControlHost fresh;
        // At least one name is needed, or the start would never reach SetVariable and that case
        // could not fail.
        fresh.textVariableNames = "title;";
        c.breakIt(fresh);
        os::SetControlHostBackend(&fresh);
        const int logged = CountInLog(mLog, "does not play");
        EXPECT_EQ(Start("'intro.swf', true, false"), "false") << c.name;
        EXPECT_EQ(CountInLog(mLog, "does not play"), logged + 1) << c.name;
        EXPECT_TRUE(mLog.Has(c.reason)) << c.name;
        // Checked on `fresh` directly, because ExpectNothingPlays reads the fixture's host.
        EXPECT_EQ(fresh.liveControls, 0) << c.name;
        EXPECT_EQ(fresh.liveBlockers, 0) << c.name;
        EXPECT_FALSE(manager->IsDrawingSuspended()) << c.name;
        EXPECT_TRUE(host.cursorShown) << c.name;
        // Has to happen before `fresh` goes out of scope at the end of the round, as the movie
        // host would be left with a pointer to a dead object.
        os::SetControlHostBackend(&controls);
    }
}

// The first movie is stopped completely before anything is made for the second. It was allowed
// input and so had no blocker, which is why only its control goes.
TEST_F(MovieTest, ASecondMovieStopsTheFirst) {
    ASSERT_EQ(Start("'intro.swf', false, true"), "true");
    controls.events.clear();
    ASSERT_EQ(Start("'elsewhere.swf', false, false"), "true");
    EXPECT_EQ(controls.events, (std::vector<std::string>{"control gone", "blocker made 0,0,240,120",
                                                         "control made 0,0,240,120 ShockwaveFlash.ShockwaveFlash.4"}));
    EXPECT_EQ(controls.liveControls, 1);
    EXPECT_TRUE(controls.player->Called("put Movie=" + AbsolutePath("elsewhere.swf")));
    // The second movie holds the screen; the first one's input ended with it.
    EXPECT_TRUE(manager->IsDrawingSuspended());
    EXPECT_FALSE(manager->HasMovieInput());
    EXPECT_FALSE(host.cursorShown);
    Run("StopMovie()");
    ExpectNothingPlays(true);
}

// With the window gone, its rectangle can no longer be read and the movie counts as not playing.
// The number of recorded calls must not grow, which shows that the player was not even asked,
// although it would have answered true.
TEST_F(MovieTest, APlayerWhoseWindowWentAwayIsNoLongerCalled) {
    ASSERT_EQ(Start("'intro.swf', false, false"), "true");
    controls.containerGone = true;
    const size_t calls = controls.player->calls.size();
    EXPECT_EQ(Eval("IsMoviePlaying()"), "false");
    EXPECT_EQ(controls.player->calls.size(), calls);
}

// The splash takes no arguments for translation or input, so both must come from the default
// style: the control ending in 6 shows the first and HasMovieInput the second.
TEST_F(MovieTest, ASplashMoviePlaysUntilItEndsWithTheStylesSettings) {
    controls.textVariableNames = "title;";
    Run("SetDefaultStyle({ translate = true, allowInput = true })");
    // `endedAt` is set only once DisplaySplash returns, so as long as it is nil the splash is
    // still open.
    Session("DisplaySplash('intro.swf', 'pics/none.png', 100); endedAt = GetTimer()");
    EXPECT_EQ(TopName(), "DisplaySplash");
    EXPECT_EQ(Eval("inMovie"), "true");
    EXPECT_TRUE(controls.events.back().ends_with("ShockwaveFlash.ShockwaveFlash.6"));
    EXPECT_TRUE(manager->HasMovieInput());
    // A movie's time is its own: the splash's time does not end it.
    for (int i = 0; i < 5; ++i) Pass(100);
    EXPECT_TRUE(IsNil("endedAt"));
    controls.player->playing = false;
    Pass();
    EXPECT_FALSE(IsNil("endedAt"));
    ExpectNothingPlays(true);
    EXPECT_EQ(manager->GetTopModal(), root);
}

TEST_F(MovieTest, AKeyEndsASplashMovieUnlessTheStyleForbidsIt) {
    // `endedAt` is set back to nil in each round, because the value from the round before would
    // make the splash look finished at once.
    for (bool disableAbort : {false, true}) {
        Run(std::string("endedAt = nil; SetDefaultStyle({ disableAbort = ") + (disableAbort ? "true" : "false") +
            " })");
        Session("DisplaySplash('intro.swf', nil, 100); endedAt = GetTimer()");
        PressKey(' ');
        Pass();
        EXPECT_EQ(IsNil("endedAt"), disableAbort);
        // The key had no effect, so the movie has to end by itself; otherwise this splash would
        // stay open and the checks below would fail.
        if (disableAbort) {
            controls.player->playing = false;
            Pass();
        }
        ExpectNothingPlays(true);
        EXPECT_EQ(manager->GetTopModal(), root);
    }
}

}  // namespace
}  // namespace uitest
