#pragma once
// The sound of one note of one instrument, from its onset until it has died away.

#include <cstdint>
#include <vector>

#include "Score.h"

struct TVoiceSound {
    std::vector<float> left;
    std::vector<float> right;  // empty for a mono sound, which the mixer pans
};

// `seed` feeds the voice's noise, so that each note sounds the same on every run.
TVoiceSound RenderVoice(const TInstrument& instrument, const TScoreNote& note, int rate, uint32_t seed);

// A kit sound (kick, snare, ...), mono.
std::vector<float> RenderDrum(TDrum drum, int rate, uint32_t seed);

// Where in the stereo field each kit sound sits, added to the kit's own pan.
float DrumPan(TDrum drum);
