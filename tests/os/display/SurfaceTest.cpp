/*
 * Drives surfaces through locking, filling, copying and creation, and compares the resulting
 * pixels with values worked out by hand. The usual path is MakeSurface, raw values written between
 * Lock and Unlock or by Fill, a copy, then Read, which hands back 32-bit colours in rows without
 * padding. So a pixel sits at y * width + x in what Read returns, but at y * mPitch + x * bytes in
 * locked memory. A locked surface refuses blits and further locks until it is unlocked.
 */
#include "DisplayTestSupport.h"

#include <cstring>

namespace displaytest {
namespace {

using TSurfaceFixture = TDisplayFixture;

// One pixel followed through a format. For R5G6B5, 0x80FF8040 loses its alpha and low bits: red
// becomes 31, green 0x80 becomes 32 and blue 0x40 becomes 8, stored as 0xFC08. Reading fills the
// low bits of each channel with its high ones, so green 32 comes back as 0x82 and blue 8 as 0x42.
struct TFormatCase {
    const char* name;
    TPixelFormat format;
    uint32_t argb;    // written through the codec
    uint32_t stored;  // what the surface holds
    uint32_t back;    // what reading gives
};

TEST_F(TSurfaceFixture, PixelFormatsRoundTripThroughLockAndUnlock) {
    // A format without alpha bits reads back opaque, whatever alpha was written. With the single
    // alpha bit of A1R5G5B5, 0x80 is stored as 1 and comes back as 0xFF.
    const TFormatCase cases[] = {
        {"A8R8G8B8", FormatA8R8G8B8(), 0x80FF4020, 0x80FF4020, 0x80FF4020},
        {"X8R8G8B8", FormatX8R8G8B8(), 0x80FF4020, 0x00FF4020, 0xFFFF4020},
        {"R5G6B5", FormatR5G6B5(), 0x80FF8040, 0xFC08, 0xFFFF8242},
        {"A4R4G4B4", FormatA4R4G4B4(), 0x800080FF, 0x808F, 0x880088FF},
        {"X1R5G5B5", FormatX1R5G5B5(), 0x00FF0010, 0x7C02, 0xFFFF0010},
        {"A1R5G5B5", FormatA1R5G5B5(), 0x80FF0010, 0xFC02, 0xFFFF0010},
    };
    for (const TFormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t width = 5, height = 3;
        auto s = MakeSurface(width, height, c.format, kCapsOffscreenPlain);
        TSurfaceDesc d;
        ASSERT_EQ(s->Lock(nullptr, d, kLockWait), kDisplayOk);
        // Rows are further apart than their pixels, so code that assumes a tight pitch shows.
        const int32_t bytes = int32_t(c.format.mBitCount / 8);
        EXPECT_GT(d.mPitch, width * bytes);
        EXPECT_EQ(d.mPixelFormat, c.format);
        const TFormatCodec codec = TFormatCodec::For(d.mPixelFormat);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                codec.Store(static_cast<uint8_t*>(d.mSurface) + y * d.mPitch + x * bytes,
                            codec.Encode(x == 2 && y == 1 ? c.argb : 0));
        ASSERT_EQ(codec.Load(static_cast<uint8_t*>(d.mSurface) + d.mPitch + 2 * bytes), c.stored);
        ASSERT_EQ(s->Unlock(nullptr), kDisplayOk);
        const auto out = Read(*s);
        EXPECT_EQ(out[1 * width + 2], c.back);
        // Copied into a 32-bit surface the pixel lands at the same place.
        auto wide = MakeSurface(width, height, FormatA8R8G8B8(), kCapsOffscreenPlain);
        ASSERT_EQ(wide->Blt(nullptr, s.get(), nullptr, kBltWait, nullptr), kDisplayOk);
        EXPECT_EQ(Read(*wide), out);
    }
}

TEST_F(TSurfaceFixture, LockOfARectangleStartsAtItsCorner) {
    auto s = MakeSurface(8, 8, FormatA8R8G8B8(), kCapsOffscreenPlain);
    TSurfaceDesc d;
    TDisplayRect r{3, 2, 5, 4};
    // The lock's pointer addresses the rectangle's own corner, column 3 of row 2, so the write
    // needs no offset and turns up at index 2 * 8 + 3 = 19.
    ASSERT_EQ(s->Lock(&r, d, 0), kDisplayOk);
    *static_cast<uint32_t*>(d.mSurface) = 0x12345678;
    EXPECT_EQ(s->Lock(nullptr, d, 0), kDisplayErrSurfaceBusy);
    ASSERT_EQ(s->Unlock(nullptr), kDisplayOk);
    EXPECT_EQ(s->Unlock(nullptr), kDisplayErrNotLocked);
    EXPECT_EQ(Read(*s)[2 * 8 + 3], 0x12345678u);
    // The right edge 9 is past the width of 8. Lock rejects such a rectangle instead of clipping
    // it as a fill does.
    TDisplayRect outside{6, 6, 9, 7};
    EXPECT_EQ(s->Lock(&outside, d, 0), kDisplayErrInvalidRect);
}

TEST_F(TSurfaceFixture, ColourFillIsClippedToTheSurface) {
    struct TCase {
        TDisplayRect rect;
        TResult result;
        int filled;
    };
    // Counts are what clipping leaves: {-2, -2, 2, 1} keeps columns 0 and 1 of row 0, so 2 pixels.
    // A rectangle wholly off the surface succeeds and fills nothing, while an empty or reversed
    // one is an error.
    const TCase cases[] = {
        {{1, 1, 3, 4}, kDisplayOk, 6},
        {{-2, -2, 2, 1}, kDisplayOk, 2},
        {{6, 6, 20, 20}, kDisplayOk, 4},
        {{10, 10, 12, 12}, kDisplayOk, 0},
        {{3, 3, 3, 5}, kDisplayErrInvalidRect, 0},
        {{5, 1, 2, 3}, kDisplayErrInvalidRect, 0},
    };
    for (const TCase& c : cases) {
        auto s = MakeSurface(8, 8, FormatR5G6B5(), kCapsOffscreenPlain);
        TBltFx fx;
        // The fill colour is a raw value in the surface's own format: 0xF800 is full red in R5G6B5
        // and reads back as 0xFFFF0000.
        fx.mFillColor = 0xF800;
        EXPECT_EQ(s->Blt(&c.rect, nullptr, nullptr, kBltColorFill, &fx), c.result);
        int filled = 0;
        for (uint32_t p : Read(*s)) filled += p == 0xFFFF0000u;
        EXPECT_EQ(filled, c.filled) << c.rect.left << "," << c.rect.top;
    }
}

TEST_F(TSurfaceFixture, StretchBlitTakesThePixelUnderEachCentre) {
    auto source = MakeSurface(2, 2, FormatA8R8G8B8(), kCapsOffscreenPlain);
    TSurfaceDesc d;
    ASSERT_EQ(source->Lock(nullptr, d, 0), kDisplayOk);
    const uint32_t colours[4] = {0xFF110000, 0xFF002200, 0xFF000033, 0xFF444444};
    for (int i = 0; i < 4; ++i)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.mSurface) + (i / 2) * d.mPitch)[i % 2] = colours[i];
    source->Unlock(nullptr);
    auto dest = MakeSurface(6, 4, FormatX8R8G8B8(), kCapsOffscreenPlain);
    // The target is 4 by 4, so each source pixel covers a 2 by 2 block. Column 3 is the third of
    // the rectangle; its centre 2.5 scales by 2 / 4 to 1.25, which falls in source column 1.
    TDisplayRect to{1, 0, 5, 4};
    ASSERT_EQ(dest->Blt(&to, source.get(), nullptr, kBltWait, nullptr), kDisplayOk);
    const auto out = Read(*dest);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const uint32_t want = (x == 0 || x == 5) ? 0xFF000000u : colours[(y / 2) * 2 + (x - 1) / 2];
            ASSERT_EQ(out[y * 6 + x], want) << x << "," << y;
        }
    // Shrinking, and a destination partly off the surface.
    TDisplayRect small{-1, 3, 1, 5};
    ASSERT_EQ(dest->Blt(&small, source.get(), nullptr, 0, nullptr), kDisplayOk);
    // Only the upper right pixel of the rectangle is on the surface, so it must show source column
    // 1 of row 0. Clipping may not restart the source at its own corner.
    EXPECT_EQ(Read(*dest)[3 * 6 + 0], colours[1]);
    TDisplayRect badSource{0, 0, 3, 2};
    EXPECT_EQ(dest->Blt(nullptr, source.get(), &badSource, 0, nullptr), kDisplayErrInvalidRect);
}

