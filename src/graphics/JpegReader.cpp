#include "graphics/JpegReader.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <memory>

// The library's headers need size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "core/File.h"
#include "core/Log.h"

namespace {

constexpr long kWorkingMemory = 16L * 1024 * 1024;
constexpr int kReadBlock = 32768;
// A progressive file has a handful of scans; thousands only make the decoder spin.
constexpr int kMaxScans = 1000;

// Everything one decode needs, plain data only: the library leaves a failed call by longjmp,
// so no object with a destructor may sit between its frames and DecodeJpeg.
struct TJpegSession {
    jpeg_decompress_struct decoder;
    jpeg_error_mgr errors;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    jmp_buf jump;
    TFile* file;
    const char* name;
    TImageTarget* target;
    bool startOfFile;
    bool refused;  // already logged
    char message[JMSG_LENGTH_MAX];
    JOCTET buffer[kReadBlock];
};

TJpegSession* SessionOf(j_common_ptr decoder) { return static_cast<TJpegSession*>(decoder->client_data); }

void OnJpegError(j_common_ptr decoder) {
    TJpegSession* session = SessionOf(decoder);
    (*decoder->err->format_message)(decoder, session->message);
    longjmp(session->jump, 1);
}

// Warnings (a file cut short, stray bytes) go to the log instead of the standard error.
void OnJpegMessage(j_common_ptr decoder) {
    char text[JMSG_LENGTH_MAX];
    (*decoder->err->format_message)(decoder, text);
    LogPrintf("LoadJpegImage: %s: %s", SessionOf(decoder)->name, text);
}

void OnJpegProgress(j_common_ptr decoder) {
    auto* d = reinterpret_cast<j_decompress_ptr>(decoder);
    if (d->input_scan_number <= kMaxScans) return;
    TJpegSession* session = SessionOf(decoder);
    std::snprintf(session->message, sizeof session->message, "more than %d scans", kMaxScans);
    longjmp(session->jump, 1);
}

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr decoder) {
    TJpegSession* session = SessionOf(reinterpret_cast<j_common_ptr>(decoder));
    int count = FileRead(session->file, session->buffer, kReadBlock);
    if (count <= 0) {
        if (session->startOfFile) ERREXIT(decoder, JERR_INPUT_EMPTY);
        // Past the end: a fake end-of-image marker lets the decoder finish with what it has.
        WARNMS(decoder, JWRN_JPEG_EOF);
        session->buffer[0] = 0xFF;
        session->buffer[1] = JPEG_EOI;
        count = 2;
    }
    session->source.next_input_byte = session->buffer;
    session->source.bytes_in_buffer = static_cast<size_t>(count);
    session->startOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr decoder, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = decoder->src;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        FillInputBuffer(decoder);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// The only frame that holds the jump target.
bool DecodeJpeg(TJpegSession* s) {
    if (setjmp(s->jump)) return false;
    jpeg_create_decompress(&s->decoder);
    s->decoder.mem->max_memory_to_use = kWorkingMemory;
    s->decoder.progress = &s->progress;
    s->decoder.src = &s->source;

    jpeg_read_header(&s->decoder, TRUE);
    JDIMENSION width = s->decoder.image_width, height = s->decoder.image_height;
    if (!CheckImageSize("LoadJpegImage", s->name, static_cast<long>(width), static_cast<long>(height))) {
        s->refused = true;
        return false;
    }
    s->decoder.out_color_space = JCS_EXT_BGRA;  // 4-byte pixels, the fourth byte 255
    jpeg_start_decompress(&s->decoder);
    if (s->decoder.output_components != 4 || s->decoder.output_width != width || s->decoder.output_height != height)
        ERREXIT(&s->decoder, JERR_CONVERSION_NOTIMPL);
    if (!s->target->Begin(static_cast<int>(width), static_cast<int>(height), false)) {
        LogPrintf("LoadJpegImage: %s: no room for a %ux%u picture", s->name, width, height);
        s->refused = true;
        return false;
    }
    while (s->decoder.output_scanline < height) {
        const int y = static_cast<int>(s->decoder.output_scanline);
        JSAMPROW row = s->target->RowToFill(y);
        if (jpeg_read_scanlines(&s->decoder, &row, 1) != 1) ERREXIT(&s->decoder, JERR_INPUT_EOF);
        s->target->RowDone(y);
    }
    jpeg_finish_decompress(&s->decoder);
    return true;
}

}  // namespace

bool LoadJpegImage(const char* name, TImageTarget& target) {
    // Both closed and freed on every way out; they live outside the decode's error jumps.
    TFile file;
    if (!name || !file.Open(TString(name), kFileReadBinary)) {
        LogPrintf("LoadJpegImage: %s: cannot open", name ? name : "");
        return false;
    }
    // Large (32 KB read block); on the heap rather than the stack.
    auto owned = std::make_unique<TJpegSession>();
    TJpegSession* session = owned.get();
    session->file = &file;
    session->name = name;
    session->target = &target;
    session->startOfFile = true;
    session->decoder.err = jpeg_std_error(&session->errors);
    session->errors.error_exit = OnJpegError;
    session->errors.output_message = OnJpegMessage;
    session->decoder.client_data = session;
    session->progress.progress_monitor = OnJpegProgress;
    session->source.init_source = InitSource;
    session->source.fill_input_buffer = FillInputBuffer;
    session->source.skip_input_data = SkipInputData;
    session->source.resync_to_restart = jpeg_resync_to_restart;
    session->source.term_source = TermSource;

    bool ok = DecodeJpeg(session);
    if (!ok && !session->refused) LogPrintf("LoadJpegImage: %s: %s", name, session->message);
    jpeg_destroy_decompress(&session->decoder);
    return ok;
}
