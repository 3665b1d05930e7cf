// Textures: names, option suffixes and cache keys; surface sizes; alpha and masks; locking
// on 32- and 16-bit displays; restoring after the device was lost.

#include "TextureTestSupport.h"

#include <algorithm>

#include "core/TAssetMap.h"
#include "graphics/TDxTextureData.h"
#include "graphics/TTextureData.h"

using namespace texturetest;
using namespace os::display;

namespace {

// Base for most of the tests here: it opens a 64 x 64 display on top of the fixture's texture
// loader and asset manager, so textures can be made at once. Tests that need another colour depth
// or a limited device start or open the display again themselves and replace this one.
class TextureTest : public TTextureFixture {
public:
    // The base goes first: it registers the texture loader and installs the asset manager before a
    // display is opened.
    void SetUp() override {
        TTextureFixture::SetUp();
        Open(64, 64);
    }
};

// A key is the name as requested, then the option parts, then ":tex". With alpha and mipmap
// together the alpha part comes first: "pic.png:a:m:tex". A "?slow" suffix stays inside the name
// part.
TEST_F(TextureTest, CacheKeysFollowNameAndOptions) {
    WriteRgbPng("pic.png", 4, 4);
    WriteRgbPng("mask.png", 4, 4);
    struct TCase {
        const char* key;
        // A stored call rather than a texture, because each request is made twice: once to create
        // the texture and once to see that it is shared.
        std::function<std::shared_ptr<TTexture>()> get;
    } cases[] = {
        {"pic.png:tex", [] { return TTexture::Get("pic.png", 0); }},
        {"pic.png:a:tex", [] { return TTexture::Get("pic.png", kTextureOptionAlpha); }},
        {"pic.png:m:tex", [] { return TTexture::Get("pic.png", kTextureOptionMipmap); }},
        {"pic.png:a:m:tex", [] { return TTexture::Get("pic.png", kTextureOptionAlpha | kTextureOptionMipmap); }},
        {"pic.png?slow:tex", [] { return TTexture::Get("pic.png?slow", 0); }},
        {"pic.png:s:tex", [] { return TTexture::GetSimple("pic.png"); }},
        {"pic.png:mask.png:tex", [] { return TTexture::GetMasked("pic.png", "mask.png", false); }},
        {"pic.png:mask.png:m:tex", [] { return TTexture::GetMasked("pic.png", "mask.png", true); }},
    };
    // Keeps the earlier textures alive. If they were freed, a later texture could get the same
    // address and the inequality check below would prove nothing.
    std::vector<std::shared_ptr<TTexture>> held;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.key);
        std::shared_ptr<TTexture> texture = c.get();
        ASSERT_TRUE(texture);
        EXPECT_EQ(mAssets.FindAsset(c.key), texture);
        EXPECT_EQ(c.get(), texture) << "a second request shares the first texture";
        // The same picture under different options must give separate textures, since their
        // surfaces differ.
        for (const auto& other : held) EXPECT_NE(other, texture);
        held.push_back(texture);
    }
}

// Textures made without a file have no name to be found by, so each gets a generated key. Two of
// the same size must still differ.
TEST_F(TextureTest, CreatedTexturesHaveOwnKeysThatGoWithThem) {
    std::shared_ptr<TTexture> a = TTexture::Create(10, 6, true);
    std::shared_ptr<TTexture> b = TTexture::Create(10, 6, false);
    ASSERT_TRUE(a && b);
    // Taken before the texture is let go, because the key is looked up again after that.
    const TString key = a->GeneratedKey();
    EXPECT_NE(key, b->GeneratedKey());
    // Greater than 0 means the marker is present and has something in front of it.
    EXPECT_GT(key.Find(TString(":tex:r")), 0);
    EXPECT_EQ(mAssets.FindAsset(key), a);
    EXPECT_EQ(a->GetWidth(), 10);
    EXPECT_EQ(a->GetHeight(), 6);
    EXPECT_TRUE(a->HasAlpha());
    EXPECT_FALSE(b->HasAlpha());
    // This was the test's only reference to the texture. After it and the release below, the
    // manager must not hand out the texture under its old key.
    a.reset();
    mAssets.ReleaseAll();
    EXPECT_FALSE(mAssets.FindAsset(key));
}

