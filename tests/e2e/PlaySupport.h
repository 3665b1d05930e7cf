#pragma once
// The real program started for a test, with the harness beside it, on SDL's dummy drivers
// or on the suite's Xvfb, and the scripted player that plays it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TGameInstall.h"
#include "TGameSession.h"
#include "TPlayer.h"
#include "app/PlatformTestFolder.h"
#include "os/display/PngFile.h"

namespace e2e {

// Where a suite runs the program: on SDL's dummy drivers, or on the suite's Xvfb with input
// through the X server.
enum class TDisplay { kDummy, kXServer };

struct TDisplayName {
    std::string operator()(const ::testing::TestParamInfo<TDisplay>& param) const {
        return param.param == TDisplay::kDummy ? "DummyDrivers" : "XServer";
    }
};

// How long a game may be played towards a goal, in real time. The game's clock counts at most
// 100 ms a tick, so on a loaded machine, where ticks come seldom, it runs well behind the wall's:
// the limit only stops a game that can no longer get there.
inline constexpr int kPlayLimitMs = 300000;

// An action of the player that must succeed for the test to go on.
#define PLAY(action) ASSERT_TRUE(action) << player.Error()

inline std::string DataFile(const std::string& name) {
    std::string text;
    harness::ReadFile(std::string(TEST_DATA_DIR) + "/" + name, text);
    return text;
}

// Keeps a frame as a PNG in the folder named by TESSAVALE_SCREENSHOTS, when it is set: the
// route's pictures for the README and docs/screenshots/, and a way to look at any frame.
inline void KeepScreenshot(const harness::TFrame& frame, const std::string& name) {
    const char* folder = std::getenv("TESSAVALE_SCREENSHOTS");
    if (!folder || !*folder || frame.pixels.empty()) return;
    os::WritePng(std::string(folder) + "/" + name + ".png", frame.pixels.data(), frame.width, frame.height,
                 frame.width * 4);
}

class TPlayedProgram {
public:
    TPlayedProgram() : install((folder.Root() / "run").string()) {}

    // Starts the program (again: the home stays as the last run left it).
    bool Start(const harness::TSessionOptions& options = {}) {
        std::string why;
        session = std::make_unique<harness::TGameSession>();
        if (!install.Prepare(&why) || !session->Start(install, options, &why)) {
            mError = why;
            return false;
        }
        player = std::make_unique<harness::TPlayer>(*session);
        return true;
    }
    const std::string& Error() const { return mError; }
    // True when the window covers the whole screen (the frame scaled to the desktop).
    bool FullScreen() {
        const harness::TReply placement = session->Ask("placement");
        return placement.ok && placement.Word(2) != placement.Word(4);
    }
    // Waits frame by frame until the display is switched as `fullScreen` says: a switch waits
    // while the display is not ready, which on a loaded machine takes many frames.
    bool WaitFullScreen(bool fullScreen, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            if (FullScreen() == fullScreen) return true;
            if (!player->Frames(1)) return false;
        }
        return FullScreen() == fullScreen;
    }
    // The program's log, for a failure's message.
    std::string Log() const {
        std::string text;
        for (const std::string& path : install.FindData("logfile.txt")) harness::ReadFile(path, text);
        return text;
    }

    PlatformTestFolder folder;
    harness::TGameInstall install;
    std::unique_ptr<harness::TGameSession> session;
    std::unique_ptr<harness::TPlayer> player;

private:
    std::string mError;
};

}  // namespace e2e
