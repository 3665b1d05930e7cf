/*
 * Decodes an Ogg file whole into interleaved 16-bit samples and measures level and continuity in
 * them. DecodeSound sets ok last, so a failure at any stage leaves it false, and callers should
 * look at it before measuring. The measures index the samples by frame and channel, and SeamStep
 * needs at least one frame.
 */
#include "AssetFiles.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>

#include "core/ReadWholeFile.h"
#include "sound/OggInput.h"

double TDecodedSound::At(size_t frame, int channel) const {
    return samples[frame * static_cast<size_t>(channels) + static_cast<size_t>(channel)] / 32768.0;
}

double TDecodedSound::Peak() const {
    int peak = 0;
    for (int16_t value : samples) peak = std::max(peak, std::abs(static_cast<int>(value)));
    return peak / 32768.0;
}

double TDecodedSound::Loudness(size_t window) const {
    const size_t frames = Frames();
    // A window longer than the sound is cut to its length, and the minimum of 1 keeps the divisor
    // below from being 0 through it.
    window = std::max<size_t>(std::min(window, frames), 1);
    const size_t width = static_cast<size_t>(channels);
    // Sums of squares in whole numbers: exact, so the running window never drifts.
    std::vector<uint64_t> power(frames, 0);
    for (size_t i = 0; i < frames; ++i) {
        for (size_t c = 0; c < width; ++c) {
            const int64_t value = samples[i * width + c];
            power[i] += static_cast<uint64_t>(value * value);
        }
    }
    uint64_t sum = 0, loudest = 0;
    for (size_t i = 0; i < frames; ++i) {
        // With window 2 and powers 4, 9, 1 the sums run 4, 13, 10, so 13 is kept.
        sum += power[i];
        if (i >= window) sum -= power[i - window];
        loudest = std::max(loudest, sum);
    }
    const double meanSquare = static_cast<double>(loudest) / static_cast<double>(window * width) / (32768.0 * 32768.0);
    // The logarithm of 0 is not finite; the floor gives silence -120 dB.
    return 10.0 * std::log10(std::max(meanSquare, 1e-12));
}

double TDecodedSound::SeamStep(int channel) const { return std::fabs(At(0, channel) - At(Frames() - 1, channel)); }

double TDecodedSound::LargestStepNearEnds(int channel, size_t span) const {
    double step = 0;
    const size_t frames = Frames();
    for (size_t i = 0; i + 1 < span && i + 1 < frames; ++i) {
        step = std::max(step, std::fabs(At(i + 1, channel) - At(i, channel)));
        step = std::max(step, std::fabs(At(frames - 1 - i, channel) - At(frames - 2 - i, channel)));
    }
    return step;
}

TDecodedSound DecodeSound(const std::string& name) {
    TDecodedSound sound;
    TOggMemFile copy;
    if (!ReadWholeFile(name.c_str(), &copy.data)) return sound;
    OggVorbis_File decoder;
    if (ov_open_callbacks(&copy, &decoder, nullptr, 0, OggMemoryCallbacks()) != 0) return sound;
    sound.rate = static_cast<int>(ov_info(&decoder, -1)->rate);
    sound.channels = ov_info(&decoder, -1)->channels;
    char buffer[16384];
    int section = 0;
    long got = 0;
    // Asks for little-endian signed 16-bit samples; got counts bytes, so half as many values are
    // added.
    while ((got = ov_read(&decoder, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) {
        const auto* values = reinterpret_cast<const int16_t*>(buffer);
        sound.samples.insert(sound.samples.end(), values, values + got / 2);
    }
    ov_clear(&decoder);
    // Zero is the end of the stream; a negative result is a decoding error and fails the whole
    // sound.
    sound.ok = got == 0 && !sound.samples.empty();
    return sound;
}