// The files differ in size, so the width tells which one was loaded: "both" is 2 wide as a PNG and
// 8 wide as a JPEG.
TEST_F(TextureTest, NamesWithoutExtensionTryPngThenJpeg) {
    WriteRgbPng("both.png", 2, 2);
    WriteGreyJpeg("both.jpg", 8, 8, 100);
    WriteGreyJpeg("onlyjpeg.jpg", 8, 4, 100);
    // Exists so that asking for "missing.png" would succeed if an explicit extension were ever
    // swapped for another.
    WriteGreyJpeg("missing.jpg", 8, 8, 100);

    std::shared_ptr<TTexture> both = TTexture::Get("both");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->GetWidth(), 2) << "the PNG wins";
    EXPECT_EQ(both->GetData()->mFileName, TString("both.png"));
    std::shared_ptr<TTexture> jpeg = TTexture::Get("onlyjpeg?alpha");
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->GetWidth(), 8);
    EXPECT_EQ(jpeg->GetData()->mFileName, TString("onlyjpeg.jpg?alpha")) << "the suffix follows the extension";
    EXPECT_FALSE(TTexture::Get("missing.png")) << "a named PNG does not fall back to a JPEG";
    EXPECT_FALSE(TTexture::Get("nothing"));
    WriteFile("text.txt", "not a picture");
    EXPECT_FALSE(TTexture::Get("text.txt"));
    // The eight signature bytes are right, so the failure has to come from reading what follows
    // them, unlike the text file above.
    WriteFile("broken.png", "\x89PNG\r\n\x1a\n garbage");
    EXPECT_FALSE(TTexture::Get("broken.png"));
}

TEST_F(TextureTest, AssetMapsOfferPictureNamesWithAndWithoutExtensionToTheLoader) {
    WriteRgbPng("pics/x.png", 2, 2);
    WriteGreyJpeg("pics/j.jpg", 8, 4, 100);
    WriteRgbPng("sfx/boom.ogg.png", 2, 2);  // must never be found for "sfx/boom.ogg"
    int offered = 0;
    // Stands in for a sound loader: it counts the names that reach it and returns nothing, so
    // those assets stay absent from the map.
    SetAssetLoader(TAssetLoaderSlot::kSound, [&](const TString&) -> std::shared_ptr<TAsset> {
        ++offered;
        return nullptr;
    });
    TAssetMap map;
    // Five names: three are pictures, one of them with a backslash that is looked up with a
    // forward slash below. The dot in "v1.2/none" belongs to the folder, so it must not be taken
    // for an extension.
    for (const char* name : {"pics/x", "pics/j?alpha", "pics\\x.png", "sfx/boom.ogg", "v1.2/none"}) map.AddAsset(name);
    // The loader captures a local counter by reference, so it is taken out before that counter
    // goes out of scope.
    SetAssetLoader(TAssetLoaderSlot::kSound, nullptr);
    EXPECT_EQ(AssetCast<TTexture>(map.GetAsset("pics/x"))->GetWidth(), 2);
    EXPECT_EQ(AssetCast<TTexture>(map.GetAsset("pics/j?alpha"))->GetWidth(), 8);
    EXPECT_TRUE(AssetCast<TTexture>(map.GetAsset("pics/x.png")));
    EXPECT_FALSE(map.GetAsset("sfx/boom.ogg"));
    EXPECT_FALSE(map.GetAsset("v1.2/none"));
    // The two are "sfx/boom.ogg" and "v1.2/none". A count of 3 or more would mean a picture name
    // had slipped past the texture loader.
    EXPECT_EQ(offered, 2) << "the sound loader gets what no picture answered";
}

// Render-target textures: drawable surfaces with a z-buffer of their own; an alpha target
// the device cannot draw into falls back to an ordinary alpha texture; a missing z-buffer is
// said, and the running out of video memory behind it reported.
struct TRenderTargetCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    // What is asked for and what the device allows; the next line holds what must come of it.
    bool alpha, alphaTargets, roomForZBuffer;
    bool drawable, zBuffer, hasAlpha;
    // Null when no message is checked.
    const char* log;
    bool draws = true;  // running out of video memory reconfigures the display instead
};

// Derives from the plain fixture, not from TextureTest, because each case opens the display with
// its own device limits.
class RenderTargetTest : public TTextureFixture, public ::testing::WithParamInterface<TRenderTargetCase> {};

