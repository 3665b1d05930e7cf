/*
 * Encodes a whole sound in memory into an Ogg Vorbis stream. EncodeVorbis writes the three header
 * packets, feeds the samples to the analyser in chunks and drains each finished block through the
 * bitrate manager into Ogg packets and then pages, which AppendPage copies to the result. TEncoder
 * owns the library state and clears it on each return.
 */
#include "OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {

// The encoder's state, released on every path out.
struct TEncoder {
    // dsp and block refer back to info, so it has to outlive both.
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // Set once dsp and block are initialised; the destructor clears them only then.
    bool analysing = false;
    bool streaming = false;

    TEncoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    // Clears in reverse order of setup, with info last because the analyser still uses it while
    // being cleared.
    ~TEncoder() {
        if (streaming) ogg_stream_clear(&stream);
        if (analysing) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    // The library structs hold raw pointers, so a copy would free them twice.
    TEncoder(const TEncoder&) = delete;
    TEncoder& operator=(const TEncoder&) = delete;
};

// A page points into the stream's own buffers and lasts only until the next call on the stream, so
// its bytes are copied at once.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeVorbis(const TPcm& pcm, float quality, uint32_t serial, const std::string& title) {
    const int channels = static_cast<int>(pcm.channels.size());
    if (channels < 1 || channels > 2) return {};
    TEncoder encoder;
    if (vorbis_encode_init_vbr(&encoder.info, channels, pcm.rate, quality) != 0) return {};
    if (!title.empty()) vorbis_comment_add_tag(&encoder.comment, "TITLE", title.c_str());
    vorbis_analysis_init(&encoder.dsp, &encoder.info);
    vorbis_block_init(&encoder.dsp, &encoder.block);
    encoder.analysing = true;
    // The serial is an int in the stream header: any 32-bit pattern will do.
    ogg_stream_init(&encoder.stream, static_cast<int>(serial & 0x7FFFFFFFu));
    encoder.streaming = true;

    std::vector<uint8_t> out;
    ogg_packet header, commentHeader, codeHeader;
    // Vorbis requires these three packets first and in this order.
    vorbis_analysis_headerout(&encoder.dsp, &encoder.comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&encoder.stream, &header);
    ogg_stream_packetin(&encoder.stream, &commentHeader);
    ogg_stream_packetin(&encoder.stream, &codeHeader);
    ogg_page page;
    // The audio starts on a page of its own, as players expect.
    while (ogg_stream_flush(&encoder.stream, &page) != 0) AppendPage(out, page);

    const size_t frames = pcm.Frames();
    constexpr size_t kChunk = 4096;
    bool finished = false;
    // 10000 frames go in as 4096, 4096 and 1808, then a count of 0 marks the end and releases the
    // last blocks. An empty sound goes straight to that mark.
    for (size_t at = 0; !finished;) {
        const size_t count = std::min(kChunk, frames - at);
        if (count == 0) {
            vorbis_analysis_wrote(&encoder.dsp, 0);
            finished = true;
        } else {
            float** buffer = vorbis_analysis_buffer(&encoder.dsp, static_cast<int>(count));
            for (int c = 0; c < channels; ++c) {
                std::copy_n(pcm.channels[static_cast<size_t>(c)].begin() + static_cast<long>(at), count, buffer[c]);
            }
            vorbis_analysis_wrote(&encoder.dsp, static_cast<int>(count));
            at += count;
        }
        // One chunk may complete no block or several, so this drains until the analyser wants more
        // input.
        while (vorbis_analysis_blockout(&encoder.dsp, &encoder.block) == 1) {
            vorbis_analysis(&encoder.block, nullptr);
            vorbis_bitrate_addblock(&encoder.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&encoder.dsp, &packet) == 1) {
                ogg_stream_packetin(&encoder.stream, &packet);
                while (ogg_stream_pageout(&encoder.stream, &page) != 0) AppendPage(out, page);
            }
        }
    }
    while (ogg_stream_flush(&encoder.stream, &page) != 0) AppendPage(out, page);
    return out;
}
