#pragma once
// Turns a score into finished sound: every note rendered and panned, the room added, the
// ends made seamless (music) or silent (effects), and the level normalised.

#include <vector>

#include "Score.h"

struct TPcm {
    int rate = 44100;
    std::vector<std::vector<float>> channels;  // one vector per channel, equally long

    size_t Frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

struct TLevels {
    float loudness = 0;  // dB RMS, measured as the score's loudness is meant
    float peak = 0;      // dB
};

TPcm RenderScore(const TScore& score);

// The two halves of RenderScore: the mix with its ends made seamless or silent, and the gain
// that brings it to the score's loudness without passing its ceiling.
TPcm MixScore(const TScore& score);
void Normalise(TPcm& pcm, const TScore& score);

// Music: RMS over the whole sound; effects: the loudest 400 ms (a short sound is heard by
// how loud it is while it sounds, not by the silence around it).
TLevels MeasureLevels(const TPcm& pcm, TScoreMode mode);
