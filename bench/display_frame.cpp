// One full 800x600 game frame: an opaque background and 200 alpha-blended, bilinear-filtered,
// scaled and rotated 64x64 sprites, drawn by our rasteriser and, as the reference, composited
// by pixman from the same pictures. BM_FrameRatio times both in one run and prints ours/pixman.

#include "os/display/Display.h"
#include "os/display/PngFile.h"
#include "os/display/SpanBilinearWide.h"

#include <benchmark/benchmark.h>

#include "BenchScene.h"

#ifdef __has_include
#if __has_include(<pixman.h>)
#include <pixman.h>
// Set where the pixman header is found. Without it the reference frame, its benchmark and the
// ratio drop out, and the benchmarks of our rasteriser still build.
#define HAVE_PIXMAN 1
#endif
#endif

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace os::display;

using namespace benchscene;

// One sprite's placement: x and y are its centre in target pixels, the angle is in radians, and
// the tint's alpha fades the whole sprite.
struct TSprite {
    float x, y, scale, angle;
    uint32_t tint;  // 0xAARRGGBB
};

// The fixed seed makes each call return the same list, so both frame classes draw identical
// sprites without sharing data. Changing the order or number of next() calls changes the picture.
std::vector<TSprite> MakeSprites() {
    std::vector<TSprite> s;
    uint32_t seed = 2024;
    auto next = [&] {
        // A linear congruential step that relies on unsigned arithmetic wrapping at 32 bits.
        // Dropping the low eight bits leaves 24, which a float holds exactly, so the result is at
        // least 0 and below 1.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / float(1 << 24);
    };
    for (int i = 0; i < kSprites; ++i) {
        TSprite p;
        p.x = next() * kWidth;
        p.y = next() * kHeight;
        // Scales run from 0.6 up to 1.5, so the 64-pixel sprite is drawn with sides of about 38 to
        // 96 pixels.
        p.scale = 0.6f + next() * 0.9f;
        p.angle = next() * 6.2831853f;
        // The initialisers run in order, so a, r, g and b take successive random values. Alpha
        // lands in 128 to 254 and each colour in 160 to 254, so no value spills into its neighbour
        // when packed.
        const uint32_t a = 128 + uint32_t(next() * 127), r = 160 + uint32_t(next() * 95),
                       g = 160 + uint32_t(next() * 95), b = 160 + uint32_t(next() * 95);
        p.tint = (a << 24) | (r << 16) | (g << 8) | b;
        s.push_back(p);
    }
    return s;
}

// DrawPrimitive receives these as raw memory described by kFvfScreenVertex, so the order and size
// of the fields must match that format. Positions are already in screen space.
struct TVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

