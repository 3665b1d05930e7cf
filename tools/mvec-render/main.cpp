// mvec-render FONT.mvec TEXT OUTPUT.png [PIXELS-PER-EM]
//
// Draws a line of UTF-8 text with the engine's glyph rasteriser (the path the game's text takes
// into a texture) as black on white into a PNG. Characters the font lacks are left out.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "os/display/PngFile.h"
#include "text/MiniVecMemoryTarget.h"
#include "text/TMiniVecFont.h"
#include "text/TQmMiniVecDraw.h"
#include "text/Utf8.h"

namespace {

constexpr int kMargin = 4;
constexpr float kUnitsPerEm = 32;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: mvec-render FONT.mvec TEXT OUTPUT.png [PIXELS-PER-EM]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TMiniVecFont font;
    if (!font.Load(bytes.data(), bytes.size())) {
        std::fprintf(stderr, "mvec-render: %s is not a usable font\n", argv[1]);
        return 1;
    }
    const float pixelsPerEm = argc == 5 ? static_cast<float>(std::atof(argv[4])) : 48;
    if (!(pixelsPerEm > 0 && pixelsPerEm < 2000)) {
        std::fprintf(stderr, "mvec-render: pixels per em out of range\n");
        return 2;
    }
    const float pixelsPerUnit = pixelsPerEm / kUnitsPerEm;

    std::vector<int> glyphs;
    float width = 0;
    const std::string text = argv[2];
    const int length = static_cast<int>(text.size());
    for (int pos = 0; pos < length; ++pos) {
        int code = DecodeUtf8Char(text.data(), length, &pos);
        if (code < 0) break;
        int glyph = font.FindGlyph(static_cast<unsigned>(code));
        if (glyph < 0) continue;
        glyphs.push_back(glyph);
        width += font.GetAdvance(glyph) * pixelsPerUnit;
    }
    const int imageWidth = static_cast<int>(std::ceil(width)) + 2 * kMargin;
    const int imageHeight =
        static_cast<int>(std::ceil((font.GetAscent() + font.GetDescent()) * pixelsPerUnit)) + 2 * kMargin;
    auto target = std::make_shared<TMiniVecMemoryTarget>(imageWidth, imageHeight);
    target->Image().Clear(0xFFFFFFFF);

    TQmMiniVecDraw draw(nullptr);
    draw.SetColor(1, TVec4(0, 0, 0, 1), 1);
    float pen = 0;  // pixels from the start of the line
    for (int glyph : glyphs) {
        draw.Begin(kMargin + pen, kMargin + font.GetAscent() * pixelsPerUnit, target);
        draw.mScaleX = pixelsPerUnit * 4;
        draw.mScaleY = draw.mScaleX * font.GetGlyphScale(glyph);
        draw.DrawGlyph(font.GetGlyphOutline(glyph), 0, 0);
        pen += font.GetAdvance(glyph) * pixelsPerUnit;
    }
    draw.Flush();

    const TMiniVecImage& image = target->Image();
    if (!os::WritePng(argv[3], image.GetPixels().data(), image.GetWidth(), image.GetHeight(), image.GetWidth() * 4)) {
        std::fprintf(stderr, "mvec-render: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