// Sets up the device, makes the target, checks what kind of surface came out, and then draws into
// it where that is possible.
TEST_P(RenderTargetTest, TheRenderTargetBranchOfTextureCreation) {
    const TRenderTargetCase& c = GetParam();
    TDisplayFaults faults;
    faults.mAlphaRenderTargets = c.alphaTargets;
    // 8 MB, a small amount, so that one filler surface can use up nearly all of it.
    faults.mVideoMemoryBytes = 8u << 20;
    TRenderer& r = Open(64, 64, faults);
    // Declared outside the block so that it holds its video memory until the test ends; released
    // earlier, it would make room for the z-buffer.
    std::shared_ptr<TSurface> filler;
    if (!c.roomForZBuffer) {
        // What is left of the video memory takes the 64 x 64 target but not its z-buffer.
        uint32_t free = 0;
        Platform().GetDirectDraw()->GetAvailableVidMem({kCapsTexture, 0}, nullptr, &free);
        TSurfaceDesc desc;
        desc.mFlags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
        desc.mWidth = 1024;
        // A row is 1024 x 4 = 4096 bytes. Leaving out 16384 + 4096 bytes and rounding down keeps
        // 20480 to 24575 bytes free. The target takes 16384 of them, and the 4096 to 8191 left are
        // fewer than the 8192 that even a 16-bit 64 x 64 z-buffer needs.
        desc.mHeight = static_cast<int32_t>((free - 64 * 64 * 4 - 4096) / 4096);
        desc.mPixelFormat = FormatX8R8G8B8();
        desc.mCaps.mCaps = kCapsOffscreenPlain;
        ASSERT_EQ(Platform().GetDirectDraw()->CreateSurface(desc, filler), kDisplayOk);
    }
    std::shared_ptr<TTexture> target = TTexture::CreateRenderTarget(64, 64, c.alpha);
    ASSERT_TRUE(target);
    // Set in the fallback case too, so the flag records what was asked for. Whether the surface
    // can be drawn into is read from its capabilities below.
    EXPECT_TRUE(target->GetData()->mTextureFlags & kTextureRenderTarget);
    EXPECT_EQ(target->HasAlpha(), c.alpha);
    TSurfaceDesc desc;
    target->GetSurface()->GetSurfaceDesc(desc);
    EXPECT_EQ((desc.mCaps.mCaps & kCaps3DDevice) != 0, c.drawable);
    EXPECT_EQ((desc.mPixelFormat.mFlags & kPfAlphaPixels) != 0, c.hasAlpha);
    std::shared_ptr<TSurface> zBuffer;
    // The status of the query is the answer: it succeeds only when a z-buffer is attached.
    EXPECT_EQ(target->GetSurface()->GetAttachedSurface({kCapsZBuffer, 0}, zBuffer) == kDisplayOk, c.zBuffer);
    if (c.log) {
        EXPECT_TRUE(mLog.Has(c.log)) << mLog.Text();
    }
    if (!c.drawable || !c.draws) return;
    // The 2D pass is nested inside the render-to-texture pass and closed in reverse order. The
    // pixels are read once both have ended.
    ASSERT_TRUE(r.BeginRenderToTexture(target, 0));
    ASSERT_TRUE(r.Begin2d());
    const float green[4] = {0, 1, 0, 1};
    r.FillRect(TRect(8, 8, 16, 16), green);
    r.End2d();
    r.EndRenderToTexture();
    // Alpha is masked off because this runs for targets with and without an alpha channel. Pixel
    // (8, 8), at index 520, is the first one inside the rectangle; pixel (0, 0) must have stayed
    // black.
    const std::vector<uint32_t> pixels = LockedPixels(*target);
    EXPECT_EQ(pixels[8 * 64 + 8] & 0x00FFFFFFu, 0x0000FF00u);
    EXPECT_EQ(pixels[0] & 0x00FFFFFFu, 0u);
}

// Each row gives the three inputs, then drawable, z-buffer and alpha as expected. Without room for
// a z-buffer the target still counts as drawable, but the last value, false, stops the test before
// it draws.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderTargetTest,
    ::testing::Values(TRenderTargetCase{"Opaque", false, true, true, true, true, false, nullptr},
                      TRenderTargetCase{"Alpha", true, true, true, true, true, true, nullptr},
                      TRenderTargetCase{"AlphaTheDeviceCannotDrawInto", true, false, true, false, false, true, nullptr},
                      TRenderTargetCase{"NoRoomForTheZBuffer", false, true, false, true, false, false,
                                        "FAILED to create z-buffer for render surface!", false}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

TEST_F(TextureTest, TheTexelTestDrawsIntoARenderTargetTexture) {
    // The display layer makes its test target as a render-target texture once textures exist.
    std::shared_ptr<TDeviceTexture> target = Platform().CreateRenderTargetTexture(32, 16, false);
    // The display layer hands back its own interface type. The cast succeeds only if the object
    // behind it is a real texture of this module.
    auto texture = std::dynamic_pointer_cast<TTexture>(target);
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->GetData()->mTextureFlags & kTextureRenderTarget);
    EXPECT_EQ(texture->GetWidth(), 32);
}

// Blits: a picture copied into another texture or the back buffer, by the fast copy where it
// fits and the general one where it does not, stretched by the host's scale when embedded,
// and not at all from a lost surface (which marks the display broken) or during a frame.
class BlitTest : public TextureTest {
public:
    // Writes the picture and requests it by name, so it can be called again after the display has
    // been opened anew.
    std::shared_ptr<TTexture> Green() {
        WriteRgbaPng("green.png", 4, 4, {0, 255, 0, 255});
        return TTexture::Get("green.png");
    }
    std::vector<uint32_t> Back() { return Read(*Platform().GetBackBuffer()); }
    // Compares whole words, alpha included, so a pixel with the right colour but another alpha is
    // not counted.
    static int CountGreen(const std::vector<uint32_t>& pixels) {
        return static_cast<int>(std::count(pixels.begin(), pixels.end(), 0xFF00FF00u));
    }
};