// Surfaces, device and lasting render states are set up once in the constructor, outside the timed
// loops. Each drawing method sets the states that vary (blending, alpha operation, alpha argument
// and texture) itself, so the methods can run in any order.
class TOurFrame {
public:
    TOurFrame() : mSprites(MakeSprites()) {
        mSystem = std::make_unique<TDisplaySystem>(std::make_shared<TMemoryBackend>());
        mSystem->CreateDirectDraw(0, mDirectDraw);
        mDirectDraw->SetCooperativeLevel(kCoopNormal);
        // The device draws into this off-screen surface, so it must exist before CreateDevice.
        mTarget = Make(kWidth, kHeight, FormatX8R8G8B8(), kCapsOffscreenPlain | kCaps3DDevice);
        std::shared_ptr<TDirect3D> d3d;
        mDirectDraw->GetDirect3D(d3d);
        d3d->CreateDevice(kRasterDeviceId, mTarget, mDevice);
        // The background sits in the corner of a power-of-two texture, as the engine loads it.
        mBackground = Make(1024, 1024, FormatX8R8G8B8(), kCapsTexture);
        const auto bg = BackgroundPixels();
        // Fills only the top left 800x600 texels; the texture coordinates in DrawBackground stop
        // at that corner's edge. The source rows are 3200 bytes apart.
        LoadTextureFromMemory(*mBackground, bg.data(), kWidth * 4, {0, 0, kWidth, kHeight});
        mSprite = Make(kSpriteSide, kSpriteSide, FormatA8R8G8B8(), kCapsTexture);
        const auto sp = SpritePixels();
        LoadTextureFromMemory(*mSprite, sp.data(), kSpriteSide * 4, {0, 0, kSpriteSide, kSpriteSide});

        mDevice->SetRenderState(TRenderState::kCullMode, kCullNone);
        mDevice->SetRenderState(TRenderState::kLighting, 0);
        // These three states together reject pixels whose final alpha is 0, so the sprite's
        // transparent corners are dropped instead of blended.
        mDevice->SetRenderState(TRenderState::kAlphaTestEnable, 1);
        mDevice->SetRenderState(TRenderState::kAlphaRef, 1);
        mDevice->SetRenderState(TRenderState::kAlphaFunc, kCmpGreaterEqual);
        // Ordinary blending for colours that are not premultiplied: source times alpha plus target
        // times one minus alpha. The pixman frame reaches the same blend with premultiplied
        // pictures.
        mDevice->SetRenderState(TRenderState::kSourceBlend, kBlendSourceAlpha);
        mDevice->SetRenderState(TRenderState::kDestBlend, kBlendInvSourceAlpha);
        // Bilinear filtering reads neighbouring texels, and at coordinates near 0 or 1 wrapping
        // would mix in the sprite's opposite edge. Clamping repeats the border texel instead.
        mDevice->SetTextureStageState(0, TTextureStageState::kAddressU, kAddressClamp);
        mDevice->SetTextureStageState(0, TTextureStageState::kAddressV, kAddressClamp);
        mDevice->SetTextureStageState(0, TTextureStageState::kMagFilter, kFilterLinear);
        mDevice->SetTextureStageState(0, TTextureStageState::kMinFilter, kFilterLinear);
    }

    // The background goes first: it overwrites the whole target, so the sprites blend over fresh
    // pixels and each frame comes out the same.
    void Draw() {
        mDevice->BeginScene();
        DrawBackground();
        DrawSprites();
        mDevice->EndScene();
    }

    // A full-screen quad of one colour, opaque or half transparent, without a texture.
    void DrawSolid(bool blend) {
        mDevice->BeginScene();
        mDevice->SetRenderState(TRenderState::kAlphaBlendEnable, blend);
        mDevice->SetTextureStageState(0, TTextureStageState::kAlphaOp, kTopModulate);
        mDevice->SetTextureStageState(0, TTextureStageState::kAlphaArg1, kTaTexture);
        mDevice->SetTexture(0, nullptr);
        // Alpha 0x80 is 128 of 255, about half; 0xFF is opaque. The colour bytes are the same in
        // both cases.
        const uint32_t colour = blend ? 0x80204080u : 0xFF204080u;
        const TVertex q[4] = {{-0.5f, -0.5f, 0.1f, 0.5f, colour, 0, 0, 0},
                              {kWidth - 0.5f, -0.5f, 0.1f, 0.5f, colour, 0, 1, 0},
                              {kWidth - 0.5f, kHeight - 0.5f, 0.1f, 0.5f, colour, 0, 1, 1},
                              {-0.5f, kHeight - 0.5f, 0.1f, 0.5f, colour, 0, 0, 1}};
        mDevice->DrawPrimitive(TPrimitiveType::kTriangleFan, kFvfScreenVertex, q, 4, 0);
        mDevice->EndScene();
    }

    void DrawBackgroundOnly() {
        mDevice->BeginScene();
        DrawBackground();
        mDevice->EndScene();
    }

private:
    void DrawBackground() {
        // Opaque background: blending off, alpha from the texture factor.
        mDevice->SetRenderState(TRenderState::kAlphaBlendEnable, 0);
        mDevice->SetTextureStageState(0, TTextureStageState::kAlphaOp, kTopSelectArg1);
        mDevice->SetTextureStageState(0, TTextureStageState::kAlphaArg1, kTaTextureFactor);
        mDevice->SetTexture(0, mBackground);
        const float u1 = kWidth / 1024.0f, v1 = kHeight / 1024.0f;
        // Pixel centres lie at whole coordinates, so edges at -0.5 and 799.5 cover columns 0 to
        // 799. Column 0 then samples half a texel in, the centre of texel 0, and the picture is
        // copied one to one without blur.
        const TVertex bg[4] = {{-0.5f, -0.5f, 0.1f, 0.5f, 0xFFFFFFFFu, 0, 0, 0},
                               {kWidth - 0.5f, -0.5f, 0.1f, 0.5f, 0xFFFFFFFFu, 0, u1, 0},
                               {kWidth - 0.5f, kHeight - 0.5f, 0.1f, 0.5f, 0xFFFFFFFFu, 0, u1, v1},
                               {-0.5f, kHeight - 0.5f, 0.1f, 0.5f, 0xFFFFFFFFu, 0, 0, v1}};
        mDevice->DrawPrimitive(TPrimitiveType::kTriangleFan, kFvfScreenVertex, bg, 4, 0);
    }

