// The program's main loop under the real runner: the first display mode installs the root
// screen, and the window manager draws it on the idle passes until the window is closed;
// without a main script the screen shows what the build holds.

#include "AssemblyTestSupport.h"

#include <cmath>
#include <map>

#include "PlaceholderScreen.h"
#include "app/Settings.h"
#include "app/TPrefs.h"
#include "core/DataFolders.h"
#include "core/FileMap.h"
#include "state/TGameState.h"
#include "core/TTask.h"
#include "ui/TModalWindow.h"
#include "ui/TWindowManager.h"

void GameMain(TApplication& application, const char* commandLine);

namespace assemblytest {
namespace {

struct TScreenSeen {
    std::vector<uint32_t> frame;
    int32_t width = 0, height = 0;
    bool rootIsScreen = false;
    int32_t rootWidth = 0, rootHeight = 0;
    uint32_t presents = 0;
};
TScreenSeen gScreenSeen;

// Runs on the pump's idle pass: once the manager has shown a frame (after what the display
// set-up showed before the loop began), notes what stood and asks the window to close (a
// bound on the passes keeps a stuck loop from hanging the test).
class TWatchScreen : public TTask {
public:
    explicit TWatchScreen(os::TWindowHandle window) : mWindow(window) {}
    bool Run() override {
        TRecordingBackend* backend = gBackend.load();
        if (mPasses++ == 0) mBefore = backend ? backend->GetPresentCount() : 0;
        if (backend && backend->GetPresentCount() > mBefore && gScreenSeen.frame.empty()) {
            backend->GetLastFrame(gScreenSeen.frame, gScreenSeen.width, gScreenSeen.height);
            TWindowManager* manager = TWindowManager::GetInstance();
            TWindow* root = manager ? manager->GetRootWindow() : nullptr;
            gScreenSeen.rootIsScreen = WindowCast<TScreen>(root) != nullptr && manager->GetTopModal() == root;
            gScreenSeen.rootWidth = root ? root->GetWidth() : 0;
            gScreenSeen.rootHeight = root ? root->GetHeight() : 0;
        }
        if (!gScreenSeen.frame.empty() || mPasses > 20000) {
            gScreenSeen.presents = backend ? backend->GetPresentCount() - mBefore : 0;
            os::PostMessage(mWindow, os::kMsgClose, 0, 0);
            return false;
        }
        return true;
    }

private:
    os::TWindowHandle mWindow;
    int mPasses = 0;
    uint32_t mBefore = 0;
};

void WatchedGameMain(TApplication& application, const char* commandLine) {
    application.AddTask(new TWatchScreen(application.GetData()->GetMainWindow()));
    GameMain(application, commandLine);
}

bool NearBackground(uint32_t pixel) {
    for (int i = 0; i < 3; ++i) {
        const int channel = static_cast<int>(pixel >> (16 - 8 * i) & 0xFF);
        if (std::abs(channel - static_cast<int>(std::lround(kPlaceholderBackground[i] * 255))) > 1) return false;
    }
    return true;
}

// The player's stored choice of a window rather than the whole screen.
void StoreWindowedDisplay(const std::filesystem::path& program) {
    char folder[4096];
    ASSERT_EQ(GetUserDataFolder(false, "Tessavale Application", folder, sizeof folder), 0);
    SetDataFolders((std::string(folder) + "/").c_str(), "", "");
    SetConfig("encryptionkey", kDefaultEncryptionKey);
    // The runner names the installation by the program's folder.
    SetConfig("installkey", (program.string() + "/").c_str());
    TPrefs(true).SetInt("fullscreen", 0, -1, true);
    SetDataFolders("", "", "");
    FileMapClear();
}

// The first start (full screen, over a desktop larger than the picture) and a start with a
// window stored show the same root screen.
TEST_F(TAssemblyTest, TheMainLoopShowsTheRootScreen) {
    for (const bool storedWindow : {false, true}) {
        SCOPED_TRACE(storedWindow ? "a window stored" : "the first start");
        gScreenSeen = TScreenSeen();
        if (storedWindow) StoreWindowedDisplay(mFolder.Root() / "prog");
        ASSERT_EQ(Run(&WatchedGameMain), 0);
        EXPECT_TRUE(gScreenSeen.rootIsScreen);
        EXPECT_EQ(gScreenSeen.rootWidth, 800);
        EXPECT_EQ(gScreenSeen.rootHeight, 600);
        ASSERT_EQ(gScreenSeen.width, 800);
        ASSERT_EQ(gScreenSeen.height, 600);
        // No main script: the placeholder covers the screen, its background with blocks on it.
        std::map<uint32_t, int> counts;
        for (uint32_t pixel : gScreenSeen.frame) ++counts[pixel & 0xFFFFFFu];
        auto most = counts.begin();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it->second > most->second) most = it;
        EXPECT_TRUE(NearBackground(most->first)) << std::hex << most->first;
        EXPECT_GT(counts.size(), 3u);
        EXPECT_EQ(counts.count(0), 0u);  // nothing left black
        // Nothing asked for a redraw after the first frame.
        EXPECT_EQ(gScreenSeen.presents, 1u);
    }
}

}  // namespace
}  // namespace assemblytest