TEST_F(TSurfaceFixture, SourceColourKeySkipsKeyedPixels) {
    auto source = MakeSurface(4, 1, FormatR5G6B5(), kCapsOffscreenPlain);
    TSurfaceDesc d;
    ASSERT_EQ(source->Lock(nullptr, d, 0), kDisplayOk);
    const uint16_t row[4] = {0xFFFF, 0x001F, 0xFFFF, 0x07E0};
    std::memcpy(d.mSurface, row, sizeof row);
    source->Unlock(nullptr);
    TColorKey key{0xFFFF, 0xFFFF};
    ASSERT_EQ(source->SetColorKey(kColorKeySource, &key), kDisplayOk);
    auto dest = MakeSurface(4, 1, FormatR5G6B5(), kCapsOffscreenPlain);
    Fill(*dest, 0xF800);
    struct TCase {
        bool fast;
        uint32_t flags;
        std::vector<uint32_t> want;
    };
    // Keyed pixels keep the red already there in both copy calls. The last case shows that a key
    // set on the source does nothing until a flag asks for it.
    const TCase cases[] = {
        {false, kBltKeySource, {0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF00FF00}},
        {true, kBltFastSourceColorKey, {0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF00FF00}},
        {false, 0, {0xFFFFFFFF, 0xFF0000FF, 0xFFFFFFFF, 0xFF00FF00}},
    };
    for (const TCase& c : cases) {
        Fill(*dest, 0xF800);
        ASSERT_EQ(c.fast ? dest->BltFast(0, 0, source.get(), nullptr, c.flags)
                         : dest->Blt(nullptr, source.get(), nullptr, c.flags, nullptr),
                  kDisplayOk);
        EXPECT_EQ(Read(*dest), c.want) << c.fast << " " << c.flags;
    }
}