    void DrawSprites() {
        // Undoes what DrawBackground set: blending is on again, and alpha is the texel's times the
        // vertex tint's.
        mDevice->SetRenderState(TRenderState::kAlphaBlendEnable, 1);
        mDevice->SetTextureStageState(0, TTextureStageState::kAlphaOp, kTopModulate);
        mDevice->SetTextureStageState(0, TTextureStageState::kAlphaArg1, kTaTexture);
        mDevice->SetTexture(0, mSprite);
        for (const TSprite& s : mSprites) {
            // The scale is folded into the sine and cosine, so one multiplication both turns and
            // sizes the corners; h stays the unscaled half side, 32.
            const float c = std::cos(s.angle) * s.scale, sn = std::sin(s.angle) * s.scale, h = kSpriteSide / 2.0f;
            const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            TVertex q[4];
            // Rotates each corner about the centre, then shifts by the half pixel. With angle 0,
            // scale 1 and s.x = 100 the sides fall at 67.5 and 131.5, covering columns 68 to 131,
            // 64 in all.
            for (int i = 0; i < 4; ++i)
                q[i] = {s.x + corners[i][0] * c - corners[i][1] * sn - 0.5f,
                        s.y + corners[i][0] * sn + corners[i][1] * c - 0.5f,
                        0.1f,
                        0.5f,
                        s.tint,
                        0,
                        uv[i][0],
                        uv[i][1]};
            // Each sprite is its own call, so the cost of 200 submissions is part of the measured
            // frame.
            mDevice->DrawPrimitive(TPrimitiveType::kTriangleFan, kFvfScreenVertex, q, 4, 0);
        }
    }

public:
    void Save(const char* path) {
        TSurfaceDesc d;
        // The pixels are reachable through d only between Lock and Unlock. The surface's own pitch
        // is passed on, since its rows may be longer than 800 pixels.
        mTarget->Lock(nullptr, d, 0);
        os::WritePng(path, static_cast<uint32_t*>(d.mSurface), kWidth, kHeight, d.mPitch);
        mTarget->Unlock(nullptr);
    }

private:
    std::shared_ptr<TSurface> Make(int w, int h, const TPixelFormat& f, uint32_t caps) {
        TSurfaceDesc desc;
        // The flags tell CreateSurface which fields of the description are filled in; a field set
        // below needs its flag here.
        desc.mFlags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
        desc.mWidth = w;
        desc.mHeight = h;
        desc.mPixelFormat = f;
        desc.mCaps.mCaps = caps;
        std::shared_ptr<TSurface> s;
        mDirectDraw->CreateSurface(desc, s);
        return s;
    }

    std::vector<TSprite> mSprites;
    // Members are destroyed in reverse order, so the device and surfaces are released before the
    // DirectDraw object and the display system they came from.
    std::unique_ptr<TDisplaySystem> mSystem;
    std::shared_ptr<TDirectDraw> mDirectDraw;
    std::shared_ptr<TSurface> mTarget, mBackground, mSprite;
    std::shared_ptr<TDevice> mDevice;
};

