// Draws the built-in images and writes them in C++ source: the cursor as PNG bytes (the
// display layer loads it like any picture), the window icon as 0xAARRGGBB words (the host
// window takes pixels):
//   embedded-images OUTPUT.cpp
#include <png.h>

#include "os/system/AtomicWrite.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A picture with four bytes a pixel, red, green, blue, alpha, and rows packed without gaps. `rgba`
// must hold width * height * 4 bytes, since Set does not check its coordinates.
struct TImage {
    int width;
    int height;
    std::vector<uint8_t> rgba;
    void Set(int x, int y, uint32_t rgbaColour) {
        uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        // The colour is 0xRRGGBBAA and each store keeps the low byte of the shifted value:
        // 0xE8403AFF becomes E8, 40, 3A, FF.
        p[0] = rgbaColour >> 24;
        p[1] = rgbaColour >> 16;
        p[2] = rgbaColour >> 8;
        p[3] = rgbaColour;
    }
};

// The arrow: 'X' outline, '.' fill, blank transparent. The hotspot is the top-left pixel.
const char* const kArrow[] = {
    "X",         "XX",        "X.X",        "X..X",        "X...X",        "X....X",      "X.....X",
    "X......X",  "X.......X", "X........X", "X.........X", "X......XXXXX", "X...X..X",    "X..XX..X",
    "X.X  X..X", "XX   X..X", "X     X..X", "      X..X",  "       X..X",  "       X..X", "        XX",
};

// Paints the pattern row by row from the top-left corner. Pixels that no character sets keep the
// zero bytes they start with, which is transparent black. Set checks no bounds, so the pattern
// must stay within 32 rows of 32 characters; the longest row now has 12.
TImage DrawArrow() {
    TImage image{32, 32, std::vector<uint8_t>(32 * 32 * 4, 0)};
    int y = 0;
    for (const char* row : kArrow) {
        for (int x = 0; row[x]; ++x) {
            if (row[x] == 'X') image.Set(x, y, 0x000000FF);
            if (row[x] == '.') image.Set(x, y, 0xFFFFFFFF);
        }
        ++y;
    }
    return image;
}

// The icon: four columns of coloured blocks, as in the game.
TImage DrawIcon() {
    // Blocks are 8 pixels square, so four columns fill the width and a height of 4 reaches the top
    // edge. A larger number in `heights` would make `top` negative and write outside the buffer.
    TImage image{32, 32, std::vector<uint8_t>(32 * 32 * 4, 0)};
    const uint32_t colours[] = {0xE8403AFF, 0xF2B632FF, 0x3FAE4AFF, 0x3A7BE8FF, 0x9B4AD8FF};
    const int heights[] = {3, 4, 2, 3};
    for (int column = 0; column < 4; ++column) {
        for (int block = 0; block < heights[column]; ++block) {
            // Shifting the start by the column keeps neighbours at the same level different.
            // Column 3, block 2 wraps to colour 0 and has its top-left pixel at (24, 8).
            uint32_t colour = colours[(column + block) % 5];
            int left = column * 8, top = 32 - (block + 1) * 8;
            for (int y = top; y < top + 8; ++y) {
                for (int x = left; x < left + 8; ++x) {
                    bool edge = x == left || y == top || x == left + 7 || y == top + 7;
                    image.Set(x, y, edge ? 0x202020FF : colour);
                }
            }
        }
    }
    return image;
}

// libpng's write callback: it hands over the PNG in pieces, and each is added to the vector that
// Encode registered as the io pointer.
void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Appends the finished PNG to `out` without clearing it. After a failure `out` may hold part of a
// picture, so the caller must use the bytes only when the result is true.
bool Encode(const TImage& image, std::vector<uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) return false;
    // An error in the libpng calls below jumps back here with a nonzero value. The jump skips
    // destructors, so no object that needs one should be created between here and the end of the
    // function.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, Append, nullptr);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(&image.rgba[static_cast<size_t>(y) * image.width * 4]));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// `extern` is needed in the generated text because a const at namespace scope is otherwise local
// to its source file in C++.
void WritePixels(FILE* out, const char* name, const TImage& image) {
    std::fprintf(out, "extern const unsigned int %s[] = {", name);
    const size_t count = static_cast<size_t>(image.width) * image.height;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &image.rgba[i * 4];
        // Reorders the bytes from RGBA to ARGB, so E8 40 3A FF becomes 0xFFE8403A. Alpha is cast
        // first because 255 << 24 does not fit a signed int.
        const uint32_t argb = static_cast<uint32_t>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
        std::fprintf(out, "%s0x%08X,", i % 8 ? "" : "\n    ", argb);
    }
    std::fprintf(out, "\n};\nextern const int %sWidth = %d;\nextern const int %sHeight = %d;\n\n", name, image.width,
                 name, image.height);
}

void WriteArray(FILE* out, const char* name, const std::vector<uint8_t>& bytes) {
    std::fprintf(out, "extern const unsigned char %s[] = {", name);
    for (size_t i = 0; i < bytes.size(); ++i) std::fprintf(out, "%s%u,", i % 20 ? "" : "\n    ", bytes[i]);
    std::fprintf(out, "\n};\nextern const unsigned long %sSize = %zu;\n\n", name, bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: embedded-images OUTPUT.cpp\n");
        return 2;
    }
    std::vector<uint8_t> cursor;
    if (!Encode(DrawArrow(), &cursor)) {
        std::fprintf(stderr, "embedded-images: PNG encoding failed\n");
        return 1;
    }
    // The cursor is encoded before this point, so an encoding failure returns before the output is
    // touched.
    os::TAtomicFile out(argv[1]);
    if (FILE* stream = out.Stream()) {
        std::fprintf(stream, "// Made by tools/embedded-images at build time.\n\n");
        WriteArray(stream, "kSystemCursorPng", cursor);
        WritePixels(stream, "kAppIconPixels", DrawIcon());
    }
    std::string why;
    // The exit code for the output rests on this result alone; a null stream above merely skips
    // the writing.
    if (!out.Commit(&why)) {
        std::fprintf(stderr, "embedded-images: cannot write %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    return 0;
}
