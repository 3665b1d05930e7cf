// The 2D particle renderer: the quads it builds for particles, the shared arrays it draws
// from, and what the quads look like on the memory display.

#include "ParticleTestSupport.h"
#include "graphics/textures/TextureTestSupport.h"
#include "particles/T2dParticleRenderer.h"
#include "particles/TParticleCollection.h"

namespace particletest {
namespace {

using texturetest::TTextureFixture;

// A particle record: position, up, scale, colour, frame.
std::vector<float> Record(float x, float y, float upX, float upY, float scale, TVec4 colour = TVec4(1, 1, 1, 1)) {
    // These ten floats are read by position, so their order must stay that of the renderer's
    // record. The frame is 0 throughout.
    return {x, y, upX, upY, scale, colour.x, colour.y, colour.z, colour.w, 0};
}

// An 8 x 4 picture whose halves and rows tell every turn and mirror apart: left red, right
// blue, the top row brighter, and a white texel in the top-left corner.
std::shared_ptr<TTexture> MarkedTexture() {
    // Gives null when the texture cannot be created or locked. The row length counts 32-bit
    // texels, not bytes, as it indexes words directly.
    std::shared_ptr<TTexture> texture = TTexture::Create(8, 4, true);
    uint8_t* pixels = nullptr;
    unsigned row = 0;
    if (!texture || !texture->Lock(&pixels, &row)) return nullptr;
    auto* words = reinterpret_cast<uint32_t*>(pixels);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // The extra brightness goes into the two channels the half does not use: the top row
            // is 0xFF4040 on the left and 0x4040FF on the right, the other rows 0xFF0000 and
            // 0x0000FF.
            const uint32_t bright = y == 0 ? 0x40u : 0x00u;
            const uint32_t colour = x < 4 ? 0xFF0000u | bright << 8 | bright : 0x0000FFu | bright << 16 | bright << 8;
            words[y * row + x] = 0xFF000000u | (x == 0 && y == 0 ? 0xFFFFFFu : colour);
        }
    texture->Unlock();
    return texture;
}

class ParticleRendererTest : public TTextureFixture {
protected:
    // A pool whose live particles are the records, in order.
    static void Fill(TParticleCollection& pool, const std::vector<std::vector<float>>& records) {
        // The pool is newly made and exactly as large as the list, so Spawn gives 0, 1, 2 and so
        // on and does not run out. The copy checks no length: a record must not hold more than
        // kParticleRecordFloats floats.
        pool.Init(static_cast<int>(records.size()), kParticleRecordFloats);
        for (const std::vector<float>& r : records) std::copy(r.begin(), r.end(), pool.Record(pool.Spawn()));
    }

