// mvec-render FONT.mvec TEXT OUTPUT.png [PIXELS-PER-EM]
//
// Draws a line of UTF-8 text with the engine's glyph rasteriser (the path the game's text takes
// into a texture) as black on white into a PNG. Characters the font lacks are left out.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/ToolInput.h"
#include "os/display/PngFile.h"
#include "text/MiniVecMemoryTarget.h"
#include "text/TMiniVecFont.h"
#include "text/TQmMiniVecDraw.h"
#include "text/Utf8.h"

namespace {

constexpr int kMargin = 4;
constexpr float kUnitsPerEm = 32;

int Fail(const std::string& message) {
    std::fprintf(stderr, "mvec-render: %s\n", message.c_str());
    return 1;
}

// Draws the glyphs into a white picture; the picture has been checked to fit.
std::shared_ptr<TMiniVecMemoryTarget> Draw(const TMiniVecFont& font, const std::vector<int>& glyphs, int width,
                                           int height, float pixelsPerUnit) {
    auto target = std::make_shared<TMiniVecMemoryTarget>(width, height);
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
    return target;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: mvec-render FONT.mvec TEXT OUTPUT.png [PIXELS-PER-EM]\n");
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!tools::ReadInputFile(argv[1], tools::kMaxFontBytes, &bytes, &error)) {
        return Fail(error);
    }
    TMiniVecFont font;
    if (!font.Load(bytes.data(), bytes.size())) {
        return Fail(std::string(argv[1]) + " is not a usable font: " + font.GetLoadFault());
    }
    const float pixelsPerEm = argc == 5 ? static_cast<float>(std::atof(argv[4])) : 48;
    if (!(pixelsPerEm > 0 && pixelsPerEm < 2000)) {
        std::fprintf(stderr, "mvec-render: pixels per em out of range\n");
        return 2;
    }
    const float pixelsPerUnit = pixelsPerEm / kUnitsPerEm;

    std::vector<int> glyphs;
    double width = 0;  // a damaged record's advance may be negative; the sum stays exact
    const std::string text = argv[2];
    const int length = static_cast<int>(text.size());
    for (int pos = 0; pos < length; ++pos) {
        int code = DecodeUtf8Char(text.data(), length, &pos);
        if (code < 0) break;
        int glyph = font.FindGlyph(static_cast<unsigned>(code));
        if (glyph < 0) continue;
        glyphs.push_back(glyph);
        width += static_cast<double>(font.GetAdvance(glyph)) * pixelsPerUnit;
    }
    const double imageWidth = std::ceil(std::max(0.0, width)) + 2 * kMargin;
    const double imageHeight =
        std::ceil(static_cast<double>(font.GetAscent() + font.GetDescent()) * pixelsPerUnit) + 2 * kMargin;
    if (!tools::PictureFits(imageWidth, imageHeight, &error)) {
        return Fail(error);
    }
    std::shared_ptr<TMiniVecMemoryTarget> target;
    try {
        target = Draw(font, glyphs, static_cast<int>(imageWidth), static_cast<int>(imageHeight), pixelsPerUnit);
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to draw a picture of " + std::to_string(static_cast<long>(imageWidth)) + " x " +
                    std::to_string(static_cast<long>(imageHeight)) + " pixels");
    }

    const TMiniVecImage& image = target->Image();
    if (!os::WritePng(argv[3], image.GetPixels().data(), image.GetWidth(), image.GetHeight(), image.GetWidth() * 4)) {
        return Fail(std::string("cannot write ") + argv[3]);
    }
    return 0;
}
