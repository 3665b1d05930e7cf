/*
 * Checks the decoding of PNG pictures into 32-bit pixels stored as blue, green, red, alpha. The
 * tests describe a picture in a TPngSpec, encode it into the in-memory file store and load it back
 * with LoadPngImage, into a square image or straight onto a surface with its own pitch. The pixels
 * are then compared with fixed values or with the ramp formula. Failures show in the return value
 * and in the log.
 */
#include "graphics/PngReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "support/TempLog.h"
#include "AssetTestSupport.h"

using namespace assettest;

namespace {

// Pixel (x, y) of the buffer as 0xAARRGGBB, read from its blue, green, red, alpha bytes.
uint32_t PixelAt(const TSquareImage& image, int x, int y) {
    const uint8_t* p = image.Pixels() + static_cast<size_t>(y) * image.Pitch() + static_cast<size_t>(x) * 4;
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

struct TPngCase {
    const char* what;
    TPngSpec spec;
    bool hasAlpha;
    std::vector<uint32_t> firstRow;  // the decoded pixels of row 0
};

png_color Rgb(uint8_t r, uint8_t g, uint8_t b) { return png_color{r, g, b}; }

std::vector<TPngCase> Cases() {
    std::vector<TPngCase> cases;
    {
        TPngSpec s = RgbRamp(3, 1);
        // The ramp sets red to x * 40, green to y * 40 and blue to x + y: pixel 2 has red 80 and
        // blue 2, which gives 0xFF500002.
        cases.push_back({"rgb", s, false, {0xFF000000, 0xFF280001, 0xFF500002}});
    }
    {
        TPngSpec s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        // Samples go in as red, green, blue, alpha. The second pixel keeps its colour 32 3C 46 at
        // alpha 0, so colours are not multiplied by alpha.
        s.rows = {{10, 20, 30, 40, 50, 60, 70, 0}};
        cases.push_back({"rgba", s, true, {0x280A141E, 0x00323C46}});
    }
    {
        TPngSpec s;
        s.width = 3;
        s.colorType = PNG_COLOR_TYPE_PALETTE;
        s.palette = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(1, 2, 3)};
        s.rows = {{2, 0, 1}};
        cases.push_back({"palette", s, false, {0xFF010203, 0xFFFF0000, 0xFF00FF00}});
        // The case pushed above holds its own copy of s, so this change touches only the next one.
        s.paletteAlpha = {0, 128};  // entries past the list stay opaque
        cases.push_back({"palette with transparency", s, true, {0xFF010203, 0x00FF0000, 0x8000FF00}});
    }
    {
        TPngSpec s;
        s.width = 8;
        s.colorType = PNG_COLOR_TYPE_PALETTE;
        s.bitDepth = 1;
        s.palette = {Rgb(0, 0, 0), Rgb(9, 8, 7)};
        s.rows = {{0xA0}};  // 1 0 1 0 0 0 0 0
        cases.push_back(
            {"1-bit palette",
             s,
             false,
             {0xFF090807, 0xFF000000, 0xFF090807, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}});
    }
    {
        TPngSpec s;
        s.width = 2;
        s.bitDepth = 16;
        // The samples are given low byte first: 34 12 is 0x1234 and decodes to 12. FF 00 is 0x00FF
        // and must give 00, where rounding to the nearest 8-bit value would give 01.
        s.rows = {{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xFF, 0x00, 0x00, 0xFF, 0x01, 0x80}};
        cases.push_back({"16-bit rgb keeps the high bytes", s, false, {0xFF12569A, 0xFF00FF80}});
    }
    {
        TPngSpec s;
        s.width = 1;
        s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        s.bitDepth = 16;
        s.rows = {{0x00, 0x11, 0x00, 0x22, 0x00, 0x33, 0x00, 0x44}};
        cases.push_back({"16-bit rgba", s, true, {0x44112233}});
    }
    {
        TPngSpec s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.rows = {{0x00, 0x7F}};
        cases.push_back({"grey", s, false, {0xFF000000, 0xFF7F7F7F}});
    }
    {
        TPngSpec s;
        s.width = 4;
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.bitDepth = 2;
        // Two bits a pixel, the leftmost in the high bits; levels 0 to 3 are stretched by 85
        // (0x55) to fill 0 to 255.
        s.rows = {{0x1B}};  // 0 1 2 3
        cases.push_back({"2-bit grey", s, false, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}});
    }
    {
        TPngSpec s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        s.rows = {{0x40, 0x80, 0xC0, 0xFF}};
        cases.push_back({"grey with alpha", s, true, {0x80404040, 0xFFC0C0C0}});
    }
    {
        // Static because the spec keeps only a pointer to the key, and the picture is encoded
        // after Cases has returned.
        static const png_color_16 key{0, 1, 2, 3, 0};
        TPngSpec s;
        s.width = 2;
        s.transparentColor = &key;
        s.rows = {{1, 2, 3, 4, 5, 6}};
        // The colour key becomes alpha 0, and the picture says it has transparency.
        cases.push_back({"rgb with a colour key", s, true, {0x00010203, 0xFF040506}});
    }
    {
        TPngSpec s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_GRAY;
        // A file gamma of 1 / 2.2 and a 2.2 screen cancel out, so the samples come through
        // unchanged.
        s.gamma = 1 / 2.2;
        s.rows = {{0x80, 0x20}};
        cases.push_back({"gamma of the screen changes nothing", s, false, {0xFF808080, 0xFF202020}});
    }
    return cases;
}

