// Decoding a 1024 x 1024 PNG and JPEG through our readers (file layer, pixel target, checks)
// beside the same decode by the bare library from memory into a plain buffer: the readers'
// cost over the decoder itself. Goal: under 20 % over the bare decode. The texture runs load
// the same files through TTexture (decode, surface, upload into a device texture on the
// memory display): the same goal against the bare decode.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/graphics/assets/ImageFixtures.h"
#include "BenchDisplayHost.h"
#include "core/FileMap.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"
#include "graphics/TTexture.h"
#include "graphics/JpegReader.h"
#include "graphics/PngReader.h"

namespace {

// The bare decoders below take their row stride and buffer size from this constant, not from the
// file's header, so the fixtures must be encoded at exactly this size.
constexpr int kSide = 1024;

// A picture with gradients and some texture, so both codecs do real work.
std::vector<uint8_t> Picture() {
    std::vector<uint8_t> rgb(static_cast<size_t>(kSide) * kSide * 3);
    // The fixed seed gives the same picture, and so the same decoding work, on every run; the
    // unsigned arithmetic wraps by definition.
    uint32_t noise = 12345;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            noise = noise * 1103515245 + 12345;
            uint8_t* p = &rgb[(static_cast<size_t>(y) * kSide + x) * 3];
            // The ramp climbs by one every four pixels, with 0 to 7 of noise on top. Near the
            // right edge the sum can pass 255 and the cast wraps it: x = 1020 with noise 7 gives
            // 262, stored as 6.
            p[0] = static_cast<uint8_t>(x / 4 + ((noise >> 16) & 7));
            p[1] = static_cast<uint8_t>(y / 4);
            // Bit 6 of x ^ y flips every 64 pixels in either direction, which makes a checkerboard
            // of 64-pixel squares with hard edges.
            p[2] = static_cast<uint8_t>(((x ^ y) & 0x40) ? 200 : 40);
        }
    }
    return rgb;
}

// The rows of a packed RGB picture as a PNG fixture.
assettest::TPngSpec PngSpec(const std::vector<uint8_t>& rgb) {
    assettest::TPngSpec spec;
    spec.width = kSide;
    spec.height = kSide;
    for (int y = 0; y < kSide; ++y) {
        auto row = rgb.begin() + static_cast<std::ptrdiff_t>(y) * kSide * 3;
        spec.rows.emplace_back(row, row + kSide * 3);
    }
    return spec;
}

// The encoded bytes live in members of a static object, so the memory handed to RegisterMemoryFile
// stays in place while the benchmarks run. The bare runs decode these same strings.
struct TFixture {
    std::string png;
    std::string jpeg;
    TFixture() {
        std::vector<uint8_t> rgb = Picture();
        png = assettest::EncodePng(PngSpec(rgb));
        jpeg = assettest::EncodeJpeg(kSide, kSide, 3, rgb, false, 90);
        RegisterMemoryFile(TString("bench.png"), png.data(), png.size());
        RegisterMemoryFile(TString("bench.jpg"), jpeg.data(), jpeg.size());
    }
};

// Built on the first call. The benchmarks call it ahead of their loops, so drawing and encoding
// the picture stay out of the timings.
const TFixture& Fixture() {
    static TFixture fixture;
    return fixture;
}

struct TMemoryRead {
    const std::string* bytes;
    size_t position;
};

void ReadMemory(png_structp png, png_bytep data, size_t length) {
    auto* in = static_cast<TMemoryRead*>(png_get_io_ptr(png));
    // png_error does not return, so a request past the end of the bytes never reaches the copy.
    if (in->position + length > in->bytes->size()) png_error(png, "short");
    std::memcpy(data, in->bytes->data() + in->position, length);
    in->position += length;
}

