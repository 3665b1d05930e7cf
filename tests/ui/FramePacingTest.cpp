// When the window manager draws a frame: a redraw requested, the frame interval passed (12 ms
// in front or at full rate, 200 ms in the background), the previous flip done.
#include <gtest/gtest.h>

#include "DrawSupport.h"
#include "core/TTask.h"

namespace uitest {
namespace {

// Counts the passes of the application's task list.
class TPassCounter : public TTask {
public:
    explicit TPassCounter(int* frames) : mFrames(frames) {}
    bool IsReady(int pass) override { return pass == 1; }
    bool Run() override {
        ++*mFrames;
        return true;
    }

private:
    int* mFrames;
};

using FramePacingTest = DrawTest;

TEST_F(FramePacingTest, FramesFollowRedrawRequestsAtTheFrameInterval) {
    Frame();
    const uint32_t start = Presents();
    struct Step {
        uint32_t advance;
        int event;  // 0: none, else the event type
        bool invalidate;
        uint32_t frames;  // presents since the start
    };
    const Step steps[] = {
        {12, kEventIdle, true, 1},   {5, kEventIdle, true, 1},  // 5 ms later: waits
        {0, kEventRedraw, false, 1},                            // a redraw still waits for the interval
        {7, kEventIdle, false, 2},                              // 12 ms after the last frame
        {50, kEventIdle, false, 2},                             // nothing asked for a redraw
        {0, kEventRedraw, false, 3},
    };
    for (const Step& s : steps) {
        time.Advance(s.advance);
        if (s.invalidate) manager->Invalidate();
        manager->HandleEvent(MakeEvent(s.event));
        EXPECT_EQ(Presents() - start, s.frames) << "after +" << s.advance << " event " << s.event;
    }
}

TEST_F(FramePacingTest, TheBackgroundSlowsFramesUnlessTheHostKeepsTheRate) {
    struct Case {
        bool foreground, fullRate;
        uint32_t interval;
    };
    const Case cases[] = {{true, false, 12}, {false, false, 200}, {false, true, 12}};
    for (const Case& c : cases) {
        host.foreground = c.foreground;
        host.fullRate = c.fullRate;
        Frame();
        const uint32_t before = Presents();
        manager->Invalidate();
        time.Advance(c.interval - 1);
        manager->Draw();
        EXPECT_EQ(Presents(), before) << c.interval;
        time.Advance(1);
        manager->Draw();
        EXPECT_EQ(Presents(), before + 1) << c.interval;
    }
}

TEST_F(FramePacingTest, NoFrameWhileTheFlipRunsOrAMoviePlays) {
    Frame();
    uint32_t before = Presents();
    host.flipDone = false;
    Frame();
    EXPECT_EQ(Presents(), before);
    host.fullScreen = true;  // full screen does not wait for the flip
    Frame();
    EXPECT_EQ(Presents(), before + 1);
    before = Presents();
    manager->SetDrawingSuspended(true);
    Frame();
    EXPECT_EQ(Presents(), before);
    manager->SetDrawingSuspended(false);
    Frame();
    EXPECT_EQ(Presents(), before + 1);
}

TEST_F(FramePacingTest, EveryFrameRunsTheApplicationsAndTheTopDialogsFrameTasks) {
    int applicationPasses = 0, dialogPasses = 0;
    host.tasks.AddTask(new TPassCounter(&applicationPasses));
    root->AddTask(new TPassCounter(&dialogPasses));
    Frame();
    Frame();
    time.Advance(1);
    manager->Draw();  // not due: no passes
    EXPECT_EQ(applicationPasses, 2);
    EXPECT_EQ(dialogPasses, 2);
}

TEST_F(FramePacingTest, PacingHoldsAcrossTheWrapOfTheApplicationTime) {
    time.Set(0xFFFFFFF0u - TWindowManager::kBackgroundFrameIntervalMs);
    Frame();  // at 0xFFFFFFF0
    const uint32_t before = Presents();
    manager->Invalidate();
    time.Set(0x00000002u);  // 18 ms later, past the wrap
    manager->Draw();
    EXPECT_EQ(Presents(), before + 1);
    manager->Invalidate();
    time.Set(0x00000005u);
    manager->Draw();
    EXPECT_EQ(Presents(), before + 1);
}

}  // namespace
}  // namespace uitest