TEST_F(BlitTest, CopiesLandWhereTheyShould) {
    // The green count shows how much was drawn and the points show where. Two visible columns of
    // four rows give 8; a scale of 2 turns 4 x 4 into 8 x 8 = 64 and moves the corner from (3, 1)
    // to (6, 2).
    struct TCase {
        const char* name;
        bool intoTexture;
        TRect source;  // empty: the whole picture
        int x, y;
        float embeddedScale;  // 0: not embedded
        int green;
        // Points in destination pixels, after any stretching.
        std::vector<std::pair<int, int>> inside, outside;
    } cases[] = {
        // The source is clamped to (0, 2)-(4, 4): two rows.
        {"IntoATextureClampedToThePicture", true, TRect(-3, 2, 100, 100), 1, 5, 0, 8, {{1, 5}, {4, 6}}, {{1, 7}}},
        // The fast copy refuses; the general one draws the two columns that fit.
        {"PartlyOffTheBackBuffer", false, TRect(), 62, 0, 0, 8, {{63, 3}, {62, 0}}, {{61, 0}}},
        {"StretchedByTheHostsScale", false, TRect(), 3, 1, 2.0f, 64, {{6, 2}, {13, 9}}, {{14, 10}, {5, 2}}},
    };
    std::shared_ptr<TTexture> green = Green();
    ASSERT_TRUE(green);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(64, 64);
        // Set for each case from its scale, so an embedded case leaves nothing behind for the next
        // one.
        mHost->embedded = c.embeddedScale > 0;
        mHost->embeddedScale = c.embeddedScale;
        // Requested again because the display was just opened anew.
        green = Green();
        std::shared_ptr<TTexture> target = c.intoTexture ? TTexture::Create(8, 8, true) : nullptr;
        // A default rectangle has right equal to 0, which the table uses to mean no source
        // rectangle, so null is passed on.
        const bool whole = c.source.right == 0;
        green->Blit(c.x, c.y, whole ? nullptr : &c.source, target);
        const std::vector<uint32_t> pixels = target ? LockedPixels(*target) : Back();
        // Both pixel lists are packed row after row, so the index needs the width of whichever
        // destination was read.
        const int width = target ? 8 : 64;
        EXPECT_EQ(CountGreen(pixels), c.green);
        for (const auto& [x, y] : c.inside) EXPECT_EQ(pixels[y * width + x], 0xFF00FF00u) << x << "," << y;
        for (const auto& [x, y] : c.outside) EXPECT_NE(pixels[y * width + x], 0xFF00FF00u) << x << "," << y;
    }
}

TEST_F(BlitTest, NothingDuringAFrameOrFromALostSurface) {
    std::shared_ptr<TTexture> green = Green();
    ASSERT_TRUE(green);
    TRenderer& r = *TRenderer::GetInstance();
    ASSERT_TRUE(r.BeginDraw(false));
    // The whole picture to the corner of the back buffer, which would leave 16 green pixels if
    // blits were let through here.
    green->Blit(0, 0, nullptr, nullptr);
    r.EndDraw(false);
    EXPECT_EQ(CountGreen(Back()), 0);
    mHost->system->LoseAllSurfaces();
    green->Blit(0, 0, nullptr, nullptr);
    // With the surface lost there are no pixels to compare, so the broken mark is the evidence.
    EXPECT_TRUE(Platform().IsBroken());
}