// The bare library: the same transformations, rows into one malloc'd buffer.
void BarePng(const std::string& bytes, uint8_t* pixels) {
    TMemoryRead in{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &in, ReadMemory);
    png_read_info(png, info);
    // Each RGB pixel grows to four bytes with an opaque last one; with the swap below, the memory
    // order is B, G, R, 0xFF.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    // Must follow the transformation calls and precede the reading of rows, so that libpng works
    // out the row layout with them applied.
    png_read_update_info(png, info);
    std::vector<png_bytep> rows(kSide);
    // A row takes 1024 * 4 = 4096 bytes, so row 2 starts at byte 8192.
    for (int y = 0; y < kSide; ++y) rows[y] = pixels + static_cast<size_t>(y) * kSide * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

void BareJpeg(const std::string& bytes, uint8_t* pixels) {
    jpeg_decompress_struct decoder;
    jpeg_error_mgr errors;
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&decoder, TRUE);
    // Set between the two calls around it: reading the header fills in the default output format,
    // and starting the decompression fixes it. This libjpeg-turbo format writes four bytes a
    // pixel, as the PNG path does.
    decoder.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&decoder);
    // jpeg_read_scanlines advances output_scanline itself, which both moves the row pointer on and
    // ends the loop.
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row = pixels + static_cast<size_t>(decoder.output_scanline) * kSide * 4;
        jpeg_read_scanlines(&decoder, &row, 1);
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
}

void BM_PngReader(benchmark::State& state) {
    Fixture();
    for (auto _ : state) {
        // Made anew in each iteration, so the image's own setup and release are timed, as malloc
        // and free are in the bare run.
        TSquareImage image;
        if (!LoadPngImage("bench.png", image, nullptr)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.Pixels());
    }
}
BENCHMARK(BM_PngReader)->Unit(benchmark::kMillisecond);

void BM_PngBareLibrary(benchmark::State& state) {
    const TFixture& fixture = Fixture();
    for (auto _ : state) {
        // Allocated inside the timed loop on purpose: a buffer kept between iterations would spare
        // the bare decode a cost that the reader's run includes.
        auto* pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(kSide) * kSide * 4));
        BarePng(fixture.png, pixels);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
}
BENCHMARK(BM_PngBareLibrary)->Unit(benchmark::kMillisecond);

void BM_JpegReader(benchmark::State& state) {
    Fixture();
    for (auto _ : state) {
        TSquareImage image;
        if (!LoadJpegImage("bench.jpg", image)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.Pixels());
    }
}
BENCHMARK(BM_JpegReader)->Unit(benchmark::kMillisecond);

void BM_JpegBareLibrary(benchmark::State& state) {
    const TFixture& fixture = Fixture();
    for (auto _ : state) {
        auto* pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(kSide) * kSide * 4));
        BareJpeg(fixture.jpeg, pixels);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
}
BENCHMARK(BM_JpegBareLibrary)->Unit(benchmark::kMillisecond);

// Runs its setup once for both texture benchmarks. The host is static because the display keeps
// being used after this function returns, and it is set before the renderer and the platform's
// display are brought up.
void OpenDisplay() {
    static bench::TBenchHost host(64, 64);
    static bool opened = false;
    if (opened) return;
    opened = true;
    SetDisplayHost(&host);
    TRenderer::GetInstance();
    TPlatform::GetInstance()->SetDisplay(64, 64, false, false, true, false);
    RegisterTextureLoader();
}

// No asset manager: every Get loads afresh instead of finding the live texture.
void LoadTexture(benchmark::State& state, const char* name) {
    Fixture();
    OpenDisplay();
    for (auto _ : state) {
        std::shared_ptr<TTexture> texture = TTexture::Get(name);
        // The null test comes first, so a failed load never has its width read; the width then
        // shows that the whole picture arrived.
        if (!texture || texture->GetWidth() != kSide) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(texture.get());
    }
}

void BM_PngTexture(benchmark::State& state) { LoadTexture(state, "bench.png"); }
BENCHMARK(BM_PngTexture)->Unit(benchmark::kMillisecond);

void BM_JpegTexture(benchmark::State& state) { LoadTexture(state, "bench.jpg"); }
BENCHMARK(BM_JpegTexture)->Unit(benchmark::kMillisecond);

}  // namespace
