/*
 * Runs the application from command line to teardown against fakes and a scripted window backend,
 * then compares what happened with what was expected. Run hands RecordingMain to RunApplication as
 * the main function; it copies settings, strings and state into the global gSeen while the
 * application stands, and the tests read that copy once Run has returned and the application is
 * gone. The order of construction and destruction comes from fakes::gTrace. SetUp must lay out the
 * program and user folders before Run, because the string tables and settings are read from there
 * during startup.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "FakeSeams.h"
#include "PlatformTestFolder.h"
#include "core/DataFolders.h"
#include "core/FileMap.h"
#include "core/TAssetManager.h"
#include "os/system/InstanceLock.h"
#include "os/system/Paths.h"
#include "os/window/ScriptedBackend.h"
#include "app/ApplicationRunner.h"
#include "app/CommandLine.h"
#include "app/Settings.h"
#include "app/TApplication.h"
#include "app/TApplicationData.h"
#include "app/TStringTable.h"

namespace {

namespace fs = std::filesystem;
using namespace os;

const char* const kProduct = "Tessavale Application";

// What the main function saw while the application stood.
struct TSeen {
    bool called = false;
    std::string commandLine;
    bool embedded = false;
    bool instance = false;
    std::map<std::string, std::string> settings;
    std::string greeting;
    bool other = false;
    bool sub = false;
    int cursorUpdates = 0;
    std::string currentFolder;
};
TSeen gSeen;

// Takes the place of the game. Results are copied into gSeen as plain values, since the objects
// behind app no longer exist when the test body checks them.
void RecordingMain(TApplication& app, const char* commandLine) {
    fakes::gTrace.Add("main");
    gSeen.called = true;
    gSeen.commandLine = commandLine;
    gSeen.instance = TApplication::GetInstance() == &app;
    gSeen.embedded = app.GetData()->IsEmbedded();
    gSeen.currentFolder = os::GetCurrentFolder();
    for (const char* key : {"installkey", "startupdir", "cheatcode", "cheatmode", "foo", "volume", "gamename",
                            "version", "buildtag", "computerid"}) {
        gSeen.settings[key] = GetConfig(key).CStr();
    }
    gSeen.greeting = app.GetStringTable()->GetString("greeting").CStr();
    gSeen.other = app.GetStringTable()->Has("other");
    gSeen.sub = app.GetStringTable()->Has("sub");
    // The trace already holds a "sound init" from before main, so this second call must start the
    // existing manager again: the first test counts one "sound manager" but two "sound init".
    app.InitSound();
    // Two modes in a row show what belongs to the first mode alone: the font drawer and the
    // clearing of the root are expected once, the clip once for each size.
    app.SetDisplayMode(800, 600, false);
    app.SetDisplayMode(1024, 768, true);
    // The cursor thread draws while the display and the window manager stand.
    for (int i = 0; i < 2000 && fakes::FakeDisplay::gCursorUpdates == 0; ++i) {
        // Ends as soon as one cursor update is counted and gives up after 2000 sleeps, so a cursor
        // thread that does not draw fails the check on cursorUpdates and does not hang the run.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    gSeen.cursorUpdates = fakes::FakeDisplay::gCursorUpdates;
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // gSeen is global and would otherwise carry the previous test's values into this one.
        gSeen = TSeen();
        fakes::InstallFakes();
        auto backend = std::make_unique<TScriptedBackend>();
        // The raw pointer is taken before ownership moves to the window layer; it is good until
        // TearDown replaces the backend.
        mBackend = backend.get();
        SetWindowBackend(std::move(backend));
        mProgram = mFolder.Root() / "prog";
        PlatformTestFolder::Write(mProgram / "assets" / "strings.xml",
                                  "<Row><Data>greeting</Data><Data>Hello</Data></Row>");
        // Two settings with opposite fates: volume must reach the game as "7", while cheatmode
        // must stay empty although this file sets it.
        PlatformTestFolder::Write(mProgram / "assets" / "settings.xml",
                                  "<settings><volume>7</volume><cheatmode>1</cheatmode></settings>");
        char folder[4096];
        // A fatal failure here keeps the test body from running. Without it mUser would stay empty
        // and the files below would be written relative to the current folder.
        ASSERT_EQ(GetUserDataFolder(false, kProduct, folder, sizeof folder), 0);
        mUser = folder;
        // Of these three files only the first may be loaded. "stringsxml" lacks the dot and "sub"
        // is a subfolder, so the keys "other" and "sub" must be unknown to the string table.
        PlatformTestFolder::Write(mUser / "strings_extra.xml", "<Row><Data>greeting</Data><Data>Hi</Data></Row>");
        PlatformTestFolder::Write(mUser / "stringsxml", "<Row><Data>other</Data><Data>x</Data></Row>");
        PlatformTestFolder::Write(mUser / "sub" / "strings_sub.xml", "<Row><Data>sub</Data><Data>x</Data></Row>");
    }
    void TearDown() override {
        SetWindowBackend(nullptr);
        fakes::RemoveFakes();
    }
    // The single instance check stays on here, unlike in the event pump tests. The folder of
    // executablePath becomes the default installkey and the folder the program runs in.
    int Run(const char* commandLine) {
        TStartArguments arguments;
        arguments.commandLine = commandLine;
        arguments.executablePath = (mProgram / "game").string();
        return RunApplication(arguments, &RecordingMain);
    }
    // Has to give the very path the application locks, or holding the lock in a test would not
    // look like another running copy. An executable /opt/Games/Foo/FOO has the base name
    // optgamesfoofoo, so its lock would be optgamesfoofoo_MUTEX in the user folder.
    std::string LockPath() const {
        return (mUser / (std::string(SingleInstanceBaseName((mProgram / "game").string()).CStr()) + "_MUTEX")).string();
    }

    PlatformTestFolder mFolder;
    TScriptedBackend* mBackend = nullptr;
    fs::path mProgram;
    fs::path mUser;
};

TEST_F(ApplicationTest, BuildsRunsAndTearsDownInOrder) {
    // The options give foo=bar and cheatmode=1; the blank ends the second value because no '&'
    // follows. cheatmode is a guarded key and is dropped, and "--cheat" at the very end carries an
    // empty code.
    ASSERT_EQ(Run("options=foo=bar&cheatmode=1 --cheat"), 0);
    ASSERT_TRUE(gSeen.called);
    EXPECT_TRUE(gSeen.instance);
    EXPECT_FALSE(gSeen.embedded);
    EXPECT_EQ(gSeen.settings["installkey"], mProgram.string() + "/");
    EXPECT_EQ(gSeen.settings["foo"], "bar");
    EXPECT_EQ(gSeen.settings["volume"], "7");
    EXPECT_EQ(gSeen.settings["cheatmode"], "");  // neither the command line nor settings.xml sets it
    EXPECT_EQ(gSeen.settings["cheatcode"], "");
    EXPECT_EQ(gSeen.settings["gamename"], kProduct);
    EXPECT_EQ(gSeen.settings["version"], BuildVersionInfo().version.CStr());
    EXPECT_EQ(gSeen.settings["buildtag"], "tessavale");
    EXPECT_EQ(gSeen.settings["computerid"].size(), 16u);
    EXPECT_EQ(gSeen.greeting, "Hi");  // the user folder's table comes after strings.xml
    EXPECT_FALSE(gSeen.other);
    EXPECT_FALSE(gSeen.sub);
    EXPECT_GT(gSeen.cursorUpdates, 0);

    // Destruction is not the plain reverse of construction: the window manager is built first and
    // also goes first, then the sound manager, the font drawer and the display.
    const std::vector<std::string> order = {"window manager",
                                            "window script",
                                            "translate labels",
                                            "sound manager",
                                            "sound init",
                                            "display",
                                            "main",
                                            "root 800x600",
                                            "set display 800x600",
                                            "font drawer",
                                            "render path",
                                            "clear root 800x600",
                                            "clip 800x600",
                                            "~window manager (application alive)",
                                            "~sound manager",
                                            "~font drawer",
                                            "~display"};
    // Starting at -1 lets the first step stand at index 0. Other trace lines may lie between two
    // steps, only their relative order counts.
    int last = -1;
    for (const std::string& step : order) {
        int at = fakes::gTrace.IndexOf(step);
        EXPECT_GT(at, last) << step;
        last = at;
    }
    // Compares whole lines, so "clip 800x600" does not count towards "clip 1024x768".
    auto count = [](const std::string& what) {
        int n = 0;
        for (const std::string& line : fakes::gTrace.lines) n += line == what;
        return n;
    };
    // One sound manager, started twice; one font drawer and one first clear for two modes.
    EXPECT_EQ(count("sound manager"), 1);
    EXPECT_EQ(count("sound init"), 2);
    EXPECT_EQ(count("font drawer"), 1);
    EXPECT_EQ(count("clear root 800x600"), 1);
    EXPECT_EQ(count("set display 1024x768 full"), 1);
    EXPECT_EQ(count("clip 1024x768"), 1);
    // The cursor thread was drawing during main, so these flags also tell whether it stopped
    // before the display and the window manager were destroyed.
    EXPECT_FALSE(fakes::FakeDisplay::gUsedAfterDeath);
    EXPECT_FALSE(fakes::FakeWindowManager::gUsedAfterDeath);

    // Nothing of the application is left.
    EXPECT_EQ(TApplication::GetInstance(), nullptr);
    EXPECT_EQ(GetAssetManager(), nullptr);
    EXPECT_STREQ(GetConfig("gamename").CStr(), "");
    EXPECT_TRUE(gFileMap.empty());
}

TEST_F(ApplicationTest, APortalHostSetsTheProductKeysButNotTheDeveloperCodes) {
    // The blank in "Portal Game" survives because a later '&' ends that value. The host's
    // installkey replaces the program folder that the application would otherwise report.
    ASSERT_EQ(Run("options=gamename=Portal Game&version=9.1&installkey=/host/&buildtag=host&cheatmode=1&cheatcode=X&"
                  "computerid=0123456789abcdef"),
              0);
    EXPECT_EQ(gSeen.settings["gamename"], "Portal Game");
    EXPECT_EQ(gSeen.settings["version"], "9.1");
    EXPECT_EQ(gSeen.settings["installkey"], "/host/");
    EXPECT_EQ(gSeen.settings["buildtag"], "host");
    EXPECT_EQ(gSeen.settings["cheatmode"], "");
    EXPECT_EQ(gSeen.settings["cheatcode"], "");
    // The application still fills in its own computerid, so the check is that the host's value did
    // not win, not that the key is empty.
    EXPECT_NE(gSeen.settings["computerid"], "0123456789abcdef");
}

TEST_F(ApplicationTest, CheatCodeAndStartupFolder) {
    fs::create_directories(mFolder.Root() / "start");
    // The current folder belongs to the whole process. It is set before Run because startupdir has
    // to record it before the application moves to its own folder.
    fs::current_path(mFolder.Root() / "start");
    ASSERT_EQ(Run("-x --cheat ABCDEFGHIJKL"), 0);
    EXPECT_EQ(gSeen.settings["cheatcode"], "ABCDEFGHIJKL");
    EXPECT_EQ(gSeen.settings["cheatmode"], "");  // decided when the game sets its key
    EXPECT_EQ(gSeen.settings["startupdir"], (mFolder.Root() / "start").string());
    EXPECT_EQ(gSeen.currentFolder, mProgram.string());  // the program runs in its own folder
}

TEST_F(ApplicationTest, WorkingFolderSwitch) {
    const fs::path spaced = mFolder.Root() / "my games";
    fs::create_directories(spaced);
    // The unquoted path is cut to ".../my". That folder has to exist, or the case would end in the
    // program folder just like the missing one.
    fs::create_directories(mFolder.Root() / "my");
    const struct {
        std::string commandLine;
        fs::path folder;
    } cases[] = {
        {"-wd=\"" + spaced.string() + "\" -x", spaced},
        {"-wd=" + spaced.string(), mFolder.Root() / "my"},           // unquoted, it ends at the blank
        {"-wd=" + (mFolder.Root() / "missing").string(), mProgram},  // stays where it was
    };
    // The runs share one process, and the second leaves it in "my". The third still expects the
    // program folder, so each start must first go there and then apply "-wd=".
    for (const auto& c : cases) {
        ASSERT_EQ(Run(c.commandLine.c_str()), 0) << c.commandLine;
        EXPECT_EQ(gSeen.currentFolder, c.folder.string()) << c.commandLine;
    }
}

TEST_F(ApplicationTest, ExitCodesBeforeTheGameRuns) {
    TWindowHandle live = CreateWindow(TWindowCreateInfo{});
    char liveSwitch[64];
    // The switch is read as hexadecimal, hence %lx; the foreign windows below use %lX so that
    // capital digits are covered too.
    std::snprintf(liveSwitch, sizeof liveSwitch, "-wnd=%lx", static_cast<unsigned long>(WindowHandleToNumber(live)));
    char goneSwitch[64];
    TWindowHandle gone = CreateWindow(TWindowCreateInfo{});
    std::snprintf(goneSwitch, sizeof goneSwitch, "-wnd=%lx", static_cast<unsigned long>(WindowHandleToNumber(gone)));
    // Destroyed only after its number has been written down, which gives a number that once named
    // a window but no longer does.
    DestroyWindow(gone);
    // Windows of another program, as a portal host's are.
    auto hostSwitch = [](TWindowHandle host) {
        char text[64];
        std::snprintf(text, sizeof text, "-wnd=%lX -dovra", static_cast<unsigned long>(WindowHandleToNumber(host)));
        return std::string(text);
    };
    const std::string foreignSwitch = hostSwitch(mBackend->AddForeignWindow(800, 600));
    TWindowHandle foreignGone = mBackend->AddForeignWindow(800, 600);
    const std::string foreignGoneSwitch = hostSwitch(foreignGone);
    mBackend->RemoveForeignWindow(foreignGone);
    const struct {
        const char* name;
        std::string commandLine;
        // A held lock stops only a plain start, and that counts as success: exit code 0 without
        // main. "--multiple" and a usable "-wnd=" window get past the lock, while an unusable
        // window number ends with -1.
        bool holdLock;  // another copy runs
        int exitCode;
        bool mainRuns;
        bool embedded;
        // Defaults to true so that only the last row, where foreign windows cannot be reached, has
        // to spell it out.
        bool foreignReachable = true;
    } cases[] = {
        {"plain", "", false, 0, true, false},
        {"another copy", "", true, 0, false, false},
        {"--multiple", "--multiple", true, 0, true, false},
        {"window 0", "-wnd=0", false, -1, false, false},
        {"no number", "-wnd=zz", false, -1, false, false},
        {"window gone", goneSwitch, false, -1, false, false},
        {"live window", liveSwitch, true, 0, true, true},
        {"test host", "--axtest", false, 0, true, true},
        {"another program's window", foreignSwitch, true, 0, true, true},
        {"another program's window, gone", foreignGoneSwitch, false, -1, false, false},
        {"no window server to reach", "-wnd=600001", false, -1, false, false, false},
    };
    for (const auto& c : cases) {
        // Cleared for every case, because main may not run and the values of the case before would
        // then be checked again.
        gSeen = TSeen();
        mBackend->mForeignReachable = c.foreignReachable;
        // Lives for one pass of the loop, so that the next case that wants the lock can acquire it
        // anew.
        TInstanceLock lock;
        if (c.holdLock) {
            ASSERT_EQ(lock.Acquire(LockPath()), TInstanceLockResult::kAcquired) << c.name;
        }
        EXPECT_EQ(Run(c.commandLine.c_str()), c.exitCode) << c.name;
        EXPECT_EQ(gSeen.called, c.mainRuns) << c.name;
        EXPECT_EQ(gSeen.embedded, c.embedded) << c.name;
        EXPECT_EQ(TApplication::GetInstance(), nullptr) << c.name;
    }
}

TEST_F(ApplicationTest, RandomSeed) {
    // 1000 * 8627 = 8627000, and 8627000 - 82 * 104729 = 39222.
    EXPECT_EQ(TApplicationData::RandomSeed(1000), 39222u);
    EXPECT_EQ(TApplicationData::RandomSeed(0), 0u);
    // The product wraps in 32 bits before the remainder is taken.
    EXPECT_EQ(TApplicationData::RandomSeed(0xFFFFFFFFu), (0xFFFFFFFFu * 8627u) % 104729u);
}

}  // namespace
