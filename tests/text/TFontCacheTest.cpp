/*
 * Checks how the font cache turns a name into a font: a name asked for before gives the font
 * already held, a new one is read through the file layer, and a missing file leads to
 * fonts/default.mvec and then to the built-in font. The fixture registers byte vectors under file
 * names, so a test can take a file away between two lookups. Glyph counts tell which source a font
 * came from.
 */
#include "text/TFontCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MvecImageBuilder.h"
#include "core/FileMap.h"
#include "text/BuiltinFont.h"

namespace {

// Fonts reached through the file layer's memory names, so each test decides which files exist.
class TFontCacheTest : public ::testing::Test {
protected:
    void SetUp() override { FileMapClear(); }
    void TearDown() override { FileMapClear(); }

    // The vectors passed in are fixture members or locals declared before the cache, so the bytes
    // outlive the lookups.
    void Provide(const char* name, const std::vector<std::uint8_t>& bytes) {
        RegisterMemoryFile(TString(name), bytes.data(), bytes.size());
    }
    void Withdraw(const char* name) { RegisterMemoryFile(TString(name), nullptr, 0); }

    static int BuiltinGlyphCount() {
        TMiniVecFont font;
        const auto image = GetBuiltinFontImage();
        font.Load(image.data(), image.size());
        return font.GetGlyphCount();
    }

    const std::vector<std::uint8_t> mTwoGlyphs =
        BuildMvecImage({BoxGlyph('A', 0, 10, -20, 0, 12), BoxGlyph('W', 0, 14, -20, 0, 15)});
    const std::vector<std::uint8_t> mOneGlyph = BuildMvecImage({BoxGlyph('W', 0, 14, -20, 0, 15)});
};

TEST_F(TFontCacheTest, AFontIsLoadedOnceAndHandedOutAgain) {
    Provide("fonts/mine.mvec", mTwoGlyphs);
    TFontCache cache;
    TMiniVecFont* font = cache.GetFont(TString("fonts/mine.mvec"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetGlyphCount(), 2);
    // Gone from the file layer, the name still gives the font already loaded.
    Withdraw("fonts/mine.mvec");
    EXPECT_EQ(cache.GetFont(TString("fonts/mine.mvec")), font);
}

TEST_F(TFontCacheTest, MissingFontsFallBackToTheDefaultFileThenToTheBuiltInFont) {
    Provide("fonts/default.mvec", mOneGlyph);
    TFontCache cache;
    TMiniVecFont* missing = cache.GetFont(TString("fonts/nothere.mvec"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetGlyphCount(), 1);
    // The fallback is remembered under the name asked for.
    Withdraw("fonts/default.mvec");
    EXPECT_EQ(cache.GetFont(TString("fonts/nothere.mvec")), missing);

    TMiniVecFont* none = cache.GetFont(TString("fonts/neither.mvec"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetGlyphCount(), BuiltinGlyphCount());
    EXPECT_GT(none->FindGlyph('W'), -1);
}

TEST_F(TFontCacheTest, TheBuiltInNameNeverReachesTheFileLayer) {
    // Both files hold one glyph, so a cache that asked the file layer for either would show a
    // count of 1 below.
    Provide("__default", mOneGlyph);
    Provide("fonts/default.mvec", mOneGlyph);
    TFontCache cache;
    TMiniVecFont* font = cache.GetFont(TString(TFontCache::kBuiltinName));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetGlyphCount(), BuiltinGlyphCount());
    // Each name gets its own copy of the built-in bytes.
    EXPECT_NE(cache.GetFont(TString("fonts/neither.mvec")), font);
}

TEST_F(TFontCacheTest, AFileThatIsNoFontGivesAFontWithoutGlyphs) {
    // This one has the right magic but only four bytes after it; the second sample stops inside
    // the magic.
    const std::vector<std::uint8_t> junk = {'M', 'V', 'C', '4', 0xFF, 0xFF, 1, 2};
    Provide("fonts/junk.mvec", junk);
    const std::vector<std::uint8_t> cut = {'M', 'V'};
    Provide("fonts/cut.mvec", cut);
    TFontCache cache;
    for (const char* name : {"fonts/junk.mvec", "fonts/cut.mvec"}) {
        TMiniVecFont* font = cache.GetFont(TString(name));
        ASSERT_NE(font, nullptr) << name;
        // A file that exists but fails to load keeps its own empty font; falling back to the
        // built-in font would show that font's glyphs.
        EXPECT_EQ(font->GetGlyphCount(), 0) << name;
        EXPECT_EQ(font->FindGlyph('W'), -1) << name;
    }
}

}  // namespace