TEST_F(TSurfaceFixture, OverlappingCopyWithinOneSurface) {
    auto s = MakeSurface(6, 1, FormatA8R8G8B8(), kCapsOffscreenPlain);
    TSurfaceDesc d;
    ASSERT_EQ(s->Lock(nullptr, d, 0), kDisplayOk);
    for (uint32_t i = 0; i < 6; ++i) static_cast<uint32_t*>(d.mSurface)[i] = 0xFF000000u | i;
    s->Unlock(nullptr);
    TDisplayRect from{0, 0, 4, 1};
    // Source columns 0 to 3 go to 2 to 5, so columns 2 and 3 are both read and written. Copying
    // left to right in place would overwrite them first and end in 0, 1 instead of 2, 3.
    ASSERT_EQ(s->BltFast(2, 0, s.get(), &from, 0), kDisplayOk);
    EXPECT_EQ(Read(*s),
              (std::vector<uint32_t>{0xFF000000, 0xFF000001, 0xFF000000, 0xFF000001, 0xFF000002, 0xFF000003}));
}

TEST_F(TSurfaceFixture, TheFastCopyRefusesWhatDoesNotFitWhereBltClips) {
    auto dest = MakeSurface(4, 4, FormatA8R8G8B8(), kCapsOffscreenPlain);
    auto source = MakeSurface(2, 2, FormatA8R8G8B8(), kCapsOffscreenPlain);
    Fill(*source, 0xFF00FF00u);
    Fill(*dest, 0xFF000000u);
    for (const TDisplayRect& at : {TDisplayRect{3, 0, 5, 2}, TDisplayRect{-1, 0, 1, 2}, TDisplayRect{0, 3, 2, 5}})
        EXPECT_EQ(dest->BltFast(at.left, at.top, source.get(), nullptr, 0), kDisplayErrInvalidRect) << at.left;
    EXPECT_EQ(Read(*dest), std::vector<uint32_t>(16, 0xFF000000u));
    EXPECT_EQ(dest->BltFast(2, 2, source.get(), nullptr, 0), kDisplayOk);
    // Blt accepts the same place as the first refused one and draws the half that fits, column 3.
    const TDisplayRect off{3, 0, 5, 2};
    EXPECT_EQ(dest->Blt(&off, source.get(), nullptr, 0, nullptr), kDisplayOk);
    const std::vector<uint32_t> pixels = Read(*dest);
    EXPECT_EQ(pixels[3], 0xFF00FF00u);
    EXPECT_EQ(pixels[2 * 4 + 2], 0xFF00FF00u);
    EXPECT_EQ(pixels[2], 0xFF000000u);
}

