/*
 * Decodes a PNG through libpng straight into the rows of the caller's image target. LoadPngImage
 * opens the file, checks the signature and creates the libpng structures, and DecodePng then reads
 * the header, sets up the conversion to four bytes a pixel and reads the rows. A libpng error
 * jumps back into DecodePng, which reports false, so cleanup stays in LoadPngImage and runs for
 * success and failure alike.
 */
#include "graphics/PngReader.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "core/File.h"
#include "core/Log.h"

namespace {

constexpr double kScreenGamma = 2.2;

// Everything one decode needs, plain data only: libpng leaves a failed call by longjmp, so no
// object with a destructor may sit between the library's frames and DecodePng.
struct TPngSession {
    TFile* file;
    const char* name;
    TImageTarget* target;
    png_structp png;
    png_infop info;
    // Allocated in DecodePng but freed by LoadPngImage, so a jump out of the decode does not leak
    // it.
    png_bytep* rows;
    bool hasAlpha;
    bool refused;  // already logged
    char error[160];
};

// libpng requires that its error handler never returns. The text is copied first, cut to 159
// characters, because the caller logs it after the jump.
void OnPngError(png_structp png, png_const_charp message) {
    auto* session = static_cast<TPngSession*>(png_get_error_ptr(png));
    std::snprintf(session->error, sizeof session->error, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (unknown profiles, benign chunk oddities) do not stop the picture.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadThroughFileLayer(png_structp png, png_bytep data, size_t length) {
    auto* session = static_cast<TPngSession*>(png_get_io_ptr(png));
    // A short read counts as an error, so a truncated file ends the decode instead of leaving
    // stale bytes in libpng's buffer.
    if (length > INT_MAX || FileRead(session->file, data, static_cast<int>(length)) != static_cast<int>(length))
        png_error(png, "Read Error");
}

void SetTransforms(png_structp png, png_infop info, int bitDepth, int colorType) {
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (bitDepth < 8) png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Pads opaque pixels to four bytes. Filler is not counted as alpha in the transformed colour
    // type, so hasAlpha stays false for them.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma) && fileGamma > 0) png_set_gamma(png, kScreenGamma, fileGamma);
    png_set_interlace_handling(png);
}

// The only frame that holds the jump target.
bool DecodePng(TPngSession* s) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_set_read_fn(s->png, s, ReadThroughFileLayer);
    // LoadPngImage has already consumed the signature, so libpng must start at the first chunk.
    png_set_sig_bytes(s->png, 8);
    png_read_info(s->png, s->info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(s->png, s->info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (!CheckImageSize("LoadPngImage", s->name, static_cast<long>(width), static_cast<long>(height))) {
        s->refused = true;
        return false;
    }
    SetTransforms(s->png, s->info, bitDepth, colorType);
    // Must follow the transforms: the colour type and row size read below then describe the
    // converted pixels.
    png_read_update_info(s->png, s->info);
    // The transformed colour type: a palette or colour key with transparency has become alpha.
    s->hasAlpha = (png_get_color_type(s->png, s->info) & PNG_COLOR_MASK_ALPHA) != 0;
    // The target's rows are written directly, so a 100-pixel row must be exactly 400 bytes.
    if (png_get_rowbytes(s->png, s->info) != static_cast<size_t>(width) * 4) png_error(s->png, "unexpected row size");

    if (!s->target->Begin(static_cast<int>(width), static_cast<int>(height), s->hasAlpha)) {
        LogPrintf("LoadPngImage: %s: no room for a %ux%u picture", s->name, width, height);
        s->refused = true;
        return false;
    }
    s->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!s->rows) png_error(s->png, "Visual PNG: out of memory");
    for (png_uint_32 y = 0; y < height; ++y) s->rows[y] = s->target->Row(static_cast<int>(y));
    png_read_image(s->png, s->rows);
    // Damage in the chunks after the pixels still fails the load, although the target is already
    // filled.
    png_read_end(s->png, nullptr);
    return true;
}

}  // namespace

bool LoadPngImage(const char* name, TImageTarget& target, bool* hasAlpha) {
    if (hasAlpha) *hasAlpha = false;
    // Closed on every way out.
    TFile file;
    if (!name || !file.Open(TString(name), kFileReadBinary)) {
        LogPrintf("LoadPngImage: %s: cannot open", name ? name : "");
        return false;
    }
    png_byte signature[8];
    if (file.Read(signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        LogPrintf("LoadPngImage: %s: not a PNG file", name);
        return false;
    }

    // The initial error text is what gets logged when libpng cannot even create its structures.
    TPngSession session{&file, name, &target, nullptr, nullptr, nullptr, false, false, "out of memory"};
    session.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, OnPngError, OnPngWarning);
    if (session.png) session.info = png_create_info_struct(session.png);
    bool ok = session.png && session.info && DecodePng(&session);
    png_destroy_read_struct(&session.png, &session.info, nullptr);
    std::free(session.rows);

    if (!ok && !session.refused) LogPrintf("LoadPngImage: %s: %s", name, session.error);
    if (ok && hasAlpha) *hasAlpha = session.hasAlpha;
    return ok;
}
