// Animated textures: loading through the cache, frame sizes and the current frame, and the
// frames drawn through the renderer (registration point, mirroring, source rectangles)
// compared with golden images.

#include "TextureTestSupport.h"

#include "graphics/TAnimatedTexture.h"
#include "graphics/TTextureData.h"
#include "support/CaseNames.h"

using namespace texturetest;

namespace {

constexpr int32_t kSize = 48;

// A 64 x 32 sheet of two 32 x 32 frames. Frame 1 (at x 32) has a white top row, a blue left
// and a yellow right half, with a red 4 x 4 block in its top-left corner, so every mirror
// shows.
std::vector<uint8_t> SheetPixel(int x, int y) {
    if (x < 32) return {0, 255, 0, 255};
    const int fx = x - 32;
    if (y == 0) return {255, 255, 255, 255};
    if (fx < 4 && y < 4) return {255, 0, 0, 255};
    return fx < 16 ? std::vector<uint8_t>{0, 0, 255, 255} : std::vector<uint8_t>{255, 255, 0, 255};
}

const char* const kAnimation = R"(<sequence name="walk">
  <img name="sheet.png"/>
  <framelist>
    <frame x="0" y="0" w="32" h="32" regx="16" regy="16"/>
    <frame x="32" y="0" w="32" h="32" regx="8" regy="32"/>
    <frame x="0" y="0" w="0" h="10"/>
  </framelist>
</sequence>)";

class AnimatedTextureTest : public TTextureFixture {
public:
    void SetUp() override {
        TTextureFixture::SetUp();
        assettest::TPngSpec spec;
        spec.width = 64;
        spec.height = 32;
        spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        for (int y = 0; y < 32; ++y) {
            std::vector<uint8_t> row;
            for (int x = 0; x < 64; ++x) {
                const std::vector<uint8_t> p = SheetPixel(x, y);
                row.insert(row.end(), p.begin(), p.end());
            }
            spec.rows.push_back(row);
        }
        WriteFile("anim/sheet.png", assettest::EncodePng(spec));
        WriteFile("anim/walk.xml", kAnimation);
    }

    // Draws on a grey frame and returns it.
    std::vector<uint32_t> DrawFrame(const std::function<void()>& draw) {
        TRenderer& r = Open(kSize, kSize);
        Platform().DetectTexelOffset();
        EXPECT_TRUE(r.BeginDraw(true));
        EXPECT_TRUE(r.Begin2d());
        const float grey[4] = {0.3f, 0.3f, 0.3f, 1};
        r.FillRect(TRect(0, 0, kSize, kSize), grey);
        r.SetFilterMode(0);
        draw();
        r.End2d();
        r.EndDraw(true);
        std::vector<uint32_t> frame;
        int32_t w = 0, h = 0;
        EXPECT_TRUE(mHost->backend->GetLastFrame(frame, w, h));
        EXPECT_EQ(w, kSize);
        return frame;
    }
};

TEST_F(AnimatedTextureTest, LoadsThroughTheCacheByNameWithoutExtension) {
    Open(kSize, kSize);
    std::shared_ptr<TAnimatedTexture> walk = TAnimatedTexture::Get("anim/walk", "", "");
    ASSERT_TRUE(walk);
    EXPECT_EQ(TAnimatedTexture::Get("anim/walk", "", ""), walk);
    EXPECT_EQ(AssetCast<TAnimatedTexture>(mAssets.FindAsset("anim/walk::")), walk);
    EXPECT_TRUE(walk->IsKindOf(TTexture::ClassId()));
    EXPECT_TRUE(walk->HasAlpha());
    EXPECT_EQ(walk->GetData()->mFileName, TString("anim/sheet.png")) << "the sheet is found in the file's folder";
    EXPECT_EQ(walk->GetFrameCount(), 3);
    EXPECT_EQ(walk->GetScript(), TString("function DoAnim()\n    delay(60);\n    frames{1,2,3};\nend\n"));

    EXPECT_FALSE(TAnimatedTexture::Get("anim/none", "", ""));
    EXPECT_FALSE(TAnimatedTexture::Get("anim/walk", "missing.png", "")) << "a sheet that is not there fails";
}

