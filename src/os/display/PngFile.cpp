/*
 * Converts between 0xAARRGGBB words and PNG files through libpng, whose errors come back as a jump
 * to the latest setjmp. Both functions therefore create their buffers before setjmp and record
 * success in a volatile flag that is set only after the last libpng call in the guarded block. The
 * writer sends one converted row at a time to an atomic file and commits it at the end. The reader
 * has libpng normalise the picture to 8-bit RGBA, then repacks it.
 */
#include "os/display/PngFile.h"
#include "os/system/AtomicWrite.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace os {
namespace {

struct TFileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using TFile = std::unique_ptr<FILE, TFileCloser>;

// Bounds both sides in either direction; at 32768 pixels a row is 131072 bytes, so width * 4 stays
// well inside 32 bits.
constexpr int32_t kMaxSide = 1 << 15;

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes) {
    // The side limits are tested before width * 4 is computed, so that product cannot overflow.
    if (!pixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || pitchBytes < width * 4)
        return false;
    TAtomicFile file(path);
    if (!file.Stream()) return false;
    // A plain local changed after setjmp has an indeterminate value once longjmp returns; volatile
    // keeps it readable.
    volatile bool ok = false;  // set between the error jumps
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Created before setjmp, since a jump past its destructor would be undefined behaviour.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file.Stream());
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t y = 0; y < height; ++y) {
            const uint32_t* in = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                                   static_cast<size_t>(y) * pitchBytes);
            for (int32_t x = 0; x < width; ++x) {
                // PNG wants bytes in the order red, green, blue, alpha: 0x80102030 is written as
                // 10 20 30 80.
                row[4 * x + 0] = static_cast<uint8_t>(in[x] >> 16);
                row[4 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
                row[4 * x + 2] = static_cast<uint8_t>(in[x]);
                row[4 * x + 3] = static_cast<uint8_t>(in[x] >> 24);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    // Either structure may be null if its creation failed, and this also runs after an error jump.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // A file never committed is removed with `file`.
    return ok && file.Commit();
}

// The image is assigned only once every row has been read, so a failure reported through `error`
// leaves the caller's picture as it was.
bool ReadPng(const std::string& path, TPngImage& image, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    TFile file(std::fopen(path.c_str(), "rb"));
    if (!file) return fail("cannot open file");
    png_byte signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return fail("not a PNG file");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
        return fail("out of memory");
    }
    // Everything with a destructor lives outside the error jump.
    std::vector<uint8_t> rgba;
    std::vector<png_bytep> rows;
    volatile bool ok = false;  // set between the error jumps
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, file.get());
        // The signature check already consumed 8 bytes, so libpng must be told not to expect them
        // again.
        png_set_sig_bytes(png, 8);
        png_read_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
        if (width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide) {
            // These transforms bring palette, grey, 16-bit and transparent-colour pictures to one
            // layout. The filler gives alpha 255 to pictures that have none.
            png_set_expand(png);
            png_set_strip_16(png);
            png_set_gray_to_rgb(png);
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            png_set_interlace_handling(png);
            png_read_update_info(png, info);
            // The row size is known only after png_read_update_info applies the transforms. A
            // longer row than this would make libpng write past its slot in the buffer.
            if (png_get_rowbytes(png, info) == width * 4) {
                rgba.resize(static_cast<size_t>(width) * height * 4);
                rows.resize(height);
                // The pointers go into rgba, so it must not be resized after this.
                for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba.data() + static_cast<size_t>(y) * width * 4;
                png_read_image(png, rows.data());
                image.mWidth = static_cast<int32_t>(width);
                image.mHeight = static_cast<int32_t>(height);
                ok = true;
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return fail("damaged or unsupported PNG file");
    image.mPixels.resize(static_cast<size_t>(image.mWidth) * image.mHeight);
    for (size_t i = 0; i < image.mPixels.size(); ++i) {
        const uint8_t* p = rgba.data() + 4 * i;
        // Bytes 10 20 30 FF become 0xFF102030. Widening before the shift keeps the top byte out of
        // a signed int's sign bit.
        image.mPixels[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    return true;
}

}  // namespace os
