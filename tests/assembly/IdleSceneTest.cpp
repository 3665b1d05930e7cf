// The program's main loop draws a moving picture on its own: run GameMain under the runner
// and let a task close the window once two frames some time apart were shown.

#include "AssemblyTestSupport.h"

#include <cmath>
#include <map>

#include "IdleScene.h"
#include "core/TTask.h"

void GameMain(TApplication& application, const char* commandLine);

namespace assemblytest {
namespace {

struct TSceneSeen {
    std::vector<uint32_t> first, later;
    int32_t width = 0, height = 0;
};
TSceneSeen gSceneSeen;

// Runs on the pump's idle pass: keeps the first frame and one shown 200 ms later, then asks
// the window to close (a bound on the passes keeps a stuck loop from hanging the test).
class TWatchFrames : public TTask {
public:
    explicit TWatchFrames(os::TWindowHandle window) : mWindow(window) {}
    bool Run() override {
        TRecordingBackend* backend = gBackend.load();
        ++mPasses;
        if (backend && gSceneSeen.first.empty() && backend->GetPresentCount() > 0) {
            backend->GetLastFrame(gSceneSeen.first, gSceneSeen.width, gSceneSeen.height);
            mFirstAt = TApplication::GetInstance()->GetTimer();
        } else if (backend && !gSceneSeen.first.empty() && TApplication::GetInstance()->GetTimer() - mFirstAt >= 200) {
            backend->GetLastFrame(gSceneSeen.later, gSceneSeen.width, gSceneSeen.height);
        }
        if (!gSceneSeen.later.empty() || mPasses > 20000) {
            os::PostMessage(mWindow, os::kMsgClose, 0, 0);
            return false;
        }
        return true;
    }

private:
    os::TWindowHandle mWindow;
    int mPasses = 0;
    uint32_t mFirstAt = 0;
};

void WatchedGameMain(TApplication& application, const char* commandLine) {
    application.AddTask(new TWatchFrames(application.GetData()->GetMainWindow()));
    GameMain(application, commandLine);
}

bool NearBackground(uint32_t pixel) {
    const int channels[3] = {static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
                             static_cast<int>(pixel & 0xFF)};
    for (int i = 0; i < 3; ++i)
        if (std::abs(channels[i] - static_cast<int>(std::lround(kIdleSceneBackground[i] * 255))) > 1) return false;
    return true;
}

TEST_F(TAssemblyTest, TheMainLoopShowsAMovingPictureOverTheBackground) {
    gSceneSeen = TSceneSeen();
    ASSERT_EQ(Run(&WatchedGameMain), 0);
    ASSERT_EQ(gSceneSeen.width, 800);
    ASSERT_EQ(gSceneSeen.height, 600);
    ASSERT_FALSE(gSceneSeen.later.empty());
    // Most of the picture is the background.
    std::map<uint32_t, int> counts;
    for (uint32_t pixel : gSceneSeen.first) ++counts[pixel];
    auto most = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > most->second) most = it;
    EXPECT_TRUE(NearBackground(most->first)) << std::hex << most->first;
    EXPECT_GT(counts.size(), 4u);  // blocks and the tile in several colours
    EXPECT_NE(gSceneSeen.first, gSceneSeen.later);
}

}  // namespace
}  // namespace assemblytest