class PngReaderTest : public ::testing::Test {
protected:
    TempLog log;
    TMemoryFiles files;
};

TEST_F(PngReaderTest, DecodesEveryPixelFormatToBlueGreenRedAlpha) {
    for (const TPngCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        files.Add("pic.png", EncodePng(c.spec));
        TSquareImage image;
        // Starts as the wrong answer, so the test passes only if the loader sets it.
        bool hasAlpha = !c.hasAlpha;
        ASSERT_TRUE(LoadPngImage("pic.png", image, &hasAlpha));
        EXPECT_EQ(hasAlpha, c.hasAlpha);
        ASSERT_EQ(image.Width(), c.spec.width);
        for (size_t x = 0; x < c.firstRow.size(); ++x)
            EXPECT_EQ(PixelAt(image, static_cast<int>(x), 0), c.firstRow[x]) << x;
    }
}

TEST_F(PngReaderTest, PutsThePictureInTheCornerOfAZeroFilledSquare) {
    // The side is the smallest power of two that holds both dimensions: 3 by 5 gives 8, 9 by 16
    // gives 16, and 1 by 1 stays 1.
    struct Case {
        int width, height, side;
    } cases[] = {{3, 5, 8}, {7, 6, 8}, {8, 5, 8}, {5, 8, 8}, {1, 1, 1}, {9, 16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        files.Add("ramp.png", EncodePng(RgbRamp(c.width, c.height)));
        TSquareImage image;
        ASSERT_TRUE(LoadPngImage("ramp.png", image, nullptr));
        ASSERT_EQ(image.Side(), c.side);
        EXPECT_EQ(image.Pitch(), static_cast<size_t>(c.side) * 4);
        for (int y = 0; y < c.side; ++y) {
            for (int x = 0; x < c.side; ++x) {
                uint32_t inside = 0xFF000000u | ((x * 40u & 0xFF) << 16) | ((y * 40u & 0xFF) << 8) | unsigned(x + y);
                EXPECT_EQ(PixelAt(image, x, y), x < c.width && y < c.height ? inside : 0) << x << "," << y;
            }
        }
    }
}

TEST_F(PngReaderTest, InterlacedAndPlainFilesGiveTheSamePixels) {
    TPngSpec spec = RgbRamp(7, 6);
    files.Add("plain.png", EncodePng(spec));
    spec.interlaced = true;
    files.Add("interlaced.png", EncodePng(spec));
    TSquareImage plain, interlaced;
    ASSERT_TRUE(LoadPngImage("plain.png", plain, nullptr));
    ASSERT_TRUE(LoadPngImage("interlaced.png", interlaced, nullptr));
    // The whole 8 by 8 square is compared, its zero filling included.
    EXPECT_EQ(0, std::memcmp(plain.Pixels(), interlaced.Pixels(), plain.Pitch() * plain.Side()));
}

TEST_F(PngReaderTest, FileGammaIsCorrectedForTheScreen) {
    TPngSpec spec;
    spec.width = 1;
    spec.colorType = PNG_COLOR_TYPE_GRAY;
    spec.gamma = 1.0;  // linear samples: mid grey shows brighter on a 2.2 screen
    spec.rows = {{0x80}};
    files.Add("linear.png", EncodePng(spec));
    TSquareImage image;
    ASSERT_TRUE(LoadPngImage("linear.png", image, nullptr));
    // 128 / 255 raised to 1 / 2.2 is about 0.731, or 186 of 255; one step of slack allows for
    // rounding.
    EXPECT_NEAR(static_cast<int>(image.Pixels()[0]), 186, 1);
}

TEST_F(PngReaderTest, WritesRowsAtTheSurfacePitch) {
    files.Add("ramp.png", EncodePng(RgbRamp(3, 2)));
    std::vector<uint8_t> surface(100 * 4, 0xEE);
    // Eight rows 50 bytes apart fill the 400-byte buffer; twelve pixels use 48 bytes of a row and
    // leave 2 spare.
    TSurfaceTarget target(surface.data(), 50, 12, 8);
    ASSERT_TRUE(LoadPngImage("ramp.png", target, nullptr));
    EXPECT_EQ(surface[50 + 4 * 2 + 0], 3);   // (2, 1): blue x + y
    EXPECT_EQ(surface[50 + 4 * 2 + 2], 80);  // red x * 40
    EXPECT_EQ(surface[12], 0xEE);            // past the row's pixels nothing is written

    TSurfaceTarget tooSmall(surface.data(), 50, 2, 8);
    EXPECT_FALSE(LoadPngImage("ramp.png", tooSmall, nullptr));
    EXPECT_TRUE(log.Has("no room for a 3x2 picture"));
}

// A valid file with its IHDR size replaced (and the chunk's CRC made to match).
std::string WithDeclaredSize(std::string png, uint32_t width, uint32_t height) {
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    // The IHDR width and height sit at bytes 16 and 20, after the 8-byte signature, the chunk
    // length and the chunk type. Both are stored high byte first.
    put(16, width);
    put(20, height);
    // The checksum covers the 4-byte type and 13 data bytes, so it is worked out after both sizes
    // are in place. With a stale one the file could fail for its checksum and not for its size.
    put(29, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
    return png;
}

TEST_F(PngReaderTest, DamagedFilesFailWithALogLine) {
    std::string good = EncodePng(RgbRamp(16, 16));
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x55;
    // The cuts fall right after the 8-byte signature, inside the header at byte 20, and halfway
    // through the file. The damaged row and the last one expect just the log prefix, which leaves
    // open which check objects first.
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"not a png", "GIF89a" + good, "not a PNG file"},
        {"signature only", good.substr(0, 8), "Read Error"},
        {"cut in the header", good.substr(0, 20), "Read Error"},
        {"cut in the pixels", good.substr(0, good.size() / 2), "Read Error"},
        {"damaged pixel data", flipped, "LoadPngImage: pic.png: "},
        {"empty", "", "not a PNG file"},
        {"too wide", WithDeclaredSize(good, 9000, 1), "picture size 9000x1 refused"},
        {"too tall", WithDeclaredSize(good, 1, 100000), "picture size 1x100000 refused"},
        {"largest signed width", WithDeclaredSize(good, 0x7FFFFFFF, 0x7FFFFFFF), "LoadPngImage: pic.png: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.Add("pic.png", c.bytes);
        TSquareImage image;
        // True beforehand, so that the false below shows the loader clearing it on failure too.
        bool hasAlpha = true;
        EXPECT_FALSE(LoadPngImage("pic.png", image, &hasAlpha));
        EXPECT_FALSE(hasAlpha);
        EXPECT_TRUE(log.Has(c.logged)) << log.Text();
    }
    TSquareImage image;
    EXPECT_FALSE(LoadPngImage("missing.png", image, nullptr));
    EXPECT_TRUE(log.Has("missing.png: cannot open"));
}

TEST_F(PngReaderTest, AcceptsTheLargestAllowedSide) {
    TPngSpec spec;
    // The limit is inclusive. The side expected below equals it, so kMaxImageSide has to be a
    // power of two for this to hold.
    spec.width = kMaxImageSide;
    spec.colorType = PNG_COLOR_TYPE_GRAY;
    spec.rows = {std::vector<uint8_t>(kMaxImageSide, 0x33)};
    files.Add("wide.png", EncodePng(spec));
    TSquareImage image;
    ASSERT_TRUE(LoadPngImage("wide.png", image, nullptr));
    EXPECT_EQ(image.Side(), kMaxImageSide);
    EXPECT_EQ(PixelAt(image, kMaxImageSide - 1, 0), 0xFF333333u);
}

}  // namespace