#ifdef HAVE_PIXMAN
// Composites the same sprite list and pictures with pixman. The images point straight into the
// pixel vectors, so those must not be resized while the images live; the destructor body releases
// the images before the vectors go.
class TPixmanFrame {
public:
    TPixmanFrame()
        : mSprites(MakeSprites()),
          mBackgroundPixels(BackgroundPixels()),
          mSpritePixels(SpritePixels()),
          mDestPixels(kWidth * kHeight) {
        // pixman works premultiplied; the pictures are converted once, outside the timing.
        for (uint32_t& p : mSpritePixels) {
            // Integer division rounds down: a red of 200 at alpha 128 becomes 200 * 128 / 255 =
            // 100.
            const uint32_t a = p >> 24;
            p = (a << 24) | ((((p >> 16) & 0xFF) * a / 255) << 16) | ((((p >> 8) & 0xFF) * a / 255) << 8) |
                ((p & 0xFF) * a / 255);
        }
        mDest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, mDestPixels.data(), kWidth * 4);
        mBackground = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, mBackgroundPixels.data(), kWidth * 4);
        mSprite =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, kSpriteSide, kSpriteSide, mSpritePixels.data(), kSpriteSide * 4);
        pixman_image_set_filter(mSprite, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(mSprite, PIXMAN_REPEAT_PAD);
        for (const TSprite& s : mSprites) {
            // The tint, premultiplied, as a per-channel mask: the same modulation our vertices carry.
            const uint32_t a = s.tint >> 24;
            // pixman colours have 16 bits a channel, and 257 stretches 255 to 65535. Red 200 at
            // alpha 128 gives 25800, with alpha 32896.
            pixman_color_t colour = {uint16_t(((s.tint >> 16) & 0xFF) * a * 257 / 255),
                                     uint16_t(((s.tint >> 8) & 0xFF) * a * 257 / 255),
                                     uint16_t((s.tint & 0xFF) * a * 257 / 255), uint16_t(a * 257)};
            pixman_image_t* mask = pixman_image_create_solid_fill(&colour);
            // Without this pixman would apply only the mask's alpha, and the tint's colour would
            // be lost.
            pixman_image_set_component_alpha(mask, 1);
            mMasks.push_back(mask);
        }
    }
    ~TPixmanFrame() {
        for (auto* m : mMasks) pixman_image_unref(m);
        pixman_image_unref(mSprite);
        pixman_image_unref(mBackground);
        pixman_image_unref(mDest);
    }

    void Draw() {
        pixman_image_composite32(PIXMAN_OP_SRC, mBackground, nullptr, mDest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        for (size_t i = 0; i < mSprites.size(); ++i) {
            const TSprite& s = mSprites[i];
            const double c = std::cos(s.angle), sn = std::sin(s.angle), h = kSpriteSide / 2.0;
            // Half the side of the upright box around the turned square: 32 at angle 0 and scale
            // 1, about 45.3 at 45 degrees.
            const double extent = h * s.scale * (std::fabs(c) + std::fabs(sn));
            // Rounding outwards keeps partly covered pixels in the box. It may reach past the
            // target, as with s.x = 10 and extent 32, where x0 is -22; pixman clips it.
            const int x0 = int(std::floor(s.x - extent)), y0 = int(std::floor(s.y - extent));
            const int x1 = int(std::ceil(s.x + extent)), y1 = int(std::ceil(s.y + extent));
            // Destination pixel (relative to x0, y0) to sprite texel: the inverse rotation and scale.
            const double inv = 1.0 / s.scale;
            pixman_transform_t t;
            const double a00 = c * inv, a01 = sn * inv, a10 = -sn * inv, a11 = c * inv;
            const double ox = x0 - s.x, oy = y0 - s.y;
            t.matrix[0][0] = pixman_double_to_fixed(a00);
            t.matrix[0][1] = pixman_double_to_fixed(a01);
            // Adding h moves the origin from the sprite's centre to its corner. At angle 0, scale
            // 1 and s.x = 100, x0 is 68 and ox is -32, so the offset is 0 and column 68 starts at
            // texel 0.
            t.matrix[0][2] = pixman_double_to_fixed(a00 * ox + a01 * oy + h);
            t.matrix[1][0] = pixman_double_to_fixed(a10);
            t.matrix[1][1] = pixman_double_to_fixed(a11);
            t.matrix[1][2] = pixman_double_to_fixed(a10 * ox + a11 * oy + h);
            t.matrix[2][0] = t.matrix[2][1] = 0;
            t.matrix[2][2] = pixman_fixed_1;
            pixman_image_set_transform(mSprite, &t);
            // Box pixels outside the turned sprite must read as transparent. Repeating the border
            // would smear its faint edge texels out to the box's sides.
            pixman_image_set_repeat(mSprite, PIXMAN_REPEAT_NONE);
            // The source offset is zero because the transform already counts from (x0, y0). Masks
            // were added in sprite order, so index i fits both lists.
            pixman_image_composite32(PIXMAN_OP_OVER, mSprite, mMasks[i], mDest, 0, 0, 0, 0, x0, y0, x1 - x0, y1 - y0);
        }
    }

    void Save(const char* path) { os::WritePng(path, mDestPixels.data(), kWidth, kHeight, kWidth * 4); }

private:
    std::vector<TSprite> mSprites;
    std::vector<uint32_t> mBackgroundPixels, mSpritePixels, mDestPixels;
    pixman_image_t *mDest, *mBackground, *mSprite;
    std::vector<pixman_image_t*> mMasks;
};
#endif