TEST_F(AnimatedTextureTest, SizesFollowTheCurrentFrame) {
    Open(kSize, kSize);
    std::shared_ptr<TAnimatedTexture> walk = TAnimatedTexture::Get("anim/walk.xml", "", "");
    ASSERT_TRUE(walk);
    struct TCase {
        int set, current, width, height;
    } cases[] = {{1, 1, 32, 32}, {3, 1, 32, 32}, {-2, 1, 32, 32}, {2, 2, 0, 10}, {-1, -1, 0, 0}, {0, 0, 32, 32}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.set);
        walk->SetCurrentFrame(c.set);
        EXPECT_EQ(walk->GetCurrentFrame(), c.current);
        EXPECT_EQ(walk->GetWidth(), c.width);
        EXPECT_EQ(walk->GetHeight(), c.height);
    }
}

struct TFrameScene {
    const char* name;
    int frame;
    int flags;
    TDrawSourceRect source;
    TVec2 at = TVec2(20, 40);
};
void PrintTo(const TFrameScene& c, std::ostream* out) { *out << c.name; }

class AnimatedFrameGolden : public AnimatedTextureTest, public ::testing::WithParamInterface<TFrameScene> {};

// Frame 1 sits with its registration point (8, 32) on (20, 40): it covers (12, 8) to (44, 40);
// mirrored left-right the pivot becomes (24, 32) and it covers (-4, 8) to (28, 40); mirrored
// both ways at (20, 8) the pivot is (24, 0), covering (-4, 8) to (28, 40) upside down.
TEST_P(AnimatedFrameGolden, MatchesItsGoldenImage) {
    const TFrameScene& scene = GetParam();
    std::vector<uint32_t> frame = DrawFrame([&scene] {
        std::shared_ptr<TAnimatedTexture> walk = TAnimatedTexture::Get("anim/walk", "", "");
        ASSERT_TRUE(walk);
        walk->SetCurrentFrame(scene.frame);
        TDrawSpec spec(scene.at, 1.0f, 1.0f, scene.flags);
        spec.mSourceRect = scene.source;
        walk->Draw(spec);
    });
    ExpectGoldenImage(scene.name, frame, kSize, kSize);
}

const TFrameScene kFrameScenes[] = {
    {"frame_at_registration_point", 1, 0, {}},
    {"frame_mirrored_left_right", 1, kDrawMirrorX, {}},
    {"frame_mirrored_both_ways", 1, kDrawMirrorX | kDrawMirrorY, {}, TVec2(20, 8)},
    {"frame_source_rect_inside_frame", 1, kDrawSourceRect, {0, 0, 16, 16}},
};

INSTANTIATE_TEST_SUITE_P(Frames, AnimatedFrameGolden, ::testing::ValuesIn(kFrameScenes), TCaseName());

class AnimatedFrameDrawsNothing : public AnimatedFrameGolden {};

// Frame 2 is zero pixels wide; the source rectangle lies beside frame 1. Neither may touch a
// single pixel of the target.
TEST_P(AnimatedFrameDrawsNothing, LeavesTheTargetUntouched) {
    const TFrameScene& scene = GetParam();
    std::vector<uint32_t> before, after;
    DrawFrame([&] {
        std::shared_ptr<TAnimatedTexture> walk = TAnimatedTexture::Get("anim/walk", "", "");
        ASSERT_TRUE(walk);
        walk->SetCurrentFrame(scene.frame);
        TDrawSpec spec(scene.at, 1.0f, 1.0f, scene.flags);
        spec.mSourceRect = scene.source;
        before = ReadBack();
        walk->Draw(spec);
        after = ReadBack();
    });
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(after, before);
}

const TFrameScene kEmptyScenes[] = {
    {"frame_zero_wide", 2, 0, {}},
    {"frame_source_rect_outside_frame", 1, kDrawSourceRect, {40, 0, 50, 10}},
};

INSTANTIATE_TEST_SUITE_P(Frames, AnimatedFrameDrawsNothing, ::testing::ValuesIn(kEmptyScenes), TCaseName());

}  // namespace
