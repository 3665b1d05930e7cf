// DisplaySplash where no movie can play (this system's own control host): the picture in its
// own dialog for its time, cut short by a key or a click unless the style forbids it, and the
// dialog gone afterwards in every case.
#include <gtest/gtest.h>

#include "DialogSupport.h"

namespace uitest {
namespace {

// A sky with a sun over hills: something to recognise the picture by at a glance.
uint32_t Landscape(int x, int y) {
    const int dx = x - 170, dy = y - 40;
    if (dx * dx + dy * dy < 18 * 18) return 0xFFD040FF;
    const int hill = 80 + (x % 80 < 40 ? x % 80 : 80 - x % 80) / 3;
    if (y > hill) return 0x2F8F3FFF;
    return (uint32_t(60 + y) << 24) | (uint32_t(110 + y) << 16) | (0xE0u << 8) | 0xFF;
}

class SplashTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        Painted("pics/splash.png", kWidth, kHeight, Landscape);
    }
    // Runs the splash as the main script does, noting when it ended.
    void Splash(const std::string& image, int ms) {
        Session("DisplaySplash('intro.swf', " + image + ", " + std::to_string(ms) + "); endedAt = GetTimer()");
    }
    // The two short pauses in which the picture is first drawn.
    void ShowPicture() {
        Pass(50);
        Pass(50);
    }
    double Ended() { return Number("endedAt"); }
};

TEST_F(SplashTest, ThePictureShowsForItsTimeWithTheStylesOverlay) {
    Run("SetDefaultStyle({ splashoverlay = Text{ x = 8, y = 96, w = 224, h = 20, flags = 1,"
        "  font = { '__DEFAULT', 14, Color(255, 255, 255) }, label = 'Loading...' } })");
    const double start = Now();
    Splash("'pics/splash.png'", 1000);
    EXPECT_EQ(TopName(), "DisplaySplash");
    ShowPicture();
    ExpectGoldenImage("splash", Frame(), kWidth, kHeight);  // 200 ms go by for the frame
    // The movie could not start: one line says why, and the cursor is back.
    EXPECT_EQ(CountInLog(mLog, "does not play"), 1);
    EXPECT_TRUE(host.cursorShown);
    for (int i = 0; i < 6; ++i) Pass(100);
    EXPECT_TRUE(IsNil("endedAt"));
    Pass(100);
    EXPECT_EQ(TopName(), "DisplaySplash");  // not past its time yet
    Pass(1);
    EXPECT_EQ(Ended(), start + 1001);
    EXPECT_EQ(manager->GetTopModal(), root);
}

TEST_F(SplashTest, AKeyOrAClickEndsItEarlyUnlessTheStyleForbidsIt) {
    struct Case {
        const char* name;
        bool disableAbort;
        bool click;
    };
    const Case cases[] = {{"key", false, false},
                          {"click", false, true},
                          {"key, abort off", true, false},
                          {"click, abort off", true, true}};
    for (const Case& c : cases) {
        Run(std::string("endedAt = nil; SetDefaultStyle({ disableAbort = ") + (c.disableAbort ? "true" : "false") +
            " })");
        const double start = Now();
        Splash("'pics/splash.png'", 1000);
        ShowPicture();
        if (c.click) {
            Send(kEventMouseDown, 100, 60);
            Send(kEventMouseUp, 100, 60);
        } else {
            PressKey(' ');
        }
        Pass();
        if (c.disableAbort) {
            EXPECT_TRUE(IsNil("endedAt")) << c.name;
            for (int i = 0; i < 10; ++i) Pass(100);
            EXPECT_EQ(Ended(), start + 1001) << c.name;
        } else {
            EXPECT_EQ(Ended(), start + 100) << c.name;
        }
        EXPECT_EQ(manager->GetTopModal(), root) << c.name;
    }
}

TEST_F(SplashTest, ClosingItsDialogEndsIt) {
    Splash("'pics/splash.png'", 1000);
    ShowPicture();
    manager->DoPopModal("DisplaySplash");
    Settle();
    EXPECT_FALSE(IsNil("endedAt"));
    EXPECT_EQ(manager->GetTopModal(), root);
}

TEST_F(SplashTest, WithoutAPictureToShowItsDialogGoesAtOnce) {
    struct Case {
        const char* image;
        int passes;  // before it ends
    };
    const Case cases[] = {{"nil", 0}, {"'pics/missing.png'", 2}};
    for (const Case& c : cases) {
        Run("endedAt = nil");
        Splash(c.image, 1000);
        for (int i = 0; i < c.passes; ++i) {
            EXPECT_TRUE(IsNil("endedAt")) << c.image;
            Pass(50);
        }
        EXPECT_FALSE(IsNil("endedAt")) << c.image;
        EXPECT_EQ(manager->GetTopModal(), root) << c.image;
    }
}

}  // namespace
}  // namespace uitest