TEST_F(TextureTest, SurfacesArePowersOfTwoWithinTheFastLimit) {
    // Each side goes up to a power of two and the margin is half the spare room, rounded down: 300
    // becomes 512 with (512 - 300) / 2 = 106, and 1025 becomes 2048 with 1023 / 2 = 511. Sides
    // above 1024 load only with "?slow".
    struct TCase {
        const char* name;
        int width, height;
        bool loads;
        int surfaceWidth, surfaceHeight, marginX, marginY;
        // GetSurfaceSize rounds odd sizes up to even: a 1-pixel side reads 2.
        int sizeWidth, sizeHeight;
    } cases[] = {
        {"a300x20.png", 300, 20, true, 512, 32, 106, 6, 512, 32},
        {"a1x1.png", 1, 1, true, 1, 1, 0, 0, 2, 2},
        {"a1024x3.png", 1024, 3, true, 1024, 4, 0, 0, 1024, 4},
        {"a1025x1.png", 1025, 1, false, 0, 0, 0, 0, 0, 0},
        {"a1025x1.png?slow", 1025, 1, true, 2048, 1, 511, 0, 2048, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = c.name;
        // The suffix is part of the request, not of the file's name. Without a "?" the search
        // gives npos and the whole name is kept.
        file = file.substr(0, file.find('?'));
        WriteRgbPng(file, c.width, c.height);
        std::shared_ptr<TTexture> texture = TTexture::Get(c.name);
        ASSERT_EQ(static_cast<bool>(texture), c.loads);
        // Without a texture there is nothing to measure; the zeros in that row are fillers.
        if (!c.loads) continue;
        EXPECT_EQ(texture->GetWidth(), c.width);
        EXPECT_EQ(texture->GetHeight(), c.height);
        EXPECT_EQ(texture->GetSurfaceSize(), std::make_pair(c.sizeWidth, c.sizeHeight));
        EXPECT_EQ(texture->GetData()->mMarginX, c.marginX);
        EXPECT_EQ(texture->GetData()->mMarginY, c.marginY);
        EXPECT_EQ(texture->GetData()->mSurfaceWidth, c.surfaceWidth);
        EXPECT_EQ(texture->GetData()->mSurfaceHeight, c.surfaceHeight);
    }
}

TEST_F(TextureTest, SquareOnlyDevicesGetSquareSurfacesExceptSimpleOnes) {
    TDisplayFaults faults;
    faults.mSquareTexturesOnly = true;
    Open(64, 64, faults);
    WriteRgbPng("wide.png", 300, 20);
    std::shared_ptr<TTexture> texture = TTexture::Get("wide.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetSurfaceSize(), std::make_pair(512, 512));
    EXPECT_EQ(texture->GetData()->mSurfaceHeight, 512);

    // Works on the texture data directly, which allows a surface of a chosen size without a
    // picture file.
    auto data = std::make_unique<TDxTextureData>();
    ASSERT_TRUE(data->CreateSurface(256, 64));
    EXPECT_EQ(data->mSurfaceWidth, 256);
    EXPECT_EQ(data->mSurfaceHeight, 256);
    // The picture is centred in the enlarged surface: (256 - 64) / 2 = 96. The data's own height
    // stays 64.
    EXPECT_EQ(data->GetOffsetY(), 96);
    EXPECT_EQ(data->mHeight, 64);
    auto simple = std::make_unique<TDxTextureData>();
    // Has to be set before the surface is made, since that is when the size is chosen.
    simple->mTextureFlags = kTextureSimple;
    ASSERT_TRUE(simple->CreateSurface(256, 64));
    EXPECT_EQ(simple->mSurfaceHeight, 64);
}

// The same file is loaded with and without an override: an option or suffix can add alpha to a
// picture that has none, and kTextureOptionNoAlpha drops what the image brings.
TEST_F(TextureTest, AlphaComesFromOptionsOrTheImage) {
    WriteRgbPng("rgb.png", 4, 4);
    WriteRgbaPng("rgba.png", 4, 4, {10, 20, 30, 40});
    WriteGreyJpeg("grey.jpg", 4, 4, 50);
    struct TCase {
        const char* name;
        unsigned options;
        bool alpha;
    } cases[] = {
        {"rgb.png", 0, false},  {"rgb.png?alpha", 0, true},
        {"rgba.png", 0, true},  {"rgba.png", kTextureOptionNoAlpha, false},
        {"grey.jpg", 0, false}, {"grey.jpg", kTextureOptionAlpha, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.options));
        std::shared_ptr<TTexture> texture = TTexture::Get(c.name, c.options);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->HasAlpha(), c.alpha);
        // An empty result from a failed lock makes at() throw instead of reading out of bounds.
        const uint32_t pixel = LockedPixels(*texture).at(0);
        // Only the RGBA file has an alpha of its own, 40. Alpha added to the other pictures starts
        // out opaque, and a texture without alpha reads as 255.
        EXPECT_EQ(pixel >> 24, c.alpha && std::string(c.name) == "rgba.png" ? 40u : 255u);
    }
}

// A mask that does not match in side is ignored and the picture still loads; a mask that is absent
// or unreadable fails the whole request.
TEST_F(TextureTest, MaskRedBecomesAlphaOnlyForTheSameSide) {
    WriteRgbPng("pic.png", 4, 3);
    WriteRgbaPng("same.png", 4, 2, {0x60, 0, 0, 255});  // side 4 like the picture
    WriteRgbaPng("other.png", 8, 8, {0x60, 0, 0, 255});
    WriteGreyJpeg("jmask.jpg", 3, 3, 0x30);

    std::shared_ptr<TTexture> same = TTexture::GetMasked("pic.png", "same.png", false);
    ASSERT_TRUE(same);
    std::vector<uint32_t> pixels = LockedPixels(*same);
    EXPECT_EQ(pixels[0], 0x60000007u) << "the mask's rows cover the top of the picture";
    // Index 9 is pixel (1, 2), in the third row, while the mask has only two. Its colour, red 1,
    // green 2 and blue 7, is kept under the zero alpha.
    EXPECT_EQ(pixels[4 * 2 + 1], 0x00010207u) << "the mask's filler gives the rest alpha 0";

    std::shared_ptr<TTexture> other = TTexture::GetMasked("pic.png", "other.png", false);
    ASSERT_TRUE(other);
    // The 8 x 8 mask is left out, so the pixel stays opaque.
    EXPECT_EQ(LockedPixels(*other)[0], 0xFF000007u);

    std::shared_ptr<TTexture> byName = TTexture::GetMasked("pic.png", "jmask", false);
    ASSERT_TRUE(byName) << "a mask without extension is found as .jpg";
    EXPECT_EQ(byName->GetData()->mMaskName, TString("jmask.jpg"));
    // The 3 x 3 mask applies to a 4 x 3 picture, so the two need not have exactly the same
    // dimensions.
    EXPECT_EQ(LockedPixels(*byName)[0] >> 24, 0x30u);

    EXPECT_FALSE(TTexture::GetMasked("pic.png", "gone.png", false));
    WriteFile("bad.png", "nonsense");
    EXPECT_FALSE(TTexture::GetMasked("pic.png", "bad.png", false));
}

