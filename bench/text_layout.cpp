// Laying out and drawing a 2,000-character paragraph of marked-up text into memory, with the
// glyph run cache cold (a new rasteriser each time) and warm, beside FreeType rendering the
// same characters in the same sizes and styles into the same kind of picture.

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_STROKER_H

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "text/MiniVecMemoryTarget.h"
#include "text/TFontCache.h"
#include "text/TMiniVecFont.h"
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

// The paragraph's pieces, each a run of text in one style with the markup that asks for it.
struct TSpan {
    const char* open;
    const char* text;
    const char* close;
    int size = kSize;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int outline = 0;  // pixels
    std::uint32_t rgb = 0xFFFFFF;
    std::uint32_t outlineRgb = 0;
};

TSpan Plain(const char* text) { return TSpan{"", text, ""}; }

std::vector<std::vector<TSpan>> MakePieces() {
    TSpan bold{"<b>", "Bold words", "</b>"};
    bold.bold = true;
    TSpan italic{"<i>", "italic ones lean", "</i>"};
    italic.italic = true;
    TSpan gold{"<font size=\"22\" color=\"#ffcc00\">", "larger gold text", "</font>"};
    gold.size = 22;
    gold.rgb = 0xFFCC00;
    // Not hovered, so in the text's own colour.
    const TSpan link{"<a id=\"more\" color=\"#00ff00\">", "a link", "</a>"};
    TSpan underlined{"<u>", "underlined", "</u>"};
    underlined.underline = true;
    TSpan outlined{"<outline color=\"#0000ff\">", "outlined", "</outline>"};
    outlined.outline = 2;
    outlined.outlineRgb = 0x0000FF;
    return {
        {Plain("The quick brown fox jumps over the lazy dog. ")},
        {bold, Plain(" stand out, ")},
        {italic, Plain(" and ")},
        {gold, Plain(" shines; ")},
        {link, Plain(" waits for the pointer, ")},
        {underlined, Plain(" and "), outlined, Plain(" text too. ")},
        {Plain("Numbers 0123456789 and signs ?!&%. ")},
    };
}

// About 2,000 characters of text (markup not counted): the marked-up text our layout takes, and
// the same spans for FreeType to draw in their styles.
struct TParagraph {
    std::string marked;
    std::vector<TSpan> spans;
    std::size_t characters = 0;
    TParagraph() {
        const std::vector<std::vector<TSpan>> pieces = MakePieces();
        for (std::size_t i = 0; characters < 2000; ++i) {
            for (const TSpan& span : pieces[i % pieces.size()]) {
                marked += std::string(span.open) + span.text + span.close;
                spans.push_back(span);
                characters += std::string(span.text).size();
            }
        }
    }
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

// FreeType draws the same spans in the same styles, the way a program using it would: a size
// object for each text size, bold by emboldening the outline by the width our bold stroke adds,
// italic by the same shear, outlines by stroking the glyph with the outline's width and drawing
// the stroke under the fill, underlines as a bar. Its coverage is blended into the same kind of
// picture, pixel by pixel, with the same blend our line output uses.
class TFreeTypeParagraph {
public:
    explicit TFreeTypeParagraph(FT_Int32 loadFlags) : mLoadFlags(loadFlags), mImage(kWidth, kHeight) {
        const TMiniVecFont* font = mFonts.GetFont(TString(TFontCache::kBuiltinName));
        mBoxHeight = font->GetAscent() + font->GetDescent();
        mStrokeFactor = font->GetStrokeFactor();
        if (FT_Init_FreeType(&mLibrary) || FT_New_Face(mLibrary, BENCH_DEFAULT_FONT, 0, &mFace) ||
            FT_Stroker_New(mLibrary, &mStroker)) {
            return;
        }
        for (const int size : {kSize, 22}) {
            FT_Size ftSize = nullptr;
            if (FT_New_Size(mFace, &ftSize) || FT_Activate_Size(ftSize)) return;
            // The size our layout gives the same font: the glyph box (ascent + descent) fills
            // 80 % of the text size.
            constexpr double kUnitsPerEm = 32;
            const double pixelsPerEm = 0.8 * size * kUnitsPerEm / mBoxHeight;
            FT_Set_Char_Size(mFace, 0, static_cast<FT_F26Dot6>(pixelsPerEm * 64), 72, 72);
            mSizes.emplace_back(size, ftSize);
        }
        mReady = true;
    }
    ~TFreeTypeParagraph() {
        if (mStroker) FT_Stroker_Done(mStroker);
        if (mFace) FT_Done_Face(mFace);
        if (mLibrary) FT_Done_FreeType(mLibrary);
    }
    bool IsReady() const { return mReady; }
    const TMiniVecImage& Image() const { return mImage; }

