// The decoder's floats turned into 16-bit samples: the same values as the decoder's own 16-bit
// output, for every channel count and length, and for chained streams whose links differ.

#include "OggFixture.h"
#include "core/File.h"
#include "core/FileMap.h"
#include "sound/FloatToPcm16.h"
#include "sound/OggInput.h"
#include "sound/TSoundData.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// What the decoder's 16-bit output makes of one float: scaled, rounded to nearest (halves to
// even), clipped.
int16_t Expected(float value) {
    // Multiplying by a power of two is exact here, so the only rounding is the one in lrintf.
    const float scaled = value * 32768.0f;
    // NaN and values out of range must be settled before lrintf, whose result would not fit an
    // int16_t. NaN counts as the lowest sample.
    if (std::isnan(scaled) || scaled <= -32768.0f) return -32768;
    if (scaled >= 32767.0f) return 32767;
    // In the default rounding mode 0.5 gives 0, while 1.5 and 2.5 both give 2.
    return static_cast<int16_t>(std::lrintf(scaled));
}

// Takes one vector per channel and returns the samples interleaved, frame by frame. Each channel
// must hold at least `frames` values.
std::vector<int16_t> Convert(const std::vector<std::vector<float>>& channels, long frames) {
    std::vector<const float*> pointers;
    for (const auto& channel : channels) pointers.push_back(channel.data());
    // One byte in, so that the output is misaligned as a caller's buffer may be.
    std::vector<uint8_t> out(frames * channels.size() * 2 + 1, 0xAA);
    FloatToPcm16(pointers.data(), static_cast<int>(channels.size()), frames, out.data() + 1);
    std::vector<int16_t> samples(frames * channels.size());
    // Samples are put together from single bytes, low byte first, since the data starts at an odd
    // offset: sample 0 is bytes 1 and 2, sample 1 is bytes 3 and 4.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(out[1 + i * 2] | out[2 + i * 2] << 8);
    return samples;
}

TEST(PcmOutputTest, EveryValueIsScaledRoundedAndClippedAsTheDecodersOwnOutput) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> edges = {0.0f,
                                      -0.0f,
                                      1.0f,
                                      -1.0f,
                                      0.5f / 32768,
                                      1.5f / 32768,
                                      -0.5f / 32768,
                                      -1.5f / 32768,
                                      2.5f / 32768,
                                      32767.5f / 32768,
                                      32766.5f / 32768,
                                      -32768.5f / 32768,
                                      1.0001f,
                                      -1.0001f,
                                      3e9f,
                                      -3e9f,
                                      inf,
                                      -inf,
                                      nan};
    // A fixed seed makes a failure repeatable. The range goes past full scale on purpose, so that
    // some random values are clipped too.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> sample(-1.2f, 1.2f);
    for (int channelCount : {1, 2, 3}) {
        // Lengths just below, at and above 8 would show a conversion that works in groups and
        // mishandles the rest; 0 must write nothing and not fail.
        for (long frames : {0L, 1L, 7L, 8L, 9L, 31L, 1000L}) {
            std::vector<std::vector<float>> channels(channelCount, std::vector<float>(frames));
            // Each third value is an edge case, shifted by one frame per channel so that edges and
            // ordinary values sit side by side. In channel 0, frame 3 takes edge 21 % 19 = 2,
            // which is 1.0. Stepping this way, 1000 frames reach all 19 edges.
            for (int c = 0; c < channelCount; ++c)
                for (long f = 0; f < frames; ++f)
                    channels[c][f] = (f + c) % 3 == 0 ? edges[(f * 7 + c) % edges.size()] : sample(random);
            const std::vector<int16_t> samples = Convert(channels, frames);
            for (long f = 0; f < frames; ++f)
                for (int c = 0; c < channelCount; ++c)
                    ASSERT_EQ(samples[f * channelCount + c], Expected(channels[c][f]))
                        << channelCount << " channels, frame " << f << " of " << frames << ", value " << channels[c][f];
        }
    }
}

// Reads the whole file through ReadPcm in pieces of `piece` bytes.
std::vector<uint8_t> ReadInPieces(const std::vector<uint8_t>& file, int piece, bool& damaged, long& links) {
    TOggMemFile source;
    source.data = file;
    OggVorbis_File decoder;
    std::vector<uint8_t> pcm;
    // Set before the open, so the caller's flag is defined even when the open fails and an empty
    // result is returned.
    damaged = false;
    if (ov_open_callbacks(&source, &decoder, nullptr, 0, OggMemoryCallbacks()) != 0) return pcm;
    links = ov_streams(&decoder);
    std::vector<uint8_t> buffer(piece);
    while (true) {
        // The bytes are appended before the flag is looked at, so sound delivered together with a
        // damage report is kept. A result of 0 without damage is the end of the file.
        int got = ReadPcm(&decoder, buffer.data(), piece, damaged);
        pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + got);
        if (got == 0 || damaged) break;
    }
    ov_clear(&decoder);
    return pcm;
}

TEST(PcmOutputTest, ReadsGiveTheDecodersOwnSamplesForPlainAndChainedStreams) {
    // 0.7 seconds of mono make 15435 frames or 30870 bytes, and 0.6 seconds of stereo make 13230
    // frames or 52920 bytes.
    const std::vector<uint8_t> mono =
        EncodeOgg({.seconds = 0.7, .channels = 1, .rate = 22050, .quality = 0.4f, .noise = 0.1f});
    const std::vector<uint8_t> stereo = EncodeOgg({.seconds = 0.6,
                                                   .channels = 2,
                                                   .rate = 22050,
                                                   .frequency = 300.0f,
                                                   .quality = 0.4f,
                                                   .noise = 0.1f,
                                                   .serial = 8});
    // Chaining is plain concatenation, and it works because the serial numbers differ: 7 by
    // default for the mono file, 8 for the stereo one. Both orders are tried, so the frame width
    // grows in one file and shrinks in the other.
    std::vector<uint8_t> chained = mono;
    chained.insert(chained.end(), stereo.begin(), stereo.end());
    const std::vector<uint8_t> chainedBack = [&] {
        std::vector<uint8_t> file = stereo;
        file.insert(file.end(), mono.begin(), mono.end());
        return file;
    }();
    // Holds a reference to the file, so the vectors above have to outlive the loop.
    struct TCase {
        const char* name;
        const std::vector<uint8_t>& file;
        long links;
    };
    for (const TCase& c : {TCase{"mono", mono, 1}, TCase{"stereo", stereo, 1}, TCase{"mono then stereo", chained, 2},
                           TCase{"stereo then mono", chainedBack, 2}}) {
        const std::vector<uint8_t> expected = DecodeOgg(c.file);
        // Without this, two empty results would compare equal and prove nothing.
        ASSERT_GT(expected.size(), 20000u) << c.name;
        // Pieces that are whole frames of both widths, and ones that fit neither.
        for (int piece : {4096, 88200, 4098, 1001}) {
            // Both start at values the checks below reject, so passing shows that ReadInPieces
            // really set them. Of the sizes, 4096 and 88200 divide by both 2 and 4, 4098 only by
            // 2, and 1001 by neither.
            bool damaged = true;
            long links = 0;
            EXPECT_EQ(ReadInPieces(c.file, piece, damaged, links), expected) << c.name << " in pieces of " << piece;
            EXPECT_EQ(links, c.links) << c.name;
            EXPECT_FALSE(damaged) << c.name << " in pieces of " << piece;
        }
    }
}

}  // namespace