void BM_OurFrame(benchmark::State& state) {
    // Built before the loop, so creating surfaces and pictures is not timed; saving likewise waits
    // until the loop has ended.
    TOurFrame frame;
    for (auto _ : state) frame.Draw();
    if (const char* dir = std::getenv("BENCH_SAVE_DIR")) frame.Save((std::string(dir) + "/ours.png").c_str());
}
BENCHMARK(BM_OurFrame)->Unit(benchmark::kMillisecond);

// The same frame through the four-pixel SSE2 loop that processors without AVX2 run.
void BM_OurFrameNarrow(benchmark::State& state) {
    TOurFrame frame;
    // The switch outlives this function, so it is turned back on after the loop; otherwise later
    // benchmarks would run the narrow code too.
    SetWideSpansEnabled(false);
    for (auto _ : state) frame.Draw();
    SetWideSpansEnabled(true);
}
BENCHMARK(BM_OurFrameNarrow)->Unit(benchmark::kMillisecond);

// The parts of a frame on their own: the full-screen copy, and full-screen solid fills.
void BM_OurBackgroundCopy(benchmark::State& state) {
    TOurFrame frame;
    for (auto _ : state) frame.DrawBackgroundOnly();
}
BENCHMARK(BM_OurBackgroundCopy)->Unit(benchmark::kMillisecond);

void BM_OurSolidFill(benchmark::State& state) {
    TOurFrame frame;
    for (auto _ : state) frame.DrawSolid(state.range(0) != 0);
}
// Argument 0 times the opaque fill, 1 the blended one, which must also read the target.
BENCHMARK(BM_OurSolidFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef HAVE_PIXMAN
void BM_PixmanFrame(benchmark::State& state) {
    TPixmanFrame frame;
    for (auto _ : state) frame.Draw();
    if (const char* dir = std::getenv("BENCH_SAVE_DIR")) frame.Save((std::string(dir) + "/pixman.png").c_str());
}
BENCHMARK(BM_PixmanFrame)->Unit(benchmark::kMillisecond);

// Both in one run, alternating, so the ratio is measured under the same conditions.
void BM_FrameRatio(benchmark::State& state) {
    TOurFrame ours;
    TPixmanFrame reference;
    using TClock = std::chrono::steady_clock;
    TClock::duration oursTime{}, pixmanTime{};
    int64_t frames = 0;
    for (auto _ : state) {
        auto t0 = TClock::now();
        // The reading t1 both ends our frame and starts pixman's. The benchmark's own reported
        // time covers the two draws together; the counters separate them.
        ours.Draw();
        auto t1 = TClock::now();
        reference.Draw();
        auto t2 = TClock::now();
        oursTime += t1 - t0;
        pixmanTime += t2 - t1;
        ++frames;
    }
    const double oursMs = std::chrono::duration<double, std::milli>(oursTime).count() / double(frames);
    const double pixmanMs = std::chrono::duration<double, std::milli>(pixmanTime).count() / double(frames);
    state.counters["ours_ms"] = oursMs;
    state.counters["pixman_ms"] = pixmanMs;
    // Below 1 means our rasteriser is faster: 3 ms against 4 ms gives 0.75.
    state.counters["ours/pixman"] = oursMs / pixmanMs;
}
BENCHMARK(BM_FrameRatio)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