// The picture is decoded straight into the surface: the stored words must be what an upload
// stores (no alpha byte on a format without alpha), the rest of the surface clear.
TEST_F(TextureTest, DecodedPicturesFillTheSurfaceAsAnUploadWould) {
    WriteRgbPng("rgb.png", 3, 5);
    WriteRgbaPng("rgba.png", 3, 5, {1, 2, 3, 4});
    // Interlaced rows arrive in several passes instead of once from top to bottom. The pixels
    // equal those of rgb.png, so both share one expected value.
    assettest::TPngSpec interlaced;
    interlaced.width = 3;
    interlaced.height = 5;
    interlaced.interlaced = true;
    for (int y = 0; y < 5; ++y) interlaced.rows.push_back({0, uint8_t(y), 7, 1, uint8_t(y), 7, 2, uint8_t(y), 7});
    WriteFile("interlaced.png", assettest::EncodePng(interlaced));
    WriteGreyJpeg("grey.jpg", 3, 5, 0x50);
    struct TCase {
        const char* name;
        // The top byte as stored in the surface: 4 for the RGBA picture, 0 where the format has no
        // alpha.
        uint32_t alphaBits;
    } cases[] = {{"rgb.png", 0}, {"interlaced.png", 0}, {"rgba.png", 0x04000000u}, {"grey.jpg", 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TTexture> texture = TTexture::Get(c.name);
        ASSERT_TRUE(texture);
        // Goes to the surface itself because the texture's own Lock reports 255 for missing alpha,
        // which would hide the stored byte.
        auto* data = dynamic_cast<TDxTextureData*>(texture->GetData());
        ASSERT_TRUE(data && data->GetSurface());
        TSurfaceDesc desc;
        ASSERT_EQ(data->GetSurface()->Lock(nullptr, desc, kLockWait), kDisplayOk);
        // Larger than the 3 x 5 picture both ways, so there are texels to its right and below it
        // that must be clear.
        ASSERT_EQ(desc.mWidth, 8);
        ASSERT_EQ(desc.mHeight, 8);
        for (int y = 0; y < desc.mHeight; ++y) {
            // The pitch counts bytes and may exceed the visible row, so the step is made on a byte
            // pointer before the cast.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(desc.mSurface) + y * desc.mPitch);
            for (int x = 0; x < desc.mWidth; ++x) {
                const bool inside = x < 3 && y < 5;
                const std::string name = c.name;
                const uint32_t rgb = name == "rgba.png"   ? 0x010203u
                                     : name == "grey.jpg" ? 0x505050u
                                                          : (uint32_t(x) << 16) | (uint32_t(y) << 8) | 7u;
                // In rgb.png texel (2, 4) must be 0x00020407, and texel (3, 4), just outside, must
                // be 0.
                EXPECT_EQ(row[x], inside ? c.alphaBits | rgb : 0u) << x << "," << y;
            }
        }
        data->GetSurface()->Unlock(nullptr);
    }
    // A row long enough for the wide stores, starting off their alignment.
    WriteGreyJpeg("wide.jpg", 37, 2, 0x50);
    std::shared_ptr<TTexture> wide = TTexture::Get("wide.jpg");
    ASSERT_TRUE(wide);
    TSurfaceDesc desc;
    ASSERT_EQ(wide->GetSurface()->Lock(nullptr, desc, kLockWait), kDisplayOk);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 37; ++x)
            EXPECT_EQ(reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(desc.mSurface) + y * desc.mPitch)[x],
                      0x505050u)
                << x << "," << y;
    wide->GetSurface()->Unlock(nullptr);
}

