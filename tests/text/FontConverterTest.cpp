#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "GlyphSet.h"
#include "MvecConvert.h"
#include "OutlineFill.h"
#include "text/BuiltinFont.h"
#include "text/TMiniVecFont.h"
#include "text/mvec/MvecValidator.h"

namespace {

// Each system font is converted once for the whole suite.
const TMvecConversion& Converted(const std::string& path) {
    static std::map<std::string, TMvecConversion> done;
    auto found = done.find(path);
    if (found == done.end()) {
        TMvecConversion conversion;
        std::string error;
        EXPECT_TRUE(ConvertFontToMvec(path, MvecGlyphCodes(), &conversion, &error)) << error;
        found = done.emplace(path, std::move(conversion)).first;
    }
    return found->second;
}

class TFace {
public:
    explicit TFace(const std::string& path) {
        EXPECT_EQ(FT_Init_FreeType(&mLibrary), 0);
        EXPECT_EQ(FT_New_Face(mLibrary, path.c_str(), 0, &mFace), 0) << path;
    }
    ~TFace() {
        FT_Done_Face(mFace);
        FT_Done_FreeType(mLibrary);
    }
    FT_Face operator->() const { return mFace; }
    FT_Face Get() const { return mFace; }
    // Font units to the converted font's units.
    double ToUnits(double fontUnits) const { return fontUnits * kMvecUnitsPerEm / mFace->units_per_EM; }
    FT_BBox UnscaledBox(std::uint32_t code) const {
        EXPECT_EQ(FT_Load_Char(mFace, code, FT_LOAD_NO_SCALE), 0);
        FT_BBox box;
        FT_Outline_Get_BBox(&mFace->glyph->outline, &box);
        return box;
    }

private:
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
};

const std::string kDejaVu = TEST_DEFAULT_FONT;
const std::string kLiberation = TEST_ARIAL_FONT;

TEST(FontConverter, ConvertedFontsPassTheValidatorAndCarryTheWholeGlyphSet) {
    for (const std::string& path : {kDejaVu, kLiberation}) {
        const TMvecConversion& c = Converted(path);
        ASSERT_FALSE(c.image.empty()) << path;
        EXPECT_EQ(ValidateMvecFont(c.image.data(), c.image.size()), "") << path;
        TMiniVecFont font;
        ASSERT_TRUE(font.Load(c.image.data(), c.image.size())) << path;
        for (std::uint32_t code = 0x20; code <= 0x17F; ++code) {
            if (code < 0x7F || code >= 0xA0) {
                EXPECT_GE(font.FindGlyph(code), 0) << path << " U+" << std::hex << code;
            }
        }
        for (std::uint32_t code : MvecGlyphCodes()) {
            const bool missing = std::count(c.missing.begin(), c.missing.end(), code) != 0;
            EXPECT_EQ(font.FindGlyph(code) < 0, missing) << path << " U+" << std::hex << code;
        }
    }
}

// Scale and direction: the line metrics and boxes must be the source font's, in units of
// kMvecUnitsPerEm per em with y pointing down.
TEST(FontConverter, MetricsAndBoxesFollowTheSourceFont) {
    for (const std::string& path : {kDejaVu, kLiberation}) {
        TFace face(path);
        TMiniVecFont font;
        const TMvecConversion& c = Converted(path);
        ASSERT_TRUE(font.Load(c.image.data(), c.image.size()));
        const double tolerance = 1.0 / kMvecValuesPerUnit;

        EXPECT_NEAR(font.GetAscent(), face.ToUnits(face.UnscaledBox('W').yMax), tolerance) << path;
        double deepest = 0;
        for (std::uint32_t code = 0x21; code < 0x7F; ++code) {
            if (code != '_') {
                deepest = std::max(deepest, -face.ToUnits(face.UnscaledBox(code).yMin));
            }
        }
        EXPECT_NEAR(font.GetDescent(), deepest, tolerance) << path;

        for (std::uint32_t code : {0x57u, 0x67u, 0xE9u, 0x152u, 0x20ACu}) {
            const FT_BBox box = face.UnscaledBox(code);
            const int index = font.FindGlyph(code);
            EXPECT_NEAR(font.GetXMin(index), face.ToUnits(box.xMin), tolerance) << path << " " << code;
            EXPECT_NEAR(font.GetXMax(index), face.ToUnits(box.xMax), tolerance) << path << " " << code;
            EXPECT_NEAR(font.GetAdvance(index), face.ToUnits(face->glyph->metrics.horiAdvance), tolerance) << code;
        }
    }
}

struct TDifference {
    double relative = 0;  // summed absolute difference over FreeType's summed coverage
    double largest = 0;   // largest difference of one pixel
};

// FreeType flattens curves to within a fraction of a pixel itself, so curved glyphs differ by
// a few per cent at small sizes even when the outlines agree, straight ones by well under 1 %;
// and it adds up, rather than unites, the coverage of overlapping parts in a pixel that both
// edges cross, which makes single pixels at such joints differ by up to a sixth.
bool LooksAlike(const TDifference& d) { return d.relative < 0.05 && d.largest < 0.2; }

// Our glyph `ours` filled at `pixels` per em against FreeType's own unhinted rendering of the
// source font's glyph `theirs` at the same size, pixel for pixel around the same origin.
TDifference CompareWithFreeType(const std::string& path, std::uint32_t ours, std::uint32_t theirs, int pixels) {
    TFace face(path);
    EXPECT_EQ(FT_Set_Pixel_Sizes(face.Get(), 0, static_cast<FT_UInt>(pixels)), 0);
    EXPECT_EQ(FT_Load_Char(face.Get(), theirs, FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    EXPECT_EQ(bitmap.pixel_mode, FT_PIXEL_MODE_GRAY);
    constexpr int kMargin = 3;
    const int width = static_cast<int>(bitmap.width) + 2 * kMargin;
    const int height = static_cast<int>(bitmap.rows) + 2 * kMargin;

    TMiniVecFont font;
    const TMvecConversion& c = Converted(path);
    EXPECT_TRUE(font.Load(c.image.data(), c.image.size()));
    TCoverageBitmap mine(width, height);
    FillMvecOutline(font.GetGlyphOutline(font.FindGlyph(ours)),
                    static_cast<double>(pixels) / (kMvecUnitsPerEm * kMvecValuesPerUnit),
                    kMargin - face->glyph->bitmap_left, kMargin + face->glyph->bitmap_top, &mine);

    TDifference d;
    double total = 0, summed = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int bx = x - kMargin, by = y - kMargin;
            double reference = 0;
            if (bx >= 0 && by >= 0 && bx < static_cast<int>(bitmap.width) && by < static_cast<int>(bitmap.rows)) {
                reference = bitmap.buffer[by * bitmap.pitch + bx] / 255.0;
            }
            const double difference = std::abs(mine.At(x, y) - reference);
            total += reference;
            summed += difference;
            d.largest = std::max(d.largest, difference);
        }
    }
    d.relative = total > 0 ? summed / total : 1;
    return d;
}

TEST(FontConverter, GlyphsRenderLikeTheSourceFont) {
    struct {
        const std::string& font;
        std::uint32_t code;
        int pixels;
    } const cases[] = {
        {kDejaVu, 'W', 16},
        {kDejaVu, 'g', 16},
        {kDejaVu, 0xE9, 16},
        {kDejaVu, 'W', 48},
        {kDejaVu, 'g', 48},
        {kDejaVu, 0xE9, 48},
        {kLiberation, 'W', 20},
        {kLiberation, 'g', 20},
        {kLiberation, 0xE9, 20},
        {kLiberation, 0xE9, 64},
        // Parts that overlap: a ring touching its letter, cedillas and ogoneks drawn into theirs.
        {kLiberation, 0xC5, 64},
        {kDejaVu, 0xC7, 64},
        {kDejaVu, 0x15F, 64},
        {kDejaVu, 0x172, 64},
    };
    for (const auto& c : cases) {
        const TDifference d = CompareWithFreeType(c.font, c.code, c.code, c.pixels);
        EXPECT_TRUE(LooksAlike(d)) << c.font << " U+" << std::hex << c.code << std::dec << " at " << c.pixels << ": "
                                   << d.relative << ", " << d.largest;
    }
}

// The comparison above is sharp enough to see a missing accent or cedilla, or a neighbouring
// letter.
TEST(FontConverter, ComparisonTellsDifferentGlyphsApart) {
    EXPECT_FALSE(LooksAlike(CompareWithFreeType(kDejaVu, 0xE9, 'e', 16)));
    EXPECT_FALSE(LooksAlike(CompareWithFreeType(kDejaVu, 0xC7, 'C', 16)));
    EXPECT_FALSE(LooksAlike(CompareWithFreeType(kDejaVu, 'g', 'q', 16)));
    EXPECT_FALSE(LooksAlike(CompareWithFreeType(kLiberation, 'W', 'V', 20)));
}

TEST(FontConverter, ReportsMissingGlyphsAndRefusesWhatIsNoFont) {
    TMvecConversion c;
    std::string error;
    ASSERT_TRUE(ConvertFontToMvec(kDejaVu, {'A', 0xE000, 0x10FFFF}, &c, &error)) << error;
    EXPECT_EQ(c.missing, (std::vector<std::uint32_t>{0xE000, 0x10FFFF}));
    TMiniVecFont font;
    ASSERT_TRUE(font.Load(c.image.data(), c.image.size()));
    EXPECT_EQ(font.GetGlyphCount(), 1);

    for (const std::string& path :
         {std::string("/nonexistent/font.ttf"), std::string(TEST_DATA_DIR "/not-a-font.ttf")}) {
        error.clear();
        EXPECT_FALSE(ConvertFontToMvec(path, MvecGlyphCodes(), &c, &error)) << path;
        EXPECT_FALSE(error.empty()) << path;
        EXPECT_TRUE(c.image.empty()) << path;
    }
    EXPECT_FALSE(ConvertFontToMvec(kDejaVu, {'B', 'A'}, &c, &error));
    EXPECT_NE(error.find("out of order"), std::string::npos) << error;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the build made: the game's font file, the licences beside it, and the font compiled in.
TEST(FontConverter, BuildMadeTheFontsFromTheSystemFonts) {
    const std::filesystem::path fonts = std::filesystem::path(TEST_ASSETS_DIR) / "fonts";
    EXPECT_EQ(ReadFile(fonts / "arial"), Converted(kLiberation).image);
    for (const char* licence : {"LICENSE-LiberationSans.txt", "LICENSE-DejaVuSans.txt"}) {
        EXPECT_GT(ReadFile(fonts / licence).size(), 100u) << licence;
    }
    const auto builtin = GetBuiltinFontImage();
    EXPECT_EQ(std::vector<std::uint8_t>(builtin.begin(), builtin.end()), Converted(kDejaVu).image);
}

}  // namespace
