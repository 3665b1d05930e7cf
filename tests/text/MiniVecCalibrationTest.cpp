#include <gtest/gtest.h>

#include <cmath>

#include "MvecImageBuilder.h"
#include "text/MiniVecMemoryTarget.h"
#include "text/TQmMiniVecDraw.h"

namespace {

// A device of its own kind: a line covers the pixels whose centres (on whole coordinates) lie in
// [x0, x1), on the row nearest its y. Optionally it loses draw calls of more than 64 vertices,
// and it may refuse to render into a texture at all.
class TProbeDevice : public TMiniVecLineSink, public TMiniVecProbe {
public:
    TProbeDevice() : mImage(1024, 512) {}

    void UnbindTexture() override {}
    void DrawLineList(const TMiniVecVertex* v, int count) override {
        if (mLosesLargeBatches && count > 64) return;
        for (int i = 0; i + 1 < count; i += 2) {
            const int x0 = static_cast<int>(std::ceil(v[i].x)), x1 = static_cast<int>(std::ceil(v[i + 1].x));
            mImage.BlendSpan(x0, x1, static_cast<int>(std::floor(v[i].y + 0.5f)), v[i].diffuse);
        }
    }
    void TargetOutputDone() override {}

    bool BeginProbe() override {
        ++mProbes;
        mImage.Clear(0xFF000000u);
        return mCanProbe;
    }
    void EndProbe() override {}
    bool LockProbe(TMiniVecPixels* pixels) override {
        *pixels = mImage.Lock();
        return true;
    }
    void UnlockProbe() override {}

    TMiniVecImage mImage;
    bool mLosesLargeBatches = false;
    bool mCanProbe = true;
    int mProbes = 0;
};

TEST(MiniVecCalibration, FindsTheOffsetsThatLandLinesOnTheirPixels) {
    TProbeDevice device;
    TQmMiniVecDraw draw(&device);
    draw.TestRenderPath(device);
    EXPECT_EQ(device.mProbes, 1);
    EXPECT_EQ(draw.GetBatchSize(), 256);
    // The first correct cell: a start and an end a quarter inside the pixel, no row offset.
    EXPECT_FLOAT_EQ(draw.GetSpanOffsets().a, -0.75f);
    EXPECT_FLOAT_EQ(draw.GetSpanOffsets().b, -0.75f);
    EXPECT_FLOAT_EQ(draw.GetSpanOffsets().c, 0);

    // Calibrated, a glyph lands on this device where it lands on the memory lines uncalibrated.
    const auto box = TOutlineBytes().Box(0.3, -3.1, 2.6, -0.4).End().Bytes();
    device.mImage.Clear(0xFF000000u);
    draw.SetColor(1, TVec4(1, 1, 1, 1), 1);
    draw.mScaleX = draw.mScaleY = 4;
    draw.Begin(6.5f, 9, nullptr);
    draw.DrawGlyph(TMvecOutline{box.data(), box.data() + box.size()}, 0, 0);
    draw.Flush();

    TMiniVecMemoryLines reference(1024, 512);
    reference.Image().Clear(0xFF000000u);
    TQmMiniVecDraw plain(&reference);
    plain.SetColor(1, TVec4(1, 1, 1, 1), 1);
    plain.mScaleX = plain.mScaleY = 4;
    plain.Begin(6.5f, 9, nullptr);
    plain.DrawGlyph(TMvecOutline{box.data(), box.data() + box.size()}, 0, 0);
    plain.Flush();
    EXPECT_EQ(device.mImage.GetPixels(), reference.Image().GetPixels());
}

TEST(MiniVecCalibration, ADeviceThatLosesLargeBatchesGetsSmallerOnes) {
    TProbeDevice device;
    device.mLosesLargeBatches = true;
    TQmMiniVecDraw draw(&device);
    draw.TestRenderPath(device);
    EXPECT_EQ(device.mProbes, 2);
    EXPECT_EQ(draw.GetBatchSize(), 64);
    EXPECT_FLOAT_EQ(draw.GetSpanOffsets().a, -0.75f);
    EXPECT_FLOAT_EQ(draw.GetSpanOffsets().c, 0);
}

TEST(MiniVecCalibration, WithoutRenderingIntoTexturesTheFixedOffsetsServe) {
    TProbeDevice device;
    device.mCanProbe = false;
    TQmMiniVecDraw draw(&device);
    draw.TestRenderPath(device);
    EXPECT_EQ(device.mProbes, 1);
    EXPECT_EQ(draw.GetBatchSize(), 256);
    EXPECT_FLOAT_EQ(draw.GetSpanOffsets().a, -0.75f);
    EXPECT_FLOAT_EQ(draw.GetSpanOffsets().b, -0.75f);
    EXPECT_FLOAT_EQ(draw.GetSpanOffsets().c, 0.25f);
}

}  // namespace