    void Draw() {
        mPenX = 10 * 64;
        mBaseline = 10 + kSize;
        for (const TSpan& span : Paragraph().spans) DrawSpan(span);
    }

private:
    void DrawSpan(const TSpan& span) {
        for (const auto& [size, ftSize] : mSizes) {
            if (size == span.size) FT_Activate_Size(ftSize);
        }
        FT_Matrix shear{0x10000, 0x10000 / 3, 0, 0x10000};
        FT_Set_Transform(mFace, span.italic ? &shear : nullptr, nullptr);
        if (span.outline > 0) {
            FT_Stroker_Set(mStroker, span.outline * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        }
        const int start = mPenX;
        for (const char* c = span.text; *c; ++c) {
            if (FT_Load_Char(mFace, static_cast<unsigned char>(*c), mLoadFlags)) continue;
            const FT_GlyphSlot slot = mFace->glyph;
            if (span.outline > 0) DrawStroke(slot, span.outlineRgb);
            if (span.bold) {
                const auto strength = static_cast<FT_Pos>(2 * span.size * 0.0125 * mStrokeFactor * 64);
                FT_Outline_EmboldenXY(&slot->outline, strength, strength);
            }
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) continue;
            if (mPenX / 64 + slot->bitmap_left + static_cast<int>(slot->bitmap.width) > kWidth - 10) {
                mPenX = 10 * 64;
                mBaseline += kSize;
                if (mBaseline >= kHeight) mBaseline = 10 + kSize;
            }
            Blend(slot->bitmap, mPenX / 64 + slot->bitmap_left, mBaseline - slot->bitmap_top, span.rgb);
            mPenX += static_cast<int>(slot->advance.x);
        }
        // Our underline: three quarters of a pixel, two pixels under the baseline.
        if (span.underline && mPenX > start) {
            mImage.BlendSpan(start / 64, mPenX / 64, mBaseline + 2, 0xBF000000u | span.rgb);
        }
    }

    void DrawStroke(FT_GlyphSlot slot, std::uint32_t rgb) {
        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(slot, &glyph)) return;
        if (!FT_Glyph_Stroke(&glyph, mStroker, 1) && !FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1)) {
            const auto* stroke = reinterpret_cast<FT_BitmapGlyph>(glyph);
            Blend(stroke->bitmap, mPenX / 64 + stroke->left, mBaseline - stroke->top, rgb);
        }
        FT_Done_Glyph(glyph);
    }

    void Blend(const FT_Bitmap& bitmap, int left, int top, std::uint32_t rgb) {
        const TMiniVecPixels pixels = mImage.Lock();
        const int x0 = std::max(left, 0), x1 = std::min(left + static_cast<int>(bitmap.width), pixels.width);
        const int y0 = std::max(top, 0), y1 = std::min(top + static_cast<int>(bitmap.rows), pixels.height);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* coverage = bitmap.buffer + (y - top) * bitmap.pitch - left;
            auto* row = reinterpret_cast<std::uint32_t*>(pixels.pixels + y * pixels.pitch);
            for (int x = x0; x < x1; ++x) {
                if (coverage[x] != 0) row[x] = MiniVecBlend(row[x], std::uint32_t{coverage[x]} << 24 | rgb);
            }
        }
    }

    FT_Int32 mLoadFlags;
    TFontCache mFonts;
    TMiniVecImage mImage;
    float mBoxHeight = 0;
    float mStrokeFactor = 1;
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    FT_Stroker mStroker = nullptr;
    std::vector<std::pair<int, FT_Size>> mSizes;
    bool mReady = false;
    int mPenX = 0;
    int mBaseline = 0;
};

void FreeTypeRender(benchmark::State& state, FT_Int32 loadFlags) {
    TFreeTypeParagraph paragraph(loadFlags);
    if (!paragraph.IsReady()) {
        state.SkipWithError("FreeType cannot open the font");
        return;
    }
    for (auto _ : state) paragraph.Draw();
    benchmark::DoNotOptimize(paragraph.Image().GetPixels().data());
}

// FreeType as programs use it, hinting the glyphs (work our glyphs never need), and without.
void BM_FreeTypeRender(benchmark::State& state) { FreeTypeRender(state, FT_LOAD_DEFAULT); }
BENCHMARK(BM_FreeTypeRender)->Unit(benchmark::kMicrosecond);

void BM_FreeTypeRenderUnhinted(benchmark::State& state) { FreeTypeRender(state, FT_LOAD_NO_HINTING); }
BENCHMARK(BM_FreeTypeRenderUnhinted)->Unit(benchmark::kMicrosecond);

}  // namespace