    // The callback runs between Begin2d and End2d, on top of a grey fill, and the pixels are read
    // back only after EndDraw. Open comes first, so a texture made in the callback is made while
    // the renderer is open.
    std::vector<uint32_t> Draw(int size, const std::function<void(TRenderer&)>& draw) {
        TRenderer& r = Open(size, size);
        r.PushClipRect(TRect(0, 0, size, size));
        EXPECT_TRUE(r.BeginDraw(true));
        EXPECT_TRUE(r.Begin2d());
        const float grey[4] = {0.25f, 0.25f, 0.3f, 1};
        r.FillRect(TRect(0, 0, size, size), grey);
        draw(r);
        r.End2d();
        r.EndDraw(true);
        std::vector<uint32_t> frame;
        int32_t w = 0, h = 0;
        EXPECT_TRUE(mHost->backend->GetLastFrame(frame, w, h));
        return frame;
    }
};

TEST_F(ParticleRendererTest, QuadCornersFollowPositionUpVectorScaleAndOffset) {
    Open(16, 16);
    T2dParticleRenderer renderer;
    renderer.SetTexture(TTexture::Create(16, 8, true));
    ASSERT_EQ(renderer.GetTextureSize().x, 16);
    struct TQuad {
        std::vector<float> record;
        TVec3 offset;
        float corners[4][2];
    };
    // In the first row the 16 x 8 texture gives half sizes 8 and 4: x runs from 100 - 8 = 92 to
    // 108, y from 46 to 54, and each corner is then moved by -0.5. Up (0, -1) is upright because y
    // grows downwards. The corners are the texture's top left, top right, bottom left and bottom
    // right. In the last row the offset moves the centre to (110, 30) and the scale halves the
    // sizes to 4 and 2, so the left edge is 110 - 4 - 0.5 = 105.5.
    const TQuad quads[] = {
        {Record(100, 50, 0, -1, 1), TVec3(), {{91.5f, 45.5f}, {107.5f, 45.5f}, {91.5f, 53.5f}, {107.5f, 53.5f}}},
        // A quarter turn: the corner of texel (0, 0) goes to the top right.
        {Record(100, 50, 1, 0, 1), TVec3(), {{103.5f, 41.5f}, {103.5f, 57.5f}, {95.5f, 41.5f}, {95.5f, 57.5f}}},
        {Record(100, 50, 0, 1, 1), TVec3(), {{107.5f, 53.5f}, {91.5f, 53.5f}, {107.5f, 45.5f}, {91.5f, 45.5f}}},
        {Record(100, 50, 0, -1, 0.5f),
         TVec3(10, -20, 0.25f),
         {{105.5f, 27.5f}, {113.5f, 27.5f}, {105.5f, 31.5f}, {113.5f, 31.5f}}},
    };
    for (const TQuad& q : quads) {
        TLitVertex v[4];
        renderer.FillQuad(q.record.data(), q.offset, 1, v);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].x, q.corners[i][0]) << "corner " << i;
            EXPECT_EQ(v[i].y, q.corners[i][1]) << "corner " << i;
            EXPECT_EQ(v[i].z, q.offset.z);
        }
    }
}

TEST_F(ParticleRendererTest, ColourIsTheParticlesWithItsAlphaScaledByTheSystems) {
    T2dParticleRenderer renderer;
    struct TColour {
        TVec4 colour;
        float alpha;
        uint32_t diffuse;
    };
    // The channels and the product of both alphas are clamped to 0..1, multiplied by 255 and cut
    // down, not rounded: 0.5 gives 127.5 and so 0x7F. A NaN ends up as 0. The bytes are packed as
    // alpha, red, green, blue.
    const TColour colours[] = {
        {TVec4(1, 1, 1, 1), 0.5f, 0x7FFFFFFFu},
        {TVec4(1, 0.5f, 0, 1), 1, 0xFFFF7F00u},
        {TVec4(2, -1, 0.5f, 0.5f), 1, 0x7FFF007Fu},
        {TVec4(1, 1, 1, 1), 3, 0xFFFFFFFFu},
        {TVec4(1, 1, 1, 1), std::numeric_limits<float>::quiet_NaN(), 0x00FFFFFFu},
        {TVec4(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1), 1, 0xFF000000u},
    };
    for (const TColour& c : colours) {
        TLitVertex v[4];
        renderer.FillQuad(Record(0, 0, 0, -1, 1, c.colour).data(), TVec3(), c.alpha, v);
        for (const TLitVertex& vertex : v) EXPECT_EQ(vertex.diffuse, c.diffuse) << std::hex << c.diffuse;
    }
}

TEST_F(ParticleRendererTest, BlendModeOptionRoundsToTheNearestMode) {
    T2dParticleRenderer renderer;
    const std::pair<const char*, float> options[] = {
        {"blendmode", 2.6f}, {"other", 1}, {"blendmode", 1.4f}, {"blendmode", std::numeric_limits<float>::infinity()}};
    // 2.6 becomes 3, the other name leaves it at 3, 1.4 becomes 1, and infinity is ignored, so 1
    // stays.
    const int modes[] = {3, 3, 1, 1};
    for (size_t i = 0; i < std::size(options); ++i) {
        renderer.SetOption(options[i].first, options[i].second);
        EXPECT_EQ(renderer.GetBlendMode(), modes[i]) << i;
    }
}

