#include "Voices.h"

#include <algorithm>
#include <cmath>

#include "Dsp.h"

namespace {

// The pitch of a note at time t: its own, plus the glide of `bend` (easing out) and, on held
// notes, a gentle vibrato that comes in after a quarter of a second.
class TPitch {
public:
    TPitch(const TInstrument& instrument, float pitch)
        : mHz(MidiToHz(pitch)),
          mBend(instrument.bend),
          mBendTime(instrument.bendTime),
          mVibrato(instrument.vibrato / 100.0) {}

    double Hz(double t) const {
        double semitones = 0;
        if (mBend != 0) {
            const double x = std::fmin(t / mBendTime, 1.0);
            semitones += mBend * (1.0 - (1.0 - x) * (1.0 - x));
        }
        if (mVibrato > 0 && t > 0.25) {
            const double depth = mVibrato * std::fmin((t - 0.25) / 0.3, 1.0);
            semitones += depth * std::sin(kTwoPi * 5.0 * t);
        }
        return semitones == 0 ? mHz : mHz * std::pow(2.0, semitones / 12.0);
    }
    double Base() const { return mHz; }

private:
    double mHz, mBend, mBendTime, mVibrato;
};

TEnvelope EnvelopeOf(const TInstrument& instrument, const TScoreNote& note) {
    return TEnvelope(instrument.attack, instrument.decay, instrument.sustain, instrument.release, note.length);
}

// Filter cutoffs move slowly: their coefficients are worked out again this often.
constexpr size_t kFilterRefresh = 16;

size_t SampleCount(double seconds, int rate) { return static_cast<size_t>(std::ceil(seconds * rate)) + 1; }

// The last couple of milliseconds go to zero, so a voice never stops on a step.
void FadeTail(std::vector<float>& samples, int rate) {
    const size_t fade = std::min(samples.size(), static_cast<size_t>(rate / 500));
    for (size_t i = 0; i < fade; ++i) samples[samples.size() - 1 - i] *= static_cast<float>(i) / fade;
}

// Sine, or frequency modulation of a sine by a sine at `ratio` times its frequency with an
// index that starts at `index` and falls with time constant `indexDecay` toward `indexFloor`.
std::vector<float> Fm(const TInstrument& instrument, const TScoreNote& note, int rate, double ratio, double index,
                      double indexDecay, double indexFloor) {
    const TEnvelope envelope = EnvelopeOf(instrument, note);
    const TPitch pitch(instrument, note.pitch);
    std::vector<float> out(SampleCount(envelope.Length(), rate));
    double carrier = 0, modulator = 0;
    const double amplitude = instrument.level * note.velocity;
    const double brightness = instrument.brightness * (0.6 + 0.4 * std::fmin(note.velocity, 1.25f));
    // The index falls exponentially: one factor a sample.
    const double fall = std::exp(-1.0 / (indexDecay * rate));
    double excess = index - indexFloor;
    for (size_t i = 0; i < out.size(); ++i, excess *= fall) {
        const double t = static_cast<double>(i) / rate;
        const double hz = pitch.Hz(t);
        const double depth = brightness * (indexFloor + excess);
        out[i] = static_cast<float>(amplitude * envelope.Level(t) *
                                    std::sin(kTwoPi * carrier + depth * std::sin(kTwoPi * modulator)));
        carrier += hz / rate;
        modulator += hz * ratio / rate;
        carrier -= std::floor(carrier);
        modulator -= std::floor(modulator);
    }
    return out;
}

std::vector<float> EPiano(const TInstrument& instrument, const TScoreNote& note, int rate) {
    std::vector<float> out = Fm(instrument, note, rate, 1.0, 1.3, 0.45, 0.15);
    // The tine: a short bright partial at the start of each note.
    const double hz = MidiToHz(note.pitch) * 7.0;
    const double amplitude = 0.08 * instrument.level * note.velocity * instrument.brightness;
    for (size_t i = 0; i < out.size() && hz < rate * 0.45; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double envelope = std::exp(-t / 0.04) * std::fmin(t / 0.001, 1.0);
        if (envelope < 1e-4) break;
        out[i] += static_cast<float>(amplitude * envelope * std::sin(kTwoPi * hz * t));
    }
    return out;
}

// Plucked string: a burst of soft noise circulating in a delay line one period long, each
// pass averaged with its neighbour (which dulls it the way a string loses its overtones).
std::vector<float> Pluck(const TInstrument& instrument, const TScoreNote& note, int rate, uint32_t seed) {
    const TEnvelope envelope = EnvelopeOf(instrument, note);
    const double hz = MidiToHz(note.pitch);
    const double period = rate / hz;
    const size_t burstLength = static_cast<size_t>(period);
    std::vector<double> burst(burstLength);
    TNoise noise(seed);
    // Brighter plucks start from rougher noise.
    const double smoothing = std::clamp(0.85 - 0.3 * instrument.brightness, 0.05, 0.95);
    double smooth = 0, mean = 0;
    for (double& value : burst) {
        smooth = smooth * smoothing + noise.Next() * (1.0 - smoothing);
        value = smooth;
        mean += value;
    }
    mean /= static_cast<double>(burstLength);
    double energy = 1e-12;
    for (double& value : burst) {
        value -= mean;
        energy += value * value;
    }
    // Scaled by its RMS, not its peak: a string is heard by the energy it was given.
    const double rms = std::sqrt(energy / static_cast<double>(burstLength));
    // Each pass round the loop loses what makes the note fall 60 dB in `decay` seconds; the
    // average of two taps delays by half a sample more, which the read position takes back.
    const double loss = std::pow(0.001, 1.0 / (hz * std::fmax(instrument.decay, 0.05)));
    const double delay = period - 0.5;
    const size_t size = burstLength + 4;
    std::vector<double> history(size, 0.0);
    auto read = [&](double at) {
        if (at < 0) return 0.0;
        const size_t index = static_cast<size_t>(at);
        const double fraction = at - static_cast<double>(index);
        return history[index % size] * (1.0 - fraction) + history[(index + 1) % size] * fraction;
    };
    // The loop itself falls 60 dB in `decay`: no need to run the envelope's longer ring.
    const double seconds = std::fmin(envelope.Length(), instrument.decay * 1.1);
    std::vector<float> out(SampleCount(seconds, rate));
    const double amplitude = 0.5 * instrument.level * note.velocity / rms;
    for (size_t n = 0; n < out.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        const double at = static_cast<double>(n) - delay;
        double value = loss * 0.5 * (read(at) + read(at - 1.0));
        if (n < burstLength) value += burst[n];
        history[n % size] = value;
        // The string rings on its own while held; the envelope's release damps it after.
        // The first 2 ms swell in, so the strike does not start on a step.
        out[n] = static_cast<float>(amplitude * value * envelope.ReleaseFactor(t) * std::fmin(t / 0.002, 1.0));
    }
    return out;
}

TVoiceSound Pad(const TInstrument& instrument, const TScoreNote& note, int rate) {
    const TEnvelope envelope = EnvelopeOf(instrument, note);
    const TPitch pitch(instrument, note.pitch);
    const size_t count = SampleCount(envelope.Length(), rate);
    TVoiceSound sound{std::vector<float>(count), std::vector<float>(count)};
    // Two saws a side, detuned against each other, for a slow shimmer between the channels.
    const double cents[4] = {-instrument.detune, instrument.detune * 0.5, instrument.detune, -instrument.detune * 0.5};
    double phases[4] = {0.0, 0.31, 0.62, 0.17};
    double ratios[4];
    for (int k = 0; k < 4; ++k) ratios[k] = std::pow(2.0, cents[k] / 1200.0);
    TSvf filters[2];
    const double amplitude = instrument.level * note.velocity * 0.35;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double hz = pitch.Hz(t);
        const double shape = envelope.Level(t);
        const double level = amplitude * shape;
        double sides[2] = {0, 0};
        for (int k = 0; k < 4; ++k) {
            const double dt = hz * ratios[k] / rate;
            sides[k % 2] += BlepSaw(phases[k], dt);
            phases[k] += dt;
            phases[k] -= std::floor(phases[k]);
        }
        // The filter opens a little with the swell of the note.
        const double cutoff = instrument.cutoff * (0.7 + 0.3 * shape);
        for (int side = 0; side < 2; ++side) {
            if (i % kFilterRefresh == 0) filters[side].Set(cutoff, rate, instrument.resonance);
            const float filtered = filters[side].Process(sides[side]).low;
            (side == 0 ? sound.left : sound.right)[i] = static_cast<float>(level * filtered);
        }
    }
    FadeTail(sound.left, rate);
    FadeTail(sound.right, rate);
    return sound;
}

