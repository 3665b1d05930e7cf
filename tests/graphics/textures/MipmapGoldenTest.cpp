// Mipmapped textures through the renderer: "?mipmap" (or the mipmap option) gives a texture
// whose smaller levels are drawn when it is drawn small, so fine detail averages out instead
// of breaking into noise. Each golden image shows the same picture drawn at one size with
// mipmaps (left) and without (right).

#include "TextureTestSupport.h"

#include "graphics/TDrawSpec.h"

#include <cmath>

using namespace texturetest;

namespace {

constexpr int kCanvasWidth = 72, kCanvasHeight = 40;

// 64 x 64: a zone plate, rings of blue and yellow that grow finer outwards until, at the
// corners, one ring takes about three texels. Drawn small without mipmaps, its outer rings break into
// false patterns; with mipmaps they fade to the mean colour.
void WritePicture(TTextureFixture& fixture, const std::string& name) {
    assettest::TPngSpec spec;
    spec.width = spec.height = 64;
    for (int y = 0; y < 64; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 64; ++x) {
            const double r2 = (x - 31.5) * (x - 31.5) + (y - 31.5) * (y - 31.5);
            const double t = 0.5 + 0.5 * std::cos(r2 * 3.14159265358979 / 96.0);
            row.insert(row.end(), {static_cast<uint8_t>(20 + 220 * t), static_cast<uint8_t>(30 + 190 * t),
                                   static_cast<uint8_t>(140 - 120 * t)});
        }
        spec.rows.push_back(row);
    }
    fixture.WriteFile(name, assettest::EncodePng(spec));
}

class MipmapGolden : public TTextureFixture, public ::testing::WithParamInterface<int> {};

TEST_P(MipmapGolden, SmallerLevelsDrawTheSmallerSizes) {
    const int divisor = GetParam();
    WritePicture(*this, "pic.png");
    TRenderer& r = Open(kCanvasWidth, kCanvasHeight);
    Platform().DetectTexelOffset();
    std::shared_ptr<TTexture> mipmapped = TTexture::Get("pic.png?mipmap");
    std::shared_ptr<TTexture> plain = TTexture::Get("pic.png");
    ASSERT_TRUE(mipmapped && plain);
    ASSERT_TRUE(r.BeginDraw(true));
    ASSERT_TRUE(r.Begin2d());
    const float grey[4] = {0.3f, 0.3f, 0.3f, 1};
    r.FillRect(TRect(0, 0, kCanvasWidth, kCanvasHeight), grey);
    r.SetFilterMode(1);
    const float scale = 1.0f / divisor;
    mipmapped->Draw(TDrawSpec(TVec2(18, 20), 1.0f, scale));
    plain->Draw(TDrawSpec(TVec2(54, 20), 1.0f, scale));
    r.End2d();
    r.EndDraw(true);
    std::vector<uint32_t> frame;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(mHost->backend->GetLastFrame(frame, w, h));
    ExpectGoldenImage("mipmap_at_1_" + std::to_string(divisor), frame, kCanvasWidth, kCanvasHeight);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MipmapGolden, ::testing::Values(2, 4, 8),
                         [](const auto& testParam) { return "OneIn" + std::to_string(testParam.param); });

TEST_F(TTextureFixture, TheMipmapOptionAndSuffixMakeLevels) {
    WritePicture(*this, "pic.png");
    Open(kCanvasWidth, kCanvasHeight);
    struct TCase {
        const char* name;
        unsigned options;
        int levels;
    } cases[] = {{"pic.png", 0, 1}, {"pic.png?mipmap", 0, 7}, {"pic.png", kTextureOptionMipmap, 7}};
    for (const TCase& c : cases) {
        std::shared_ptr<TTexture> texture = TTexture::Get(c.name, c.options);
        ASSERT_TRUE(texture) << c.name;
        os::display::TSurfaceDesc desc;
        texture->GetSurface()->GetSurfaceDesc(desc);
        EXPECT_EQ((desc.mFlags & os::display::kSdMipMapCount) ? desc.mMipMapCount : 1, c.levels)
            << c.name << " " << c.options;
    }
}

}  // namespace
