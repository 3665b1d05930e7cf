#pragma once
// A sound of the assets decoded whole through the engine's Ogg input, and the measures the
// asset checks take of it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TDecodedSound {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved

    size_t Frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
    // -1 .. 1.
    double At(size_t frame, int channel) const;
    double Peak() const;
    // dB: the loudest RMS over any `window` frames, all channels together.
    double Loudness(size_t window) const;
    // The step from the last sample to the first, as the sound loops.
    double SeamStep(int channel) const;
    // The largest step between neighbouring samples within `span` frames of either end.
    double LargestStepNearEnds(int channel, size_t span) const;
};

// Opens `name` through the file layer and decodes it with the engine's memory callbacks.
TDecodedSound DecodeSound(const std::string& name);
