// Laying out and drawing a 2,000-character paragraph of marked-up text into memory, with the
// glyph run cache cold (a new rasteriser each time) and warm, beside FreeType rendering the
// same characters at the same size into the same kind of picture.

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/MiniVecMemoryTarget.h"
#include "text/TFontCache.h"
#include "text/TQmMiniVecDraw.h"
#include "text/TTextLayout.h"
#include "text/TextEnvironment.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSize = 16;

class TBenchEnvironment : public TTextEnvironment {
public:
    TBenchEnvironment() : mLines(kWidth, kHeight) { Fresh(); }
    TFontCache* GetFontCache() override { return &mFonts; }
    TQmMiniVecDraw* GetMiniVecDraw() override { return mDraw.get(); }
    TVec2 GetViewportOrigin() override { return TVec2(); }
    float GetWindowScale() override { return 1; }
    // A rasteriser with an empty run cache.
    void Fresh() { mDraw = std::make_unique<TQmMiniVecDraw>(&mLines); }
    TMiniVecMemoryLines& Lines() { return mLines; }

private:
    TFontCache mFonts;
    TMiniVecMemoryLines mLines;
    std::unique_ptr<TQmMiniVecDraw> mDraw;
};

const char* const kPieces[] = {
    "The quick brown fox jumps over the lazy dog. ",
    "<b>Bold words</b> stand out, ",
    "<i>italic ones lean</i> and ",
    "<font size=\"22\" color=\"#ffcc00\">larger gold text</font> shines; ",
    "<a id=\"more\" color=\"#00ff00\">a link</a> waits for the pointer, ",
    "<u>underlined</u> and <outline color=\"#0000ff\">outlined</outline> text too. ",
    "Numbers 0123456789 and signs ?!&%. ",
};

// About 2,000 characters of text (markup not counted) and the same text without its markup.
void MakeParagraph(std::string* marked, std::string* plain) {
    marked->clear();
    plain->clear();
    for (int i = 0; plain->size() < 2000; ++i) {
        const std::string piece = kPieces[i % 7];
        *marked += piece;
        bool inTag = false;
        for (char c : piece) {
            if (c == '<') inTag = true;
            if (!inTag) *plain += c;
            if (c == '>') inTag = false;
        }
    }
}

struct TParagraph {
    std::string marked;
    std::string plain;
    TParagraph() { MakeParagraph(&marked, &plain); }
};

const TParagraph& Paragraph() {
    static const TParagraph p;
    return p;
}

void LayOutAndDraw() {
    TTextLayout* layout = TTextLayout::Create(TString(Paragraph().marked.c_str()), kWidth - 20, kHeight, 0, TString(""),
                                              kSize, TVec4(1, 1, 1, 1));
    layout->Draw(TRect(10, 10, kWidth - 10, kHeight - 10), 1, 0, 1, nullptr);
    TTextLayout::Destroy(layout);
}

void BM_LayoutAndDrawCold(benchmark::State& state) {
    TBenchEnvironment env;
    SetTextEnvironment(&env);
    for (auto _ : state) {
        env.Fresh();
        LayOutAndDraw();
    }
    benchmark::DoNotOptimize(env.Lines().Image().GetPixels().data());
    state.counters["lines"] = static_cast<double>(env.Lines().GetLineCount()) / static_cast<double>(state.iterations());
    SetTextEnvironment(nullptr);
}
BENCHMARK(BM_LayoutAndDrawCold)->Unit(benchmark::kMicrosecond);

void BM_LayoutAndDrawWarm(benchmark::State& state) {
    TBenchEnvironment env;
    SetTextEnvironment(&env);
    LayOutAndDraw();
    for (auto _ : state) LayOutAndDraw();
    benchmark::DoNotOptimize(env.Lines().Image().GetPixels().data());
    SetTextEnvironment(nullptr);
}
BENCHMARK(BM_LayoutAndDrawWarm)->Unit(benchmark::kMicrosecond);

void BM_LayoutOnly(benchmark::State& state) {
    TBenchEnvironment env;
    SetTextEnvironment(&env);
    for (auto _ : state) {
        TTextLayout* layout = TTextLayout::Create(TString(Paragraph().marked.c_str()), kWidth - 20, kHeight, 0,
                                                  TString(""), kSize, TVec4(1, 1, 1, 1));
        benchmark::DoNotOptimize(layout->GetLineCount());
        TTextLayout::Destroy(layout);
    }
    SetTextEnvironment(nullptr);
}
BENCHMARK(BM_LayoutOnly)->Unit(benchmark::kMicrosecond);

// FreeType at the size our layout gives the same font: the glyph box (ascent + descent) fills
// 80 % of the text size.
void BM_FreeTypeRender(benchmark::State& state) {
    TFontCache fonts;
    const TMiniVecFont* font = fonts.GetFont(TString(TFontCache::kBuiltinName));
    constexpr double kUnitsPerEm = 32;
    const double pixelsPerEm = 0.8 * kSize * kUnitsPerEm / (font->GetAscent() + font->GetDescent());

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, BENCH_DEFAULT_FONT, 0, &face)) {
        state.SkipWithError("FreeType cannot open the font");
        return;
    }
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(pixelsPerEm * 64), 72, 72);
    TMiniVecImage image(kWidth, kHeight);
    const std::string& text = Paragraph().plain;
    const int lineHeight = kSize;
    for (auto _ : state) {
        int penX = 10 * 64, baseline = 10 + lineHeight;
        for (unsigned char c : text) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER)) continue;
            const FT_GlyphSlot slot = face->glyph;
            if (penX / 64 + slot->bitmap_left + static_cast<int>(slot->bitmap.width) > kWidth - 10) {
                penX = 10 * 64;
                baseline += lineHeight;
                if (baseline >= kHeight) baseline = 10 + lineHeight;
            }
            const FT_Bitmap& bitmap = slot->bitmap;
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                const int y = baseline - slot->bitmap_top + static_cast<int>(row);
                for (unsigned col = 0; col < bitmap.width; ++col) {
                    const std::uint32_t coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col];
                    if (coverage == 0) continue;
                    const int x = penX / 64 + slot->bitmap_left + static_cast<int>(col);
                    image.BlendSpan(x, x + 1, y, coverage << 24 | 0xFFFFFFu);
                }
            }
            penX += static_cast<int>(slot->advance.x);
        }
    }
    benchmark::DoNotOptimize(image.GetPixels().data());
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeRender)->Unit(benchmark::kMicrosecond);

}  // namespace
