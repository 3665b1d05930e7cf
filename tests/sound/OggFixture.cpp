/*
 * Makes Ogg Vorbis test data without touching the disk. EncodeOgg synthesises a sine, feeds it to
 * the Vorbis encoder and collects the finished Ogg pages in a byte vector. DecodeOgg runs the
 * library's own decoder over such a vector, with read, seek and tell callbacks that share one
 * TMemoryReader. DamageOgg cuts a page out of an encoded copy. TMemoryOgg registers bytes under a
 * name when constructed and withdraws them when destroyed, so it must outlive the reads made
 * through that name.
 */
#include "OggFixture.h"

#include "core/FileMap.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

struct TMemoryReader {
    const std::vector<uint8_t>* data;
    size_t position = 0;
};

// The subtraction cannot wrap because position never passes the end: reads stop there and
// SeekMemory clamps. At the end it copies nothing and returns 0, which the decoder takes as end of
// file.
size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
    auto* reader = static_cast<TMemoryReader*>(source);
    size_t bytes = std::min(size * count, reader->data->size() - reader->position);
    std::memcpy(out, reader->data->data() + reader->position, bytes);
    reader->position += bytes;
    return size ? bytes / size : 0;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* reader = static_cast<TMemoryReader*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? reader->position : reader->data->size();
    // A target outside the data lands on the nearest end and still counts as success, which keeps
    // the bound ReadMemory relies on.
    ogg_int64_t target = std::clamp<ogg_int64_t>(base + offset, 0, static_cast<ogg_int64_t>(reader->data->size()));
    reader->position = static_cast<size_t>(target);
    return 0;
}

long TellMemory(void* source) { return static_cast<long>(static_cast<TMemoryReader*>(source)->position); }

}  // namespace

std::vector<uint8_t> EncodeOgg(const TOggTone& tone) {
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, tone.channels, tone.rate, tone.quality);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, tone.serial);

    std::vector<uint8_t> out;
    ogg_packet header, commentHeader, codeHeader;
    // The three header packets must come before the audio. Flushing after them closes their last
    // page, so the audio starts on a page of its own.
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);

    // Moves whatever blocks the analysis has ready into the stream. It has to run after each
    // vorbis_analysis_wrote, including the final one of zero frames.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                // Small pages, so that damage to one leaves sound on both sides of it.
                while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);
            }
        }
    };

    // 0.2 seconds at 22050 Hz are 4410 frames: four chunks of 1024 and one of 314. Zero seconds
    // skip the loop and leave a valid file without samples.
    const long frames = std::lround(tone.seconds * tone.rate);
    const double step = 2.0 * M_PI * tone.frequency / tone.rate;
    uint32_t seed = 12345;
    for (long done = 0; done < frames;) {
        int chunk = static_cast<int>(std::min<long>(1024, frames - done));
        float** buffer = vorbis_analysis_buffer(&dsp, chunk);
        for (int i = 0; i < chunk; ++i) {
            float v = 0.5f * static_cast<float>(std::sin(step * (done + i)));
            for (int c = 0; c < tone.channels; ++c) {
                // The fixed seed repeats the same noise on each run. The top 24 bits, divided by
                // 2^23 and less 1, lie from -1 up to just below 1.
                seed = seed * 1664525u + 1013904223u;
                float noise = tone.noise * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
                buffer[c][i] = (c == 0 ? v : -v) + noise;
            }
        }
        vorbis_analysis_wrote(&dsp, chunk);
        drain();
        done += chunk;
    }
    // Zero frames tell the encoder that the input is over, so it releases its last blocks and
    // marks the end of the stream.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<uint8_t> DecodeOgg(const std::vector<uint8_t>& file) {
    TMemoryReader reader{&file};
    OggVorbis_File decoder;
    ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    std::vector<uint8_t> pcm;
    if (ov_open_callbacks(&reader, &decoder, nullptr, 0, callbacks) != 0) return pcm;
    char chunk[4096];
    int section = 0;
    long got;
    // A negative result, such as a hole in the data, ends the loop like the end of the file,
    // keeping what was decoded before it.
    while ((got = ov_read(&decoder, chunk, sizeof chunk, 0, 2, 1, &section)) > 0)
        pcm.insert(pcm.end(), chunk, chunk + got);
    ov_clear(&decoder);
    return pcm;
}

std::vector<uint8_t> DamageOgg(std::vector<uint8_t> file) {
    // Page starts; the headers (with their large code books) come first, and the first page
    // with a sample position holds audio.
    std::vector<size_t> pages;
    size_t firstAudio = 0;
    // A page header has 27 fixed bytes, with the sample position in the eight bytes from offset 6.
    for (size_t i = 0; i + 27 <= file.size(); ++i) {
        if (std::memcmp(&file[i], "OggS", 4) != 0) continue;
        int64_t granule = 0;
        std::memcpy(&granule, &file[i + 6], 8);
        if (granule > 0 && firstAudio == 0) firstAudio = pages.size();
        pages.push_back(i);
    }
    // A page missing from the middle of the audio: the decoder meets a hole there.
    size_t victim = firstAudio + (pages.size() - firstAudio) / 2;
    // The victim ends where the next page starts, so without a next page the copy is returned
    // whole. With 12 pages and audio from page 2, page 2 + 10 / 2 = 7 goes.
    if (victim + 1 >= pages.size()) return file;
    file.erase(file.begin() + static_cast<long>(pages[victim]), file.begin() + static_cast<long>(pages[victim + 1]));
    return file;
}

TMemoryOgg::TMemoryOgg(std::string name, std::vector<uint8_t> bytes)
    : mName(std::move(name)), mBytes(std::move(bytes)) {
    RegisterMemoryFile(mName.c_str(), mBytes.data(), mBytes.size());
}

TMemoryOgg::~TMemoryOgg() { RegisterMemoryFile(mName.c_str(), nullptr, 0); }
