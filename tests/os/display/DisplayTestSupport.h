/*
 * Gives display tests a complete drawing setup without a real screen. The fixture builds a chain:
 * a memory backend, a display system on it, a DirectDraw object, an offscreen target surface and a
 * device that draws into that target. A test usually makes textures, sets states, passes vertices
 * to Draw and compares the pixels from ReadTarget. Open rebuilds the whole chain, so surfaces and
 * states from before it do not carry over to the new device.
 */
#pragma once
// A memory-backed display with a small render target, vertex builders, and golden images.

#include "os/display/Display.h"
#include "os/display/PngFile.h"

#include <gtest/gtest.h>

#include "support/GoldenImage.h"
#include "support/SurfacePixels.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace displaytest {

using namespace os::display;

// Draw hands these vertices to the device as raw memory described by kFvfScreenVertex, so the
// order and types of the fields must match that format: eight 4-byte values, 32 bytes in all.
struct TScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

// Every vertex gets the same depth and rhw, so perspective cancels out and texture coordinates run
// evenly across a shape. The specular colour is black and adds nothing.
inline TScreenVertex V(float x, float y, uint32_t diffuse = 0xFFFFFFFFu, float u = 0, float v = 0) {
    return {x, y, 0.1f, 0.5f, diffuse, 0xFF000000u, u, v};
}

// A textured rectangle as a fan: corners (x0, y0)-(x1, y1), texture (u0, v0)-(u1, v1).
inline std::vector<TScreenVertex> Quad(float x0, float y0, float x1, float y1, uint32_t diffuse = 0xFFFFFFFFu,
                                       float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    // Corners go round the rectangle from (x0, y0), so a fan splits it into triangles 0-1-2 and
    // 0-2-3. In another order the triangles would overlap or leave a gap.
    return {V(x0, y0, diffuse, u0, v0), V(x1, y0, diffuse, u1, v0), V(x1, y1, diffuse, u1, v1),
            V(x0, y1, diffuse, u0, v1)};
}

class TDisplayFixture : public ::testing::Test {
public:
    void SetUp() override { Open(32, 32, FormatA8R8G8B8()); }

    // Tests call this again for another size, format or set of faults. A failed ASSERT returns
    // only from this function, not from the test that called it.
    void Open(int32_t width, int32_t height, const TPixelFormat& format, const TDisplayFaults& faults = {}) {
        // The old objects are let go from the device down, users before what they use, and before
        // the system they came from is replaced.
        mDevice.reset();
        mTarget.reset();
        mDirectDraw.reset();
        mBackend = std::make_shared<TMemoryBackend>();
        mSystem = std::make_unique<TDisplaySystem>(mBackend, faults);
        ASSERT_EQ(mSystem->CreateDirectDraw(0, mDirectDraw), kDisplayOk);
        ASSERT_EQ(mDirectDraw->SetCooperativeLevel(kCoopNormal), kDisplayOk);
        mTarget = MakeSurface(width, height, format, kCapsOffscreenPlain | kCaps3DDevice);
        ASSERT_TRUE(mTarget);
        std::shared_ptr<TDirect3D> d3d;
        ASSERT_EQ(mDirectDraw->GetDirect3D(d3d), kDisplayOk);
        ASSERT_EQ(d3d->CreateDevice(kRasterDeviceId, mTarget, mDevice), kDisplayOk);
        Set2dDefaults();
    }

    // The states 2D drawing runs with: no culling or lighting, clamped, linear, alpha test >= 1.
    void Set2dDefaults() {
        mDevice->SetRenderState(TRenderState::kCullMode, kCullNone);
        mDevice->SetRenderState(TRenderState::kLighting, 0);
        mDevice->SetRenderState(TRenderState::kAlphaBlendEnable, 0);
        // With blending and alpha test both off, a drawn pixel replaces the one in the target; a
        // test that wants blending calls Blend afterwards.
        mDevice->SetRenderState(TRenderState::kAlphaTestEnable, 0);
        mDevice->SetTextureStageState(0, TTextureStageState::kAddressU, kAddressClamp);
        mDevice->SetTextureStageState(0, TTextureStageState::kAddressV, kAddressClamp);
        mDevice->SetTextureStageState(0, TTextureStageState::kAlphaOp, kTopModulate);
        Filter(kFilterPoint);
    }

    void Filter(uint32_t filter) {
        mDevice->SetTextureStageState(0, TTextureStageState::kMagFilter, filter);
        mDevice->SetTextureStageState(0, TTextureStageState::kMinFilter, filter);
    }

    // Blending stays on for later draws until Set2dDefaults or Open runs again.
    void Blend(uint32_t source, uint32_t dest) {
        mDevice->SetRenderState(TRenderState::kAlphaBlendEnable, 1);
        mDevice->SetRenderState(TRenderState::kSourceBlend, source);
        mDevice->SetRenderState(TRenderState::kDestBlend, dest);
    }

    std::shared_ptr<TSurface> MakeSurface(int32_t width, int32_t height, const TPixelFormat& format, uint32_t caps) {
        TSurfaceDesc desc;
        // The flags name the fields of the description that are filled in.
        desc.mFlags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
        desc.mWidth = width;
        desc.mHeight = height;
        desc.mPixelFormat = format;
        desc.mCaps.mCaps = caps;
        std::shared_ptr<TSurface> s;
        // EXPECT, because googletest's ASSERT macros cannot be used in a function that returns a
        // value. After a failure the caller may receive null.
        EXPECT_EQ(mDirectDraw->CreateSurface(desc, s), kDisplayOk);
        return s;
    }

    // A texture filled with 0xAARRGGBB words, row by row.
    std::shared_ptr<TSurface> MakeTexture(int32_t width, int32_t height, const std::vector<uint32_t>& argb,
                                          const TPixelFormat& format = FormatA8R8G8B8()) {
        auto t = MakeSurface(width, height, format, kCapsTexture);
        // The source rows are packed, width * 4 bytes each, so argb must hold at least width *
        // height words.
        EXPECT_EQ(LoadTextureFromMemory(*t, argb.data(), width * 4, {0, 0, width, height}), kDisplayOk);
        return t;
    }

    static std::vector<uint32_t> Read(TSurface& s) { return ReadSurfacePixels(s); }
    std::vector<uint32_t> ReadTarget() { return Read(*mTarget); }

    void Fill(TSurface& s, uint32_t stored) {
        TBltFx fx;
        fx.mFillColor = stored;
        ASSERT_EQ(s.Blt(nullptr, nullptr, nullptr, kBltColorFill | kBltWait, &fx), kDisplayOk);
    }

    void Draw(TPrimitiveType type, const std::vector<TScreenVertex>& v) {
        ASSERT_EQ(mDevice->BeginScene(), kDisplayOk);
        // EXPECT rather than ASSERT here, so that EndScene still runs after a failed draw and the
        // scene is not left open.
        EXPECT_EQ(mDevice->DrawPrimitive(type, kFvfScreenVertex, v.data(), static_cast<uint32_t>(v.size()), 0),
                  kDisplayOk);
        ASSERT_EQ(mDevice->EndScene(), kDisplayOk);
    }

    // Declared in the order they are built. Members are destroyed in reverse, so the device goes
    // first and the backend last.
    std::shared_ptr<TMemoryBackend> mBackend;
    std::unique_ptr<TDisplaySystem> mSystem;
    std::shared_ptr<TDirectDraw> mDirectDraw;
    std::shared_ptr<TSurface> mTarget;
    std::shared_ptr<TDevice> mDevice;
};

}  // namespace displaytest
