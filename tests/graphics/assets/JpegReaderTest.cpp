/*
 * Decodes JPEG data served from memory with LoadJpegImage and checks the pixels or, on failure,
 * the log. EncodeJpeg makes sound pictures, which the failure tests then cut short or patch, with
 * WithDeclaredSize writing a false size at the place FrameSizeOffset finds. A file that merely
 * ends early still yields a picture, while bad headers, refused sizes and CMYK data make the load
 * return false. The last test accepts either result for randomly damaged data.
 */
#include "graphics/JpegReader.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TempLog.h"
#include "AssetTestSupport.h"

using namespace assettest;

namespace {

class JpegReaderTest : public ::testing::Test {
protected:
    TempLog log;
    TMemoryFiles files;
};

void ExpectNear(const uint8_t* pixel, std::vector<int> bgra) {
    // JPEG is lossy, so a byte may differ by up to 3 from the encoded colour.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(pixel[i], bgra[i], 3) << "byte " << i;
}

TEST_F(JpegReaderTest, DeliversBlueGreenRedAndOpaqueAlpha) {
    // The sample is in red, green, blue order and the expected pixel in the reverse, with alpha
    // 255 added. A single grey value must fill all three colours.
    struct Case {
        const char* what;
        int components;
        std::vector<uint8_t> sample;
        std::vector<int> bgra;
        bool progressive;
    } cases[] = {
        {"rgb", 3, {200, 100, 30}, {30, 100, 200, 255}, false},
        {"grey", 1, {90}, {90, 90, 90, 255}, false},
        {"progressive rgb", 3, {20, 220, 120}, {120, 220, 20, 255}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.Add("pic.jpg", EncodeJpeg(24, 10, c.components, Flat(24, 10, c.sample), c.progressive));
        TSquareImage image;
        ASSERT_TRUE(LoadJpegImage("pic.jpg", image));
        EXPECT_EQ(image.Width(), 24);
        EXPECT_EQ(image.Height(), 10);
        // The pixels lie in a square with a power-of-two side: 24 x 10 needs 32, while Width and
        // Height keep the picture's own size.
        EXPECT_EQ(image.Side(), 32);
        ExpectNear(image.Pixels(), c.bgra);
        // The last pixel, row 9 and column 23 at four bytes each, shows that rows are found by the
        // square's layout.
        ExpectNear(image.Row(9) + 23 * 4, c.bgra);
    }
    EXPECT_EQ(log.Text(), "");  // a sound file leaves no trace in the log
}

TEST_F(JpegReaderTest, AFileNeedingMoreThanTheWorkingMemoryFailsCleanly) {
    // A progressive file keeps every coefficient of the picture: 4096 x 2048 grey needs 16 MB
    // and more, past what the decoder may use.
    files.Add("big.jpg", EncodeJpeg(4096, 2048, 1, std::vector<uint8_t>(4096 * 2048, 128), true, 10));
    TSquareImage image;
    // Flat grey compresses to a small file, but the decoder needs two bytes for each coefficient:
    // 4096 * 2048 * 2 = 16,777,216 bytes.
    EXPECT_FALSE(LoadJpegImage("big.jpg", image));
    EXPECT_TRUE(log.Has("LoadJpegImage: big.jpg: Backing store not supported")) << log.Text();
}

TEST_F(JpegReaderTest, AFileCutShortDecodesWhatIsThere) {
    std::vector<uint8_t> samples;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) samples.insert(samples.end(), {uint8_t(x * 4), uint8_t(y * 4), uint8_t(x ^ y)});
    std::string whole = EncodeJpeg(64, 64, 3, samples);
    files.Add("cut.jpg", whole.substr(0, whole.size() / 2));
    TSquareImage image;
    // The decoder treats an early end as a warning, so the load succeeds and the message is still
    // logged.
    ASSERT_TRUE(LoadJpegImage("cut.jpg", image));
    EXPECT_NEAR(image.Pixels()[2], 0, 8);  // red of the top-left pixel, decoded before the cut
    EXPECT_TRUE(log.Has("LoadJpegImage: cut.jpg: Premature end of JPEG file")) << log.Text();
}

// The offset of the frame header's height field (after the SOF0 marker and its length).
size_t FrameSizeOffset(const std::string& jpeg) {
    // The result skips two marker bytes, two length bytes and one precision byte. Only the
    // baseline marker FF C0 is sought, so this is for files encoded without the progressive
    // option.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (static_cast<uint8_t>(jpeg[i]) == 0xFF && static_cast<uint8_t>(jpeg[i + 1]) == 0xC0) return i + 5;
    ADD_FAILURE() << "no frame header";
    return 0;
}

std::string WithDeclaredSize(std::string jpeg, int width, int height) {
    size_t at = FrameSizeOffset(jpeg);
    // JPEG stores both sizes with the high byte first, height before width: 9000 becomes 23 28.
    // The scan data stays that of the original picture.
    jpeg[at] = static_cast<char>(height >> 8);
    jpeg[at + 1] = static_cast<char>(height);
    jpeg[at + 2] = static_cast<char>(width >> 8);
    jpeg[at + 3] = static_cast<char>(width);
    return jpeg;
}

TEST_F(JpegReaderTest, DamagedFilesFailWithALogLineAndNeverEndTheProcess) {
    std::string good = EncodeJpeg(16, 16, 3, Flat(16, 16, {1, 2, 3}));
    std::string badTables = good;
    badTables[FrameSizeOffset(good) + 5] = 7;  // seven components
    // The explicit length of 12 is needed because the bytes contain zeros, at which a plain
    // literal would end.
    const std::string scanBeforeFrame("\xFF\xD8\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 12);
    // Where only the file prefix is expected, the decoder's wording is left open; a refused size
    // must be logged with both numbers.
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"empty", "", "LoadJpegImage: pic.jpg: "},
        {"not a jpeg", "\x89PNG\r\n\x1a\n and more", "Not a JPEG file"},
        {"start marker only", good.substr(0, 2), "LoadJpegImage: pic.jpg: "},
        {"damaged frame header", badTables, "LoadJpegImage: pic.jpg: "},
        {"scan before any frame", scanBeforeFrame, "LoadJpegImage: pic.jpg: "},
        {"too wide", WithDeclaredSize(good, 9000, 16), "picture size 9000x16 refused"},
        {"far too large", WithDeclaredSize(good, 65000, 65000), "picture size 65000x65000 refused"},
        {"zero height", WithDeclaredSize(good, 16, 0), "LoadJpegImage: pic.jpg: "},
        {"cmyk", EncodeJpeg(8, 8, 4, Flat(8, 8, {1, 2, 3, 4})), "Unsupported color conversion request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.Add("pic.jpg", c.bytes);
        TSquareImage image;
        EXPECT_FALSE(LoadJpegImage("pic.jpg", image));
        EXPECT_TRUE(log.Has(c.logged)) << log.Text();
    }
    TSquareImage image;
    EXPECT_FALSE(LoadJpegImage("missing.jpg", image));
    EXPECT_TRUE(log.Has("missing.jpg: cannot open"));
}

TEST_F(JpegReaderTest, AGarbledFileNeverReadsOutsideItsBuffers) {
    std::string good = EncodeJpeg(40, 40, 3, Flat(40, 40, {9, 99, 199}), true);
    // A fixed seed gives the same damage on every run with the same C library, so a failing round
    // can be repeated.
    std::srand(7);
    for (int round = 0; round < 200; ++round) {
        // Starting again from the sound file keeps damage from piling up: at most 8 bytes differ
        // in a round.
        std::string bytes = good;
        for (int i = 0; i < 8; ++i)
            bytes[static_cast<size_t>(std::rand()) % bytes.size()] = static_cast<char>(std::rand());
        files.Add("pic.jpg", bytes);
        TSquareImage image;
        LoadJpegImage("pic.jpg", image);  // either result; the sanitizers watch the decode
    }
}

}  // namespace