// Sixteen-bit surfaces cannot take the decoder's rows: the picture goes through an upload into
// a surface made uncleared for it, which must come out clear around the picture.
TEST_F(TextureTest, UploadedPicturesLeaveTheRestOfTheSurfaceClear) {
    TDisplayFaults faults;
    faults.mSquareTexturesOnly = true;
    // Starts again at 16 bits per pixel in place of the display from SetUp.
    Start(faults, 1280, 1024, 16);
    mHost->backend->SetWindowSize(64, 64);
    Platform().SetDisplay(64, 64, false, false, true, false);
    assettest::TPngSpec spec;
    spec.width = 3;
    spec.height = 5;
    // White sets every bit of the stored word, so no rounding of channels enters the comparison.
    for (int y = 0; y < 5; ++y) spec.rows.push_back(assettest::Flat(3, 1, {0xFF, 0xFF, 0xFF}));
    WriteFile("white.png", assettest::EncodePng(spec));
    std::shared_ptr<TTexture> texture = TTexture::Get("white.png");
    ASSERT_TRUE(texture);
    auto* data = dynamic_cast<TDxTextureData*>(texture->GetData());
    ASSERT_TRUE(data && data->GetSurface());
    TSurfaceDesc desc;
    ASSERT_EQ(data->GetSurface()->Lock(nullptr, desc, kLockWait), kDisplayOk);
    // The loop below reads 16-bit words, which only makes sense if the surface really has that
    // depth.
    ASSERT_EQ(desc.mPixelFormat.mBitCount, 16u);
    for (int y = 0; y < desc.mHeight; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(desc.mSurface) + y * desc.mPitch);
        for (int x = 0; x < desc.mWidth; ++x) EXPECT_EQ(row[x], x < 3 && y < 5 ? 0xFFFFu : 0u) << x << "," << y;
    }
    data->GetSurface()->Unlock(nullptr);
}

// A file that breaks off in its pixels fails the load after the surface was made for it: no
// surface, sizes or alpha flag of the broken picture remain, on either path (32-bit surfaces
// take the decoder's rows, 16-bit ones an upload).
TEST_F(TextureTest, APictureBrokenOffLeavesNoSurface) {
    WriteRgbPng("whole.png", 64, 64);
    assettest::TPngSpec spec;
    spec.width = spec.height = 64;
    spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < 64; ++y) spec.rows.push_back(assettest::Flat(64, 1, {uint8_t(y * 3), 2, 3, 4}));
    const std::string rgba = assettest::EncodePng(spec);
    // Half the file still holds the header with size and colour type, so loading gets as far as
    // making the surface before the data runs out.
    WriteFile("cut.png", rgba.substr(0, rgba.size() / 2));
    for (int depth : {32, 16}) {
        SCOPED_TRACE(depth);
        Start({}, 1280, 1024, depth);
        mHost->backend->SetWindowSize(64, 64);
        Platform().SetDisplay(64, 64, false, false, true, false);
        // Loaded without a TTexture around it, because the state left after the failure is what
        // gets checked.
        auto data = std::make_unique<TDxTextureData>();
        data->mTextureFlags = kTextureAlphaFromImage;
        EXPECT_FALSE(data->LoadFromFile("cut.png", nullptr));
        EXPECT_FALSE(data->GetSurface());
        // The picture has alpha, so a load that got through would have changed the flags; after
        // the failure they must be exactly as set above.
        EXPECT_EQ(data->mTextureFlags, kTextureAlphaFromImage);
        EXPECT_EQ(data->mWidth, 0);
        EXPECT_EQ(data->mSurfaceWidth, 0);
        EXPECT_EQ(data->mMarginX, 0);
        // Any leftover from the broken picture would show here, where the same object is used
        // again.
        EXPECT_TRUE(data->LoadFromFile("whole.png", nullptr)) << "the same data loads a whole file afterwards";
        EXPECT_EQ(data->mWidth, 64);
        EXPECT_FALSE(TTexture::Get("cut.png"));
    }
}

TEST_F(TextureTest, LockAndUnlockRoundTripOnSixteenBitSurfaces) {
    Start({}, 1280, 1024, 16);
    mHost->backend->SetWindowSize(64, 64);
    Platform().SetDisplay(64, 64, false, false, true, false);
    auto data = std::make_unique<TDxTextureData>();
    // Asking for alpha is what selects the format with four bits per channel checked below.
    data->mTextureFlags = kTextureSimple | kTextureAlpha;
    ASSERT_TRUE(data->CreateSurface(2, 2));
    TPixelFormat format;
    data->GetSurface()->GetPixelFormat(format);
    ASSERT_EQ(format, FormatA4R4G4B4());
    // Bytes go blue, green, red, alpha. The first texel FF 80 00 80 keeps the upper half of each:
    // alpha 8, red 0, green 8, blue F, stored as 0x808F.
    const uint8_t source[16] = {0xFF, 0x80, 0x00, 0x80, 0x10, 0x20, 0x30, 0xF0, 0, 0, 0, 0, 1, 2, 3, 4};
    ASSERT_TRUE(data->Upload(source, 2, 2));
    TSurfaceDesc desc;
    ASSERT_EQ(data->GetSurface()->Lock(nullptr, desc, kLockWait), kDisplayOk);
    EXPECT_EQ(*static_cast<uint16_t*>(desc.mSurface), 0x808F);
    data->GetSurface()->Unlock(nullptr);

    uint8_t* pixels = nullptr;
    unsigned row = 0;
    ASSERT_TRUE(data->Lock(&pixels, &row));
    // The row length is in pixels, not bytes, so a word is found at y * row + x.
    EXPECT_EQ(row, 2u);
    auto* words = reinterpret_cast<uint32_t*>(pixels);
    EXPECT_EQ(words[0], 0x800080F0u) << "4-bit channels read back shifted up";
    EXPECT_EQ(words[1], 0xF0302010u);
    // Texel (1, 1), changed through the 32-bit view. Unlock converts it back: 40 FF 80 10 becomes
    // 4, F, 8, 1, stored as 0x4F81.
    words[3] = 0x40FF8010u;
    data->Unlock();
    ASSERT_EQ(data->GetSurface()->Lock(nullptr, desc, kLockWait), kDisplayOk);
    // One pitch further on is the second row, so index 1 there is the texel changed above.
    const auto* stored = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(desc.mSurface) + desc.mPitch);
    EXPECT_EQ(stored[1], 0x4F81);
    data->GetSurface()->Unlock(nullptr);

    auto opaque = std::make_unique<TDxTextureData>();
    opaque->mTextureFlags = kTextureSimple;
    ASSERT_TRUE(opaque->CreateSurface(1, 1));
    // This source texel has alpha 0xF0, so reading 0xFF afterwards shows that its alpha was not
    // kept.
    ASSERT_TRUE(opaque->Upload(source + 4, 1, 1));
    ASSERT_TRUE(opaque->Lock(&pixels, &row));
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(pixels) >> 24, 0xFFu) << "no alpha flag reads opaque";
    opaque->Unlock();
}