TEST_F(TSurfaceFixture, BlitsIntoOrOutOfALockedSurfaceAreRefused) {
    auto a = MakeSurface(4, 4, FormatA8R8G8B8(), kCapsOffscreenPlain);
    auto b = MakeSurface(4, 4, FormatA8R8G8B8(), kCapsOffscreenPlain);
    TSurfaceDesc d;
    ASSERT_EQ(a->Lock(nullptr, d, 0), kDisplayOk);
    EXPECT_EQ(b->Blt(nullptr, a.get(), nullptr, 0, nullptr), kDisplayErrSurfaceBusy);
    EXPECT_EQ(a->BltFast(0, 0, b.get(), nullptr, 0), kDisplayErrSurfaceBusy);
    a->Unlock(nullptr);
    // With the lock gone, these errors come from the arguments: a copy without a source, then a
    // fill without its colour.
    EXPECT_EQ(b->Blt(nullptr, nullptr, nullptr, 0, nullptr), kDisplayErrInvalidParams);
    EXPECT_EQ(b->Blt(nullptr, nullptr, nullptr, kBltColorFill, nullptr), kDisplayErrInvalidParams);
}

TEST_F(TSurfaceFixture, SurfaceCreationChecksItsDescription) {
    TSurfaceDesc desc;
    desc.mFlags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
    desc.mCaps.mCaps = kCapsTexture;
    struct TCase {
        int32_t width, height;
        TPixelFormat format;
        TResult result;
    };
    // The alpha mask reaches down to bit 23, which red already uses.
    TPixelFormat overlapping = FormatA8R8G8B8();
    overlapping.mAlphaMask = 0xFF800000u;
    // This red mask covers bits 11 to 16, one more than a 16-bit pixel has.
    TPixelFormat wide = FormatR5G6B5();
    wide.mRedMask = 0x1F800;
    const TCase cases[] = {
        {0, 4, FormatA8R8G8B8(), kDisplayErrInvalidParams},
        {4, -1, FormatA8R8G8B8(), kDisplayErrInvalidParams},
        {1 << 20, 4, FormatA8R8G8B8(), kDisplayErrInvalidParams},
        {4, 4, overlapping, kDisplayErrInvalidPixelFormat},
        {4, 4, wide, kDisplayErrInvalidPixelFormat},
        {4, 4, FormatA4R4G4B4(), kDisplayOk},
    };
    for (const TCase& c : cases) {
        desc.mWidth = c.width;
        desc.mHeight = c.height;
        desc.mPixelFormat = c.format;
        std::shared_ptr<TSurface> s;
        EXPECT_EQ(mDirectDraw->CreateSurface(desc, s), c.result) << c.width << "x" << c.height;
        EXPECT_EQ(s != nullptr, c.result == kDisplayOk);
    }
}

TEST_F(TSurfaceFixture, TextureHelperRoundsUpAndConvertsTheUpload) {
    // The helper changes these in place to the size it made, each side raised to a power of two.
    int32_t width = 300, height = 20;
    TPixelFormat format = FormatA4R4G4B4();
    std::shared_ptr<TSurface> texture;
    ASSERT_EQ(CreateTexture(*mDirectDraw, *mDevice, width, height, format, texture), kDisplayOk);
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(format, FormatA4R4G4B4());
    const std::vector<uint32_t> pixels = {0x800080FF, 0xFFFFFFFF};
    // The 8 is the byte distance between source rows, two 32-bit pixels. The 4 used further down
    // is shorter than the two-pixel row and is refused.
    ASSERT_EQ(LoadTextureFromMemory(*texture, pixels.data(), 8, {0, 0, 2, 1}), kDisplayOk);
    TSurfaceDesc d;
    ASSERT_EQ(texture->Lock(nullptr, d, 0), kDisplayOk);
    EXPECT_EQ(static_cast<uint16_t*>(d.mSurface)[0], 0x808F);
    EXPECT_EQ(static_cast<uint16_t*>(d.mSurface)[1], 0xFFFF);
    texture->Unlock(nullptr);
    EXPECT_EQ(LoadTextureFromMemory(*texture, pixels.data(), 4, {0, 0, 2, 1}), kDisplayErrInvalidParams);
}

TEST_F(TSurfaceFixture, TextureHelperMakesSquareTexturesWhenTheDeviceNeedsThem) {
    TDisplayFaults faults;
    faults.mSquareTexturesOnly = true;
    Open(32, 32, FormatA8R8G8B8(), faults);
    int32_t width = 256, height = 64;
    TPixelFormat format = FormatX8R8G8B8();
    std::shared_ptr<TSurface> texture;
    ASSERT_EQ(CreateTexture(*mDirectDraw, *mDevice, width, height, format, texture), kDisplayOk);
    // Rounding alone would keep 256 by 64, as both are powers of two already; the shorter side has
    // to grow to match the longer.
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 256);
}

}  // namespace
}  // namespace displaytest
