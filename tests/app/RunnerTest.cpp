#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FakeSeams.h"
#include "PlatformTestFolder.h"
#include "os/window/WindowBackend.h"
#include "app/ApplicationRunner.h"
#include "app/Settings.h"
#include "app/TApplication.h"
#include "app/TApplicationData.h"

namespace {

std::string gCommandLine;
int gIdleEvents = 0;
bool gClosed = false;

// Runs the main loop until the window closes, and closes it itself once the harness's count
// of idle events has passed.
void LoopingMain(TApplication& app, const char* commandLine) {
    gCommandLine = commandLine;
    app.SetDisplayMode(640, 480, false);
    int closeAfter = GetConfig("harnessidle").ToInt();
    TEvent event;
    for (int i = 0; i < 100000; ++i) {
        app.GetEvent(event);
        if (event.type == kEventClose || event.type == kEventQuit) {
            gClosed = event.type == kEventClose;
            return;
        }
        if (event.type == kEventIdle && ++gIdleEvents == closeAfter) {
            os::PostMessage(app.GetData()->GetMainWindow(), os::kMsgClose, 0, 0);
        }
    }
}

TEST(RunnerTest, RealRunnerWithTheHarnessOnTheDummyDisplay) {
    PlatformTestFolder folder;
    fakes::InstallFakes();
    ASSERT_EQ(os::GetWindowBackend(), nullptr);
    TStartArguments arguments;
    arguments.commandLine = "--not-this-one";
    arguments.executablePath = std::string(HARNESS_DIR) + "/runner";
    int exitCode = RunApplication(arguments, &LoopingMain);
    fakes::RemoveFakes();

    EXPECT_EQ(exitCode, 0);
    // The harness replaced the command line before anything else read it.
    EXPECT_EQ(gCommandLine, "--multiple options=harnessidle=3");
    EXPECT_EQ(gIdleEvents, 3);
    EXPECT_TRUE(gClosed);
    EXPECT_EQ(fakes::gTrace.lines.back(), "~display");
    EXPECT_LT(fakes::gTrace.IndexOf("~window manager (application alive)"), fakes::gTrace.IndexOf("~display"));
    EXPECT_EQ(os::GetWindowBackend(), nullptr);  // the runner removed the backend it started
    EXPECT_EQ(TApplication::GetInstance(), nullptr);
}

TEST(RunnerTest, AHostWindowIsOutOfReachWithoutAnXServer) {
    PlatformTestFolder folder;
    fakes::InstallFakes();
    TStartArguments arguments;
    arguments.commandLine = "-wnd=1a00007 -dovra";
    arguments.executablePath = (folder.Root() / "prog" / "game").string();
    const std::string driver = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    // SDL's dummy driver shares no windows with other programs; without any display SDL does
    // not start at all.
    for (bool display : {true, false}) {
        SCOPED_TRACE(display ? "the dummy display" : "no display");
        if (!display) unsetenv("SDL_VIDEODRIVER");
        gIdleEvents = 0;
        EXPECT_EQ(RunApplication(arguments, &LoopingMain), -1);
        EXPECT_EQ(gIdleEvents, 0);
        EXPECT_EQ(os::GetWindowBackend(), nullptr);
    }
    setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
    fakes::RemoveFakes();
}

}  // namespace