TEST_F(TextureTest, ThirtyTwoBitTexturesLockInPlace) {
    WriteRgbaPng("rgba.png", 4, 4, {1, 2, 3, 4});
    std::shared_ptr<TTexture> texture = TTexture::Get("rgba.png");
    ASSERT_TRUE(texture);
    uint8_t* pixels = nullptr;
    unsigned row = 0;
    ASSERT_TRUE(texture->Lock(&pixels, &row));
    EXPECT_EQ(reinterpret_cast<uint32_t*>(pixels)[0], 0x04010203u);
    // Written through the pointer from Lock; the second lock below must find it, which shows the
    // change stayed in the texture.
    reinterpret_cast<uint32_t*>(pixels)[1] = 0x11223344u;
    texture->Unlock();
    EXPECT_EQ(LockedPixels(*texture)[1], 0x11223344u);
}

// The texture objects stay alive throughout and only their surfaces go. File textures get their
// pixels back from disk, while a created one keeps just its size.
TEST_F(TextureTest, RestoreReloadsFilesAndRemakesBlankTextures) {
    WriteRgbaPng("pic.png", 4, 4, {9, 8, 7, 200});
    WriteRgbPng("mask.png", 4, 4);
    std::shared_ptr<TTexture> loaded = TTexture::Get("pic.png?alpha");
    std::shared_ptr<TTexture> masked = TTexture::GetMasked("pic.png", "mask.png", false);
    std::shared_ptr<TTexture> blank = TTexture::Create(24, 12, false);
    ASSERT_TRUE(loaded && masked && blank);
    // Taken while the surface still exists, to compare with after the restore.
    const std::vector<uint32_t> before = LockedPixels(*masked);

    // Surfaces are released first, then the device loses the rest, and only then is everything
    // restored.
    mAssets.ReleaseAll();
    EXPECT_FALSE(loaded->GetSurface());
    mHost->system->LoseAllSurfaces();
    mAssets.RestoreAll();
    ASSERT_TRUE(loaded->GetSurface());
    EXPECT_TRUE(loaded->HasAlpha());
    // Alpha 200 is 0xC8, followed by red 9, green 8 and blue 7.
    EXPECT_EQ(LockedPixels(*loaded)[0], 0xC8090807u);
    EXPECT_EQ(LockedPixels(*masked), before);
    ASSERT_TRUE(blank->GetSurface());
    EXPECT_EQ(blank->GetWidth(), 24);
    EXPECT_EQ(LockedPixels(*blank)[0], 0xFF000000u) << "blank again";

    // With the mask gone the masked texture cannot be rebuilt. Restore shows this through the log
    // and the display's broken mark, not through a result the caller could check.
    RemoveFile("mask.png");
    masked->Release();
    masked->Restore();
    EXPECT_TRUE(mLog.Has("TDxTextureData::Restore: Failed to restore from file pic.png and mask.png."));
    EXPECT_TRUE(Platform().IsBroken());
}

// The picture file exists, so the missing renderer is the only reason for the load to fail. Both
// ways of making a texture must return null here.
TEST_F(TextureTest, NoDisplayMeansNoTexture) {
    TRenderer::Destroy();
    WriteRgbPng("pic.png", 4, 4);
    EXPECT_FALSE(TTexture::Get("pic.png"));
    EXPECT_FALSE(TTexture::Create(4, 4, false));
}

}  // namespace
