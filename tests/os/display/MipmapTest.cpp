// Mipmapped textures: the chain of levels, each filtered down from the one above, and the
// level (or pair of levels) each triangle samples.

#include "DisplayTestSupport.h"

#include "os/display/MipLevels.h"

namespace displaytest {
namespace {

class TMipmapTest : public TDisplayFixture {
public:
    // A mipmapped A8R8G8B8 texture made and filled through the texture helpers.
    std::shared_ptr<TSurface> MakeMipmapped(int32_t width, int32_t height, const std::vector<uint32_t>& argb) {
        int32_t w = width, h = height;
        TPixelFormat format = FormatA8R8G8B8();
        std::shared_ptr<TSurface> texture;
        EXPECT_EQ(CreateTexture(*mDirectDraw, *mDevice, w, h, format, texture, true, true), kDisplayOk);
        EXPECT_EQ(LoadTextureFromMemory(*texture, argb.data(), width * 4, {0, 0, width, height}, kAllMipLevels),
                  kDisplayOk);
        return texture;
    }
    static std::vector<std::shared_ptr<TSurface>> Levels(const std::shared_ptr<TSurface>& top) {
        std::vector<std::shared_ptr<TSurface>> levels{top};
        std::shared_ptr<TSurface> next;
        while (levels.back()->GetAttachedSurface({kCapsMipMap, 0}, next) == kDisplayOk) levels.push_back(next);
        return levels;
    }
};

TEST_F(TMipmapTest, EachLevelHalvesTheOneAboveAndHoldsTheMeansOfItsTexels) {
    // Four columns: black, white, red, transparent blue; two rows alike.
    const std::vector<uint32_t> top = {0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0x000000FFu,
                                       0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0x000000FFu};
    const auto levels = Levels(MakeMipmapped(4, 2, top));
    ASSERT_EQ(levels.size(), 3u);
    TSurfaceDesc desc;
    levels[0]->GetSurfaceDesc(desc);
    EXPECT_EQ(desc.mMipMapCount, 3);
    EXPECT_EQ(Read(*levels[1]), (std::vector<uint32_t>{0xFF808080u, 0x80800080u}));
    // A side of one texel stays one: the last level is the mean of two.
    EXPECT_EQ(Read(*levels[2]), std::vector<uint32_t>{0xC0804080u});
}

TEST_F(TMipmapTest, ChainsAskForTheirLevelsAndAreChargedWhole) {
    struct TCase {
        const char* name;
        int32_t width, height, count;
        uint32_t flags;
        TResult result;
        int32_t levels;
    } cases[] = {
        {"FullChain", 16, 4, 0, kSdMipMapCount, kDisplayOk, 5},
        {"NoCountIsTheFullChain", 8, 8, 0, 0, kDisplayOk, 4},
        {"TwoLevels", 16, 16, 2, kSdMipMapCount, kDisplayOk, 2},
        {"MoreLevelsThanTheSizeHas", 4, 4, 4, kSdMipMapCount, kDisplayErrInvalidParams, 0},
        {"BeyondTheBudget", 1024, 1024, 0, 0, kDisplayErrOutOfVideoMemory, 0},
    };
    TDisplayFaults faults;
    faults.mVideoMemoryBytes = 5u << 20;  // room for a 1024 x 1024 texture, not for its levels
    Open(32, 32, FormatA8R8G8B8(), faults);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSurfaceDesc desc;
        desc.mFlags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat | c.flags;
        desc.mWidth = c.width;
        desc.mHeight = c.height;
        desc.mMipMapCount = c.count;
        desc.mPixelFormat = FormatA8R8G8B8();
        desc.mCaps.mCaps = kCapsTexture | kCapsMipMap | kCapsComplex;
        std::shared_ptr<TSurface> top;
        EXPECT_EQ(mDirectDraw->CreateSurface(desc, top), c.result);
        if (c.result != kDisplayOk) continue;
        const auto levels = Levels(top);
        ASSERT_EQ(static_cast<int32_t>(levels.size()), c.levels);
        levels.back()->GetSurfaceDesc(desc);
        EXPECT_EQ(desc.mWidth, std::max(c.width >> (c.levels - 1), 1));
        EXPECT_EQ(desc.mHeight, std::max(c.height >> (c.levels - 1), 1));
    }
}

TEST_F(TMipmapTest, LevelsComeBackWithTheTextureAfterTheDeviceIsLost) {
    const auto top = MakeMipmapped(4, 4, std::vector<uint32_t>(16, 0xFF102030u));
    mSystem->LoseAllSurfaces();
    const auto levels = Levels(top);
    EXPECT_EQ(levels[1]->IsLost(), kDisplayErrSurfaceLost);
    ASSERT_EQ(top->Restore(), kDisplayOk);
    for (const auto& level : levels) EXPECT_EQ(level->IsLost(), kDisplayOk);
}

// A triangle pair covering w x h pixels, mapping the whole texture of `side` texels.
TMipChoice ChoiceFor(float w, float h, int32_t side, int32_t levels, bool linear) {
    TRasterVertex a, b, c;
    a.x = 0, a.y = 0, a.u = 0, a.v = 0;
    b.x = w, b.y = 0, b.u = 1, b.v = 0;
    c.x = w, c.y = h, c.u = 1, c.v = 1;
    return ChooseMipLevel(a, b, c, side, side, levels, linear);
}

TEST(MipLevelChoice, FollowsTheTexelsPerPixel) {
    struct TCase {
        float width, height;
        bool linear;
        int32_t level;
        uint32_t blend;
    } cases[] = {
        {64, 64, false, 0, 0},
        {64, 64, true, 0, 0},    // one texel per pixel
        {256, 256, true, 0, 0},  // magnified: the largest level
        {32, 32, false, 1, 0},
        {16, 16, true, 2, 0},  // exactly 1/2 and 1/4
        {8, 8, false, 3, 0},
        {8, 8, true, 3, 0},                    // 1/8
        {64 / 3.0f, 64 / 3.0f, false, 2, 0},   // 3 texels a pixel: nearer 4 than 2
        {64 / 3.0f, 64 / 3.0f, true, 1, 150},  // 2^1.585: between levels 1 and 2
        {64, 16, true, 2, 0},                  // the faster axis counts
        {1, 1, true, 6, 0},
        {0.01f, 0.01f, false, 6, 0},  // smaller than the last level
        {0, 64, true, 0, 0},          // no area: nothing to measure
    };
    for (const TCase& c : cases) {
        const TMipChoice choice = ChoiceFor(c.width, c.height, 64, 7, c.linear);
        EXPECT_EQ(choice.mLevel, c.level) << c.width << "x" << c.height << (c.linear ? " linear" : " point");
        EXPECT_EQ(choice.mBlend, c.blend) << c.width << "x" << c.height << (c.linear ? " linear" : " point");
    }
}

// The rasteriser, drawing a 16 x 16 checkerboard of red and blue texels at a quarter size.
TEST_F(TMipmapTest, ATriangleSamplesTheLevelOfItsSizeOnTheScreen) {
    std::vector<uint32_t> checker(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) checker[y * 16 + x] = (x + y) % 2 ? 0xFFFF0000u : 0xFF0000FFu;
    const auto mipmapped = MakeMipmapped(16, 16, checker);
    const auto plain = MakeTexture(16, 16, checker);
    struct TCase {
        const char* name;
        std::shared_ptr<TSurface> texture;
        uint32_t mipFilter;
        uint32_t expected;  // every pixel
    } cases[] = {
        {"PointMipmapsAverageTheChecker", mipmapped, kFilterPoint, 0xFF800080u},
        {"LinearMipmapsAverageTheChecker", mipmapped, kFilterLinear, 0xFF800080u},
        {"NoMipFilterSamplesTheTopLevel", mipmapped, kFilterNone, 0xFF0000FFu},
        {"ATextureWithoutLevels", plain, kFilterLinear, 0xFF0000FFu},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(*mTarget, 0);
        mDevice->SetTexture(0, c.texture);
        mDevice->SetTextureStageState(0, TTextureStageState::kMipFilter, c.mipFilter);
        Draw(TPrimitiveType::kTriangleFan, Quad(-0.5f, -0.5f, 3.5f, 3.5f));
        const std::vector<uint32_t> target = ReadTarget();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(target[y * 32 + x], c.expected) << x << "," << y;
    }
}

// Between two levels the linear mip filter mixes them: a 1/3-size quad of a texture whose
// levels are flat colours shows a colour of both.
TEST_F(TMipmapTest, TheLinearMipFilterMixesTwoLevels) {
    const auto texture = MakeMipmapped(8, 8, std::vector<uint32_t>(64, 0xFF000000u));
    const auto levels = Levels(texture);
    Fill(*levels[1], 0xFFFF0000u);
    Fill(*levels[2], 0xFF0000FFu);
    mDevice->SetTexture(0, texture);
    mDevice->SetTextureStageState(0, TTextureStageState::kMipFilter, kFilterLinear);
    Draw(TPrimitiveType::kTriangleFan, Quad(-0.5f, -0.5f, 8 / 3.0f - 0.5f, 8 / 3.0f - 0.5f));
    const uint32_t pixel = ReadTarget()[0];
    EXPECT_EQ(pixel & 0xFF00FF00u, 0xFF000000u) << std::hex << pixel;
    EXPECT_EQ((pixel >> 16) & 0xFF, 256u - 150u - 1u) << std::hex << pixel;
    EXPECT_EQ(pixel & 0xFF, 149u) << std::hex << pixel;
}

}  // namespace
}  // namespace displaytest