std::vector<float> Bass(const TInstrument& instrument, const TScoreNote& note, int rate) {
    const TEnvelope envelope = EnvelopeOf(instrument, note);
    const TPitch pitch(instrument, note.pitch);
    std::vector<float> out(SampleCount(envelope.Length(), rate));
    TSvf filter;
    double phase = 0;
    const double amplitude = instrument.level * note.velocity;
    const double drive = std::tanh(1.6);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double dt = pitch.Hz(t) / rate;
        const double body = std::sin(kTwoPi * phase) + 0.3 * std::sin(2.0 * kTwoPi * phase) + 0.18 * BlepSaw(phase, dt);
        if (i % kFilterRefresh == 0) {
            filter.Set(instrument.cutoff * (1.0 + 2.5 * std::exp(-t / 0.06)), rate, instrument.resonance);
        }
        const double shaped = std::tanh(1.6 * filter.Process(body).low) / drive;
        out[i] = static_cast<float>(amplitude * envelope.Level(t) * shaped);
        phase += dt;
        phase -= std::floor(phase);
    }
    return out;
}

std::vector<float> Lead(const TInstrument& instrument, const TScoreNote& note, int rate) {
    const TEnvelope envelope = EnvelopeOf(instrument, note);
    const TPitch pitch(instrument, note.pitch);
    std::vector<float> out(SampleCount(envelope.Length(), rate));
    TSvf filter;
    double phase = 0;
    const double amplitude = instrument.level * note.velocity * 0.6;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double dt = pitch.Hz(t) / rate;
        const double tone = 0.6 * BlepSquare(phase, dt) + 0.4 * BlepSaw(phase, dt);
        if (i % kFilterRefresh == 0) {
            filter.Set(instrument.cutoff * (1.0 + 1.2 * std::exp(-t / 0.12)), rate, instrument.resonance);
        }
        out[i] = static_cast<float>(amplitude * envelope.Level(t) * filter.Process(tone).low);
        phase += dt;
        phase -= std::floor(phase);
    }
    return out;
}

