/*
 * Synthesises drum sounds as mono samples, mixing sines of falling pitch with filtered noise under
 * exponential decays. RenderDrum takes the length from the design table, sets the filters once,
 * then computes the samples strictly in order, because the oscillator phases, noise and filters
 * carry state from one to the next. That state is local to the call, so the same drum, rate and
 * seed give the same sound. DrumPan reads the same table, leaving the placing in the stereo field
 * to the caller.
 */
#include <cmath>

#include "Dsp.h"
#include "Voices.h"

namespace {

// Length of the rendered buffer, and stereo position with negative values to the left.
struct TDrumDesign {
    double seconds;
    double pan;
};

TDrumDesign DesignOf(TDrum drum) {
    switch (drum) {
        case TDrum::kKick: return {0.6, 0.0};
        case TDrum::kSnare: return {0.4, 0.05};
        case TDrum::kHat: return {0.15, 0.25};
        case TDrum::kOpenHat: return {0.6, 0.25};
        case TDrum::kClap: return {0.45, -0.1};
        case TDrum::kTom: return {0.6, -0.2};
        case TDrum::kShaker: return {0.2, -0.3};
    }
    // Reached only by a value outside the enum; RenderDrum then returns a tenth of a second of
    // silence.
    return {0.1, 0.0};
}

// A sine whose pitch falls from `high` to `low` with time constant `fall`, dying with `decay`.
double Thump(double t, double& phase, double low, double high, double fall, double decay, int rate) {
    const double hz = low + (high - low) * std::exp(-t / fall);
    const double value = std::sin(kTwoPi * phase) * std::exp(-t / decay);
    // Phase is summed in cycles because the pitch moves: sin(kTwoPi * hz * t) would give the wrong
    // frequency while hz changes. Each partial needs a phase variable of its own.
    phase += hz / rate;
    phase -= std::floor(phase);
    return value;
}

}  // namespace

float DrumPan(TDrum drum) { return static_cast<float>(DesignOf(drum).pan); }

std::vector<float> RenderDrum(TDrum drum, int rate, uint32_t seed) {
    const TDrumDesign design = DesignOf(drum);
    std::vector<float> out(static_cast<size_t>(design.seconds * rate));
    TNoise noise(seed);
    TSvf filter, second;
    double phase = 0, phase2 = 0;
    switch (drum) {
        case TDrum::kKick: filter.Set(2500, rate, 0.1); break;
        case TDrum::kSnare: filter.Set(2400, rate, 0.25); break;
        case TDrum::kHat: filter.Set(8000, rate, 0.3); break;
        case TDrum::kOpenHat: filter.Set(7500, rate, 0.3); break;
        case TDrum::kClap: filter.Set(1300, rate, 0.45); break;
        case TDrum::kTom: filter.Set(1800, rate, 0.1); break;
        case TDrum::kShaker: filter.Set(6000, rate, 0.2); break;
    }
    // Only the shaker uses this one. Set caps the cutoff at 0.45 of the rate, so at 22050 Hz it
    // becomes about 9922 Hz.
    second.Set(12000, rate, 0.1);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double white = noise.Next();
        double value = 0;
        switch (drum) {
            case TDrum::kKick:
                value = 0.9 * Thump(t, phase, 48, 150, 0.035, 0.22, rate) +
                        0.25 * std::exp(-t / 0.003) * filter.Process(white).low;
                break;
            case TDrum::kSnare:
                // The second partial has equal low and high pitches, so it stays at 330 Hz and its
                // fall time has no effect.
                value = 0.45 * Thump(t, phase, 180, 240, 0.02, 0.07, rate) +
                        0.25 * Thump(t, phase2, 330, 330, 1.0, 0.04, rate) +
                        0.7 * std::exp(-t / 0.11) * filter.Process(white).band;
                break;
            case TDrum::kHat: value = 0.6 * std::exp(-t / 0.028) * filter.Process(white).high; break;
            case TDrum::kOpenHat: value = 0.5 * std::exp(-t / 0.16) * filter.Process(white).high; break;
            case TDrum::kClap: {
                // Three quick slaps, then the room of the last one.
                double envelope = 0;
                // The slaps start at 0, 11 and 22 ms and overlap: at 11 ms the envelope is 1 +
                // exp(-2.75), about 1.06.
                for (int k = 0; k < 3; ++k) {
                    const double since = t - 0.011 * k;
                    if (since >= 0) envelope += std::exp(-since / 0.004);
                }
                if (t > 0.022) envelope += 0.6 * std::exp(-(t - 0.022) / 0.09);
                value = 1.6 * envelope * filter.Process(white).band;
                break;
            }
            case TDrum::kTom:
                value = 0.8 * Thump(t, phase, 120, 190, 0.06, 0.22, rate) +
                        0.1 * std::exp(-t / 0.01) * filter.Process(white).band;
                break;
            case TDrum::kShaker: {
                // Rises linearly over 12 ms, then decays; fmax holds the exponential at 1 during
                // the rise. At 6 ms the envelope is 0.5.
                const double envelope = std::fmin(t / 0.012, 1.0) * std::exp(-std::fmax(t - 0.012, 0.0) / 0.05);
                value = 1.1 * envelope * second.Process(filter.Process(white).high).low;
                break;
            }
        }
        out[i] = static_cast<float>(value);
    }
    // Every kit sound ends at zero: the last 2 ms fade out.
    const size_t fade = static_cast<size_t>(rate / 500);
    // Runs backwards from the last sample, which is multiplied by 0. At 48000 Hz the fade spans 96
    // samples, and the earliest of them keeps 95/96 of its level.
    for (size_t i = 0; i < fade && i < out.size(); ++i) out[out.size() - 1 - i] *= static_cast<float>(i) / fade;
    return out;
}
