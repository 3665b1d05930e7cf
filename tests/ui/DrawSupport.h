#pragma once
// The window manager drawing on the memory display: a fixture with a renderer, a root
// screen of the display's size and windows that fill themselves with one colour.

#include <functional>
#include <memory>

#include "UiTestSupport.h"
#include "graphics/renderer/GraphicsTestSupport.h"

namespace uitest {

// Fills its whole area with one colour; `onDraw` runs after the fill.
class TFillWindow : public TWindow {
public:
    TFillWindow(uint32_t rgb, int x, int y, int width, int height) : mRgb(rgb) {
        SetPosition(x, y);
        SetSize(width, height);
    }
    void Draw() override {
        const float colour[4] = {((mRgb >> 16) & 0xFF) / 255.0f, ((mRgb >> 8) & 0xFF) / 255.0f, (mRgb & 0xFF) / 255.0f,
                                 1};
        TBegin2dScope scope;
        TRenderer::GetInstance()->FillRect(GetLocalRect(), colour);
        ++draws;
        if (onDraw) onDraw();
    }
    int draws = 0;
    std::function<void()> onDraw;

private:
    uint32_t mRgb;
};

// One frame drawn by the manager now (a redraw requested, the frame interval passed), as the
// memory display shows it, cut to width x height.
inline std::vector<uint32_t> DrawFrame(FakeAppTime& time, TWindowManager& manager, os::display::TMemoryBackend& backend,
                                       int width, int height) {
    time.Advance(TWindowManager::kBackgroundFrameIntervalMs);
    manager.Invalidate();
    manager.Draw();
    std::vector<uint32_t> frame;
    int32_t shownWidth = 0, shownHeight = 0;
    EXPECT_TRUE(backend.GetLastFrame(frame, shownWidth, shownHeight));
    frame.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    return frame;
}

class DrawTest : public graphicstest::TGraphicsFixture {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    void SetUp() override {
        TGraphicsFixture::SetUp();
        Open(kWidth, kHeight);
        TRenderer::GetInstance()->PushClipRect(TRect(0, 0, kWidth, kHeight));
        manager = std::make_unique<TWindowManager>(host);
        root = new TScreen;
        root->SetName("root");
        manager->SetRootWindow(root);
        time.Set(1000);
    }
    void TearDown() override {
        manager.reset();
        TGraphicsFixture::TearDown();
    }

    TFillWindow* Fill(TWindow* parent, uint32_t rgb, int x, int y, int width, int height) {
        auto* window = new TFillWindow(rgb, x, y, width, height);
        parent->AddChild(window, false);
        return window;
    }
    std::vector<uint32_t> Frame() { return DrawFrame(time, *manager, *mHost->backend, kWidth, kHeight); }
    uint32_t Presents() const { return mHost->backend->GetPresentCount(); }
    static uint32_t At(const std::vector<uint32_t>& frame, int x, int y) {
        return frame[static_cast<size_t>(y) * kWidth + x] & 0xFFFFFFu;
    }

    FakeAppTime time;
    TFakeWindowHost host;
    std::unique_ptr<TWindowManager> manager;
    TScreen* root = nullptr;
};

}  // namespace uitest