// Struck bar or block: a few partials at fixed ratios, the higher ones dying sooner, and for
// `click` a short noise tick at the strike.
std::vector<float> Struck(const TInstrument& instrument, const TScoreNote& note, int rate, uint32_t seed,
                          const double (&ratios)[3], const double (&weights)[3], const double (&decays)[3],
                          double click) {
    const TEnvelope envelope = EnvelopeOf(instrument, note);
    const TPitch pitch(instrument, note.pitch);
    std::vector<float> out(SampleCount(envelope.Length(), rate));
    double phases[3] = {0, 0, 0};
    TNoise noise(seed);
    TSvf clickFilter;
    clickFilter.Set(3000.0, rate, 0.3);
    const double amplitude = instrument.level * note.velocity;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double hz = pitch.Hz(t);
        double value = 0;
        for (int k = 0; k < 3; ++k) {
            const double weight = k == 0 ? weights[k] : weights[k] * instrument.brightness;
            if (hz * ratios[k] < rate * 0.45)
                value += weight * std::exp(-t / (instrument.decay * decays[k])) * std::sin(kTwoPi * phases[k]);
            phases[k] += hz * ratios[k] / rate;
            phases[k] -= std::floor(phases[k]);
        }
        if (click > 0 && t < 0.01) value += click * std::exp(-t / 0.0015) * clickFilter.Process(noise.Next()).band;
        const double attack = std::fmin(t / std::fmax(instrument.attack, 1e-4), 1.0);
        // The partials carry their own decay; the envelope only shapes the release.
        out[i] = static_cast<float>(amplitude * attack * envelope.ReleaseFactor(t) * value);
    }
    return out;
}

// Air: noise through a band filter whose centre glides from `cutoff` to `sweep`.
std::vector<float> Noise(const TInstrument& instrument, const TScoreNote& note, int rate, uint32_t seed) {
    const TEnvelope envelope = EnvelopeOf(instrument, note);
    std::vector<float> out(SampleCount(envelope.Length(), rate));
    TNoise noise(seed);
    TSvf filter;
    const double target = instrument.sweep > 0 ? instrument.sweep : instrument.cutoff;
    const double span = std::fmax(note.length, 0.01);
    const double amplitude = instrument.level * note.velocity;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double x = std::fmin(t / span, 1.0);
        if (i % kFilterRefresh == 0) {
            filter.Set(instrument.cutoff * std::pow(target / instrument.cutoff, x), rate, instrument.resonance);
        }
        out[i] = static_cast<float>(amplitude * envelope.Level(t) * filter.Process(noise.Next()).band);
    }
    return out;
}

}  // namespace

TVoiceSound RenderVoice(const TInstrument& instrument, const TScoreNote& note, int rate, uint32_t seed) {
    TVoiceSound sound;
    switch (instrument.type) {
        case TVoiceType::kSine: sound.left = Fm(instrument, note, rate, 1.0, 0.0, 1.0, 0.0); break;
        case TVoiceType::kBell: sound.left = Fm(instrument, note, rate, 3.5, 1.6, 0.35, 0.25); break;
        case TVoiceType::kEPiano: sound.left = EPiano(instrument, note, rate); break;
        case TVoiceType::kPluck: sound.left = Pluck(instrument, note, rate, seed); break;
        case TVoiceType::kPad: return Pad(instrument, note, rate);
        case TVoiceType::kBass: sound.left = Bass(instrument, note, rate); break;
        case TVoiceType::kLead: sound.left = Lead(instrument, note, rate); break;
        case TVoiceType::kMarimba:
            sound.left =
                Struck(instrument, note, rate, seed, {1.0, 3.93, 9.2}, {1.0, 0.28, 0.08}, {1.0, 0.25, 0.08}, 0.0);
            break;
        case TVoiceType::kWood:
            sound.left =
                Struck(instrument, note, rate, seed, {1.0, 2.57, 4.36}, {1.0, 0.5, 0.22}, {1.0, 0.55, 0.3}, 0.35);
            break;
        case TVoiceType::kPop:
            sound.left = Struck(instrument, note, rate, seed, {1.0, 2.0, 3.0}, {1.0, 0.3, 0.1}, {1.0, 0.5, 0.3}, 0.1);
            break;
        case TVoiceType::kNoise: sound.left = Noise(instrument, note, rate, seed); break;
        case TVoiceType::kKit: {
            sound.left = RenderDrum(note.drum, rate, seed);
            const float gain = instrument.level * note.velocity;
            for (float& value : sound.left) value *= gain;
            break;
        }
    }
    FadeTail(sound.left, rate);
    return sound;
}
