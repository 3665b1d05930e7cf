#include "assembly/FontDrawerSeam.h"

#include "assembly/TextRendering.h"
#include "graphics/TRenderer.h"
#include "text/TFontCache.h"
#include "text/TQmMiniVecDraw.h"
#include "text/TTextLayout.h"

namespace {

// The frame-rate overlay's text: a layout in the built-in font, made on the first frame that
// shows it (when the fonts are there) and kept for the frames after.
class TFpsText {
public:
    TFpsText() = default;
    ~TFpsText() { TTextLayout::Destroy(mLayout); }
    TFpsText(const TFpsText&) = delete;
    TFpsText& operator=(const TFpsText&) = delete;

    void Draw(const TString& text) {
        if (!mLayout) {
            if (!GetTextEnvironment()) return;
            mLayout = TTextLayout::Create(TString(), 512, 512, 0, TString(), 16, TVec4(1, 0, 0, 1));
            if (!mLayout) return;
        }
        mLayout->SetText(text);
        mLayout->Draw(TRect(0, 0, 512, 512), 1, 0, 1, nullptr);
    }

private:
    TTextLayout* mLayout = nullptr;
};

class TFontDrawer : public TFontDrawerSeam {
public:
    TFontDrawer() : mDraw(&mLines), mEnvironment(mFonts, mDraw) {}

    ~TFontDrawer() override {
        // The overlay's layout holds fonts of this cache: it goes first.
        if (TRenderer* renderer = TRenderer::Peek()) renderer->SetFpsTextDrawer(nullptr);
        if (GetTextEnvironment() == &mEnvironment) SetTextEnvironment(nullptr);
    }

    void TestRenderPath() override {
        TRendererProbe probe;
        mDraw.TestRenderPath(probe);
        SetTextEnvironment(&mEnvironment);
        if (TRenderer* renderer = TRenderer::Peek()) {
            auto text = std::make_shared<TFpsText>();
            renderer->SetFpsTextDrawer([text](const TString& figure) { text->Draw(figure); });
        }
    }

private:
    TRendererLineSink mLines;
    TQmMiniVecDraw mDraw;
    TFontCache mFonts;
    TRendererTextEnvironment mEnvironment;
};

}  // namespace

std::unique_ptr<TFontDrawerSeam> CreateFontDrawerSeam() { return std::make_unique<TFontDrawer>(); }