TEST_F(ParticleRendererTest, TheSharedArraysGrowToTwiceTheLargestPoolAndStay) {
    TRenderer& r = Open(16, 16);
    T2dParticleRenderer small, large;
    small.SetTexture(MarkedTexture());
    large.SetTexture(MarkedTexture());
    TParticleCollection ten, hundred;
    ten.Init(10, kParticleRecordFloats);
    hundred.Init(100, kParticleRecordFloats);
    ten.Spawn();
    hundred.Spawn();
    ASSERT_TRUE(r.BeginDraw(true));
    ASSERT_TRUE(r.Begin2d());
    small.Render(TVec3(), 1, ten);
    // Four vertices for each of 10 records, doubled, make 80. The capacity of the pool counts, not
    // its single live particle; 100 records make 800 in the same way.
    EXPECT_EQ(T2dParticleRenderer::SharedVertexCapacity(), 80);
    large.Render(TVec3(), 1, hundred);
    EXPECT_EQ(T2dParticleRenderer::SharedVertexCapacity(), 800);
    small.Render(TVec3(), 1, ten);
    EXPECT_EQ(T2dParticleRenderer::SharedVertexCapacity(), 800);
    r.End2d();
    r.EndDraw(true);
}

TEST_F(ParticleRendererTest, WithoutATextureNothingIsDrawn) {
    T2dParticleRenderer renderer;
    TParticleCollection pool;
    Fill(pool, {Record(8, 8, 0, -1, 8)});
    const std::vector<uint32_t> blank = Draw(16, [](TRenderer&) {});
    EXPECT_EQ(Draw(16, [&](TRenderer&) { renderer.Render(TVec3(), 1, pool); }), blank);
    EXPECT_EQ(renderer.GetTextureSize().x, 1);
}

struct TParticleScene {
    const char* name;
    int blendMode;
    float alpha;
    std::vector<std::vector<float>> records;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the raw bytes of the scene.
void PrintTo(const TParticleScene& s, std::ostream* os) { *os << s.name; }

// The fixture already derives from GoogleTest's Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ParticleGoldenTest : public ParticleRendererTest, public ::testing::WithParamInterface<TParticleScene> {};

TEST_P(ParticleGoldenTest, MatchesItsGoldenImage) {
    const TParticleScene& scene = GetParam();
    T2dParticleRenderer renderer;
    TParticleCollection pool;
    Fill(pool, scene.records);
    const std::vector<uint32_t> frame = Draw(48, [&](TRenderer&) {
        renderer.SetTexture(MarkedTexture());
        renderer.SetOption("blendmode", static_cast<float>(scene.blendMode));
        renderer.Render(TVec3(0, 0, 0), scene.alpha, pool);
    });
    ExpectGoldenImage(scene.name, frame, 48, 48);
}

// At scale 2 the 8 x 4 texture covers 16 x 8 pixels, so the particles of the first scene, centred
// 24 apart, stay clear of each other however they are turned.
const TParticleScene kScenes[] = {
    // Upright, a quarter turn to the right, upside down, and an eighth of a turn.
    {"particles_up_vectors",
     kParticleBlendNormal,
     1,
     {Record(12, 12, 0, -1, 2), Record(36, 12, 1, 0, 2), Record(12, 36, 0, 1, 2),
      Record(36, 36, 0.70710678f, -0.70710678f, 2)}},
    // Half and double size, tinted, and one at half opacity.
    {"particles_scales_and_colours",
     kParticleBlendNormal,
     1,
     {Record(10, 10, 0, -1, 1), Record(30, 14, 0, -1, 3, TVec4(1, 1, 0, 1)),
      Record(12, 34, 0, -1, 2, TVec4(0.5f, 1, 1, 0.5f)), Record(36, 38, 0, -1, 0.5f)}},
    // Overlapping particles added together, the whole system at half opacity.
    {"particles_additive_half_alpha",
     kParticleBlendAdditive,
     0.5f,
     {Record(20, 20, 0, -1, 3), Record(28, 26, 1, 0, 3), Record(24, 34, 0, -1, 3, TVec4(0, 1, 0, 1))}},
};

// GoogleTest requires these names to be unique and to hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenes, ParticleGoldenTest, ::testing::ValuesIn(kScenes),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace particletest
