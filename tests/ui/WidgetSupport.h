#pragma once
// The widgets on the memory display: the window manager with the real window script, text
// drawn through the program's own rasteriser, pictures served from memory, and frames read
// back for golden images.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DrawSupport.h"
#include "UiTestSupport.h"
#include "assembly/FontDrawerSeam.h"
#include "graphics/textures/TextureTestSupport.h"
#include "script/host/ScriptTestSupport.h"
#include "ui/TButton.h"
#include "ui/TImage.h"
#include "ui/TSlider.h"
#include "ui/TText.h"
#include "ui/TTextEdit.h"
#include "ui/TWindowScript.h"

namespace uitest {

class WidgetTest : public texturetest::TTextureFixture {
protected:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 120;

    void SetUp() override {
        TTextureFixture::SetUp();
        Open(kWidth, kHeight);
        mFontDrawer = CreateFontDrawerSeam();
        mFontDrawer->TestRenderPath();
        TRenderer::GetInstance()->PushClipRect(TRect(0, 0, kWidth, kHeight));
        time.Set(1000);
        manager = std::make_unique<TWindowManager>(host);
        root = new TScreen;
        root->SetName("root");
        manager->SetRootWindow(root);
        script = new TWindowScript();
        manager->SetWindowScript(script);
        manager->AddWindowType("Slider", &TSlider::Create);
        L = script->GetState();
        // The screen clears what the font calibration left on the display.
        Frame();
    }
    void TearDown() override {
        manager.reset();
        mFontDrawer.reset();
        TTextureFixture::TearDown();
    }

    void Run(const std::string& code) { script->DoLuaString(code.c_str()); }
    std::string String(const char* global) { return GlobalString(L, global); }
    double Number(const char* global) { return GlobalNumber(L, global); }
    // Runs the code and returns the global `r` as text ("true", "3", ...).
    std::string Eval(const std::string& code) {
        Run("r = tostring(" + code + ")");
        return String("r");
    }
    template <class T>
    T* Named(const char* name) {
        return WindowCast<T>(root->FindChild(name, -1));
    }
    void Send(int32_t type, int32_t x = 0, int32_t y = 0, int32_t param = 0) {
        manager->HandleEvent(MakeEvent(type, x, y, param));
    }
    std::vector<std::string> Queued() const { return QueuedLines(*manager); }
    // The messages that reached the script (no coroutine runs: they wait in its queue), as
    // "type name" lines in order; the script's queue is emptied.
    std::vector<std::string> Delivered() {
        manager->ProcessMessages();
        Run("r = '' for _, m in ipairs(gMessageQueue) do r = r .. m.type .. ' ' .. m.name .. ';' end gMessageQueue = {}");
        std::vector<std::string> lines;
        std::string all = String("r");
        for (size_t start = 0, end; (end = all.find(';', start)) != std::string::npos; start = end + 1)
            lines.push_back(all.substr(start, end - start));
        return lines;
    }
    std::vector<uint32_t> Frame() { return DrawFrame(time, *manager, *mHost->backend, kWidth, kHeight); }
    // A picture file whose texel (x, y) is paint(x, y), 0xRRGGBBAA.
    void Painted(const std::string& name, int width, int height, const std::function<uint32_t(int, int)>& paint) {
        assettest::TPngSpec spec;
        spec.width = width;
        spec.height = height;
        spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        for (int y = 0; y < height; ++y) {
            std::vector<uint8_t> row;
            for (int x = 0; x < width; ++x) {
                const uint32_t c = paint(x, y);
                row.insert(row.end(), {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
            }
            spec.rows.push_back(row);
        }
        WriteFile(name, assettest::EncodePng(spec));
    }
    // A picture file of one colour, 0xRRGGBBAA.
    void Picture(const std::string& name, int width, int height, uint32_t rgba) {
        WriteRgbaPng(name, width, height,
                     {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)});
    }

    FakeAppTime time;
    TFakeWindowHost host;
    std::unique_ptr<TWindowManager> manager;
    TScreen* root = nullptr;
    TWindowScript* script = nullptr;
    lua_State* L = nullptr;

private:
    std::unique_ptr<TFontDrawerSeam> mFontDrawer;
};

}  // namespace uitest
