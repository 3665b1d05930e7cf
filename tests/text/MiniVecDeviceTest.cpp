// The rasteriser's line output drawn by the display device itself, as the renderer will draw
// it: calibrated against the device's own line rules, glyphs land where the memory output puts
// them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "os/display/DisplayTestSupport.h"
#include "MvecImageBuilder.h"
#include "text/BuiltinFont.h"
#include "text/MiniVecMemoryTarget.h"
#include "text/TMiniVecFont.h"
#include "text/TQmMiniVecDraw.h"

namespace {

using namespace displaytest;

// Line lists go to the device with alpha blending; the probe is the device's render target.
class TDeviceOutput : public TMiniVecLineSink, public TMiniVecProbe {
public:
    // Keeps a reference, so the fixture must outlive this object.
    explicit TDeviceOutput(TDisplayFixture& display) : mDisplay(display) {}

    void UnbindTexture() override { mDisplay.mDevice->SetTexture(0, nullptr); }
    // Each batch gets a scene of its own. The count is of vertices, two to a line.
    void DrawLineList(const TMiniVecVertex* vertices, int count) override {
        mDisplay.mDevice->BeginScene();
        mDisplay.mDevice->DrawPrimitive(TPrimitiveType::kLineList, kFvfScreenVertex, vertices,
                                        static_cast<uint32_t>(count), 0);
        mDisplay.mDevice->EndScene();
    }
    void TargetOutputDone() override {}

    bool BeginProbe() override {
        mDisplay.Fill(*mDisplay.mTarget, 0xFF000000u);
        return true;
    }
    void EndProbe() override {}
    bool LockProbe(TMiniVecPixels* pixels) override {
        // The caller gets a pointer into this copy, not into the surface: it holds until the next
        // LockProbe, and writing through it would not change the target.
        mPixels = TDisplayFixture::Read(*mDisplay.mTarget);
        pixels->pixels = reinterpret_cast<std::uint8_t*>(mPixels.data());
        // Must match the size SetUp opens the display with, at four bytes per pixel.
        pixels->width = 1024;
        pixels->height = 512;
        pixels->pitch = 1024 * 4;
        return true;
    }
    void UnlockProbe() override {}

private:
    TDisplayFixture& mDisplay;
    std::vector<uint32_t> mPixels;
};

class MiniVecDeviceTest : public TDisplayFixture {
public:
    void SetUp() override {
        Open(1024, 512, FormatA8R8G8B8());
        // The weighting MiniVecBlend uses too; without it a partly covered pixel would not mix
        // with the background as it does in the memory output.
        Blend(kBlendSourceAlpha, kBlendInvSourceAlpha);
    }
};

TEST_F(MiniVecDeviceTest, CalibratedLinesLandWhereTheMemoryOutputPutsThem) {
    TDeviceOutput output(*this);
    TQmMiniVecDraw draw(&output);
    // Has to come before the glyphs: it sets the offsets they are drawn with, and its probe paints
    // over the target, which is why the target is filled again below.
    draw.TestRenderPath(output);
    EXPECT_EQ(draw.GetBatchSize(), 256);

    TMiniVecFont font;
    const auto image = GetBuiltinFontImage();
    ASSERT_TRUE(font.Load(image.data(), image.size()));
    TMiniVecMemoryLines memory(1024, 512);
    TQmMiniVecDraw reference(&memory);
    memory.Image().Clear(0xFF000000u);
    Fill(*mTarget, 0xFF000000u);
    // Both rasterisers get the same colour, scale, start and pen positions; the difference is that
    // draw has been calibrated and reference has not.
    for (TQmMiniVecDraw* d : {&draw, &reference}) {
        d->SetColor(1, TVec4(1, 0.8f, 0.2f, 1), 1);
        d->mScaleX = d->mScaleY = 2.5f;
        d->Begin(20.25f, 40.5f, nullptr);
        int pen = 0;
        for (char c : std::string("Ag&%")) {
            const int index = font.FindGlyph(static_cast<unsigned char>(c));
            d->DrawGlyph(font.GetGlyphOutline(index), pen, 0);
            // The pen is a whole number, so the scaled advance is cut down: an advance of 10.5
            // moves it by 26, not 26.25.
            pen += static_cast<int>(font.GetAdvance(index) * 2.5f);
        }
        d->Flush();
    }
    const std::vector<uint32_t> device = ReadTarget();
    const std::vector<uint32_t>& expected = memory.Image().GetPixels();
    int lit = 0;
    // Alpha is masked off because the background is opaque black and would otherwise count as lit.
    // The check keeps two blank pictures from passing as equal.
    for (uint32_t p : device) lit += (p & 0xFFFFFFu) != 0;
    EXPECT_GT(lit, 100);
    int differences = 0;
    // Compares blue, green and red; shifts stop at 16, so alpha is left out.
    for (std::size_t i = 0; i < device.size(); ++i) {
        // The device blends with its own rounding; a step of one in a channel is the same pixel.
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>((device[i] >> shift) & 0xFF),
                      b = static_cast<int>((expected[i] >> shift) & 0xFF);
            // The counter goes up just for channels more than one step apart: 0x80 against 0x81
            // passes, against 0x82 it counts. Reporting stops after five such channels, which may
            // belong to fewer pixels; by then the test has failed anyway.
            if (std::abs(a - b) > 1 && ++differences <= 5) {
                ADD_FAILURE() << "pixel (" << i % 1024 << ", " << i / 1024 << "): device " << std::hex << device[i]
                              << ", memory " << expected[i];
            }
        }
    }
}

}  // namespace
