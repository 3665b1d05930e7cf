// mvec-preview FONT.mvec TEXT OUTPUT.png [PIXELS-PER-EM]
//
// Draws a line of text (UTF-8) from an MVC4 font into a grey PNG with the converter's checking
// fill, to look at what the converter made. Characters the font lacks are left out.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "MvecConvert.h"
#include "OutlineFill.h"
#include "common/ToolInput.h"
#include "os/display/PngFile.h"
#include "text/mvec/MvecFormat.h"

namespace {

constexpr int kMargin = 4;

// Decodes leniently: the lead byte alone decides how many bytes follow, and these aren't checked
// to be continuation bytes. A stray byte from 0x80 to 0xBF becomes a code of its own.
std::vector<std::uint32_t> DecodeUtf8(const std::string& text) {
    std::vector<std::uint32_t> codes;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i++]);
        const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        // The mask keeps the payload bits of the lead byte. For C3 A9, more is 1 and the mask
        // 0x1F, so code starts at 3 and the next byte makes it 3 * 64 + 0x29 = 0xE9.
        std::uint32_t code = more == 0 ? lead : lead & (0x3F >> more);
        // A sequence cut off by the end of the text stops here and yields the bits gathered so
        // far.
        for (int k = 0; k < more && i < text.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
        }
        codes.push_back(code);
    }
    return codes;
}

// Scans from the front, so the first record with the code wins; -1 means there is none. No size is
// passed to the readers, so the image must have passed MvecTableFault first.
int FindRecord(const std::vector<std::uint8_t>& image, std::uint32_t code) {
    const std::size_t count = MvecGlyphCount(image.data());
    for (std::size_t i = 0; i < count; ++i) {
        if (MvecReadRecord(image.data(), i).code == code) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The coverage as opaque grey, ink dark on white, through the engine's PNG writer.
bool WritePreview(const std::string& path, const TCoverageBitmap& bitmap) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bitmap.width) * bitmap.height);
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            // Coverage must lie in 0..1, or grey would spill into the other channels. Half
            // coverage gives 255 - lround(127.5) = 127.
            const auto grey = static_cast<std::uint32_t>(255 - std::lround(bitmap.At(x, y) * 255));
            pixels[static_cast<std::size_t>(y) * bitmap.width + x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    }
    return os::WritePng(path, pixels.data(), bitmap.width, bitmap.height, bitmap.width * 4);
}

// The glyphs filled side by side on the baseline; the picture has been checked to fit.
std::unique_ptr<TCoverageBitmap> Fill(const std::vector<std::uint8_t>& image, const std::vector<int>& glyphs,
                                      double scale, int width, int height, double baseline) {
    auto bitmap = std::make_unique<TCoverageBitmap>(width, height);
    double pen = kMargin;
    for (int index : glyphs) {
        const TMvecRecord record = MvecReadRecord(image.data(), static_cast<std::size_t>(index));
        // The outline's range runs to the end of the image, as only its start is taken from the
        // record.
        FillMvecOutline({image.data() + record.outlineOffset, image.data() + image.size()}, scale, pen, baseline,
                        bitmap.get());
        // The pen keeps its fraction of a pixel, so rounding errors don't build up along the line.
        pen += record.advance * scale;
    }
    return bitmap;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: mvec-preview FONT.mvec TEXT OUTPUT.png [PIXELS-PER-EM]\n");
        return 2;
    }
    std::vector<std::uint8_t> image;
    std::string error;
    if (!tools::ReadInputFile(argv[1], tools::kMaxFontBytes, &image, &error)) {
        std::fprintf(stderr, "mvec-preview: %s\n", error.c_str());
        return 1;
    }
    // A null result means no fault was found. This has to come before FindRecord and Fill, which
    // read records by index.
    if (const char* fault = MvecTableFault(image.data(), image.size())) {
        std::fprintf(stderr, "mvec-preview: %s: %s\n", argv[1], fault);
        return 1;
    }
    const double pixelsPerEm = argc == 5 ? std::atof(argv[4]) : 48;
    // Text that isn't a number comes out of atof as 0 and is refused here. The negated test also
    // refuses NaN, which fails both comparisons.
    if (!(pixelsPerEm > 0 && pixelsPerEm < 2000)) {
        std::fprintf(stderr, "mvec-preview: pixels per em out of range\n");
        return 2;
    }
    // Pixels per stored value: outlines and advances are both multiplied by this.
    const double scale = pixelsPerEm / (kMvecUnitsPerEm * kMvecValuesPerUnit);
    std::vector<int> glyphs;
    double width = 0;
    for (std::uint32_t code : DecodeUtf8(argv[2])) {
        const int index = FindRecord(image, code);
        if (index >= 0) {
            glyphs.push_back(index);
            width += MvecReadRecord(image.data(), static_cast<std::size_t>(index)).advance * scale;
        }
    }
    // A damaged record's advance may be negative: the picture is never narrower than its margins.
    const double bitmapWidth = std::ceil(std::max(0.0, width)) + 2 * kMargin;
    // The baseline lies one em below the top margin, leaving about 0.4 em for descenders. At 48
    // pixels per em the height is 68 + 8 = 76 and the baseline is at 52.
    const double bitmapHeight = std::ceil(pixelsPerEm * 1.4) + 2 * kMargin;
    // The sizes are still doubles here, since casting one too large for an int would be undefined.
    if (!tools::PictureFits(bitmapWidth, bitmapHeight, &error)) {
        std::fprintf(stderr, "mvec-preview: %s\n", error.c_str());
        return 1;
    }
    bool written = false;
    // Covers both large allocations, the coverage bitmap and the pixel copy made in WritePreview.
    try {
        const std::unique_ptr<TCoverageBitmap> bitmap = Fill(image, glyphs, scale, static_cast<int>(bitmapWidth),
                                                             static_cast<int>(bitmapHeight), kMargin + pixelsPerEm);
        written = WritePreview(argv[3], *bitmap);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "mvec-preview: not enough memory to draw a picture of %.0f x %.0f pixels\n", bitmapWidth,
                     bitmapHeight);
        return 1;
    }
    if (!written) {
        std::fprintf(stderr, "mvec-preview: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
