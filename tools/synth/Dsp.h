#pragma once
// The small signal pieces the voices are built from: a seeded noise source, band-limited
// oscillator steps, a state-variable filter and the note envelope.

#include <cmath>
#include <cstdint>

constexpr double kTwoPi = 6.283185307179586;

// xorshift32: the same seed gives the same noise on every run.
class TNoise {
public:
    explicit TNoise(uint32_t seed) : mState(seed ? seed : 0x9E3779B9u) {}
    // Uniform in [-1, 1).
    float Next() {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return static_cast<float>(mState >> 8) / 8388608.0f - 1.0f;
    }

private:
    uint32_t mState;
};

// The correction that takes the step of a naive saw or square out of the band: t is the
// phase in [0, 1), dt the phase step per sample.
inline double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

inline double BlepSaw(double phase, double dt) { return 2.0 * phase - 1.0 - PolyBlep(phase, dt); }

inline double BlepSquare(double phase, double dt) {
    double value = phase < 0.5 ? 1.0 : -1.0;
    value += PolyBlep(phase, dt);
    double half = phase + 0.5;
    if (half >= 1.0) half -= 1.0;
    return value - PolyBlep(half, dt);
}

// Trapezoidal state-variable filter: stays stable while its cutoff moves every sample.
class TSvf {
public:
    struct TOut {
        float low, band, high;
    };
    // resonance 0..0.9; the cutoff is kept below the Nyquist frequency.
    void Set(double cutoff, double rate, double resonance) {
        const double limited = std::fmin(cutoff, rate * 0.45);
        mG = std::tan(3.141592653589793 * limited / rate);
        mK = 2.0 - 2.0 * resonance;
        mA1 = 1.0 / (1.0 + mG * (mG + mK));
    }
    TOut Process(double input) {
        const double v3 = input - mIc2;
        const double v1 = mA1 * (mIc1 + mG * v3);
        const double v2 = mIc2 + mG * v1;
        mIc1 = 2.0 * v1 - mIc1;
        mIc2 = 2.0 * v2 - mIc2;
        return {static_cast<float>(v2), static_cast<float>(v1), static_cast<float>(input - mK * v1 - v2)};
    }

private:
    double mG = 0, mK = 2, mA1 = 1, mIc1 = 0, mIc2 = 0;
};

// Attack, exponential decay to the sustain level while held, exponential release after.
class TEnvelope {
public:
    TEnvelope(double attack, double decay, double sustain, double release, double held)
        : mAttack(attack), mDecay(decay), mSustain(sustain), mRelease(release), mHeld(held) {}

    double Level(double t) const { return t < mHeld ? Held(t) : Held(mHeld) * ReleaseFactor(t); }
    // 1 while the note is held, then the fall of the release: what damps a sound that rings
    // on its own (strings, bars) once its note ends.
    double ReleaseFactor(double t) const { return t < mHeld ? 1.0 : std::exp(-(t - mHeld) * 5.0 / mRelease); }
    // How long the sound lasts: the release has fallen past -60 dB, or a struck sound with
    // nothing held has rung out.
    double Length() const {
        const double released = mHeld + mRelease * 1.4;
        if (mSustain > 0) return released;
        return std::fmin(released, mAttack + mDecay * 7.0);
    }

private:
    double Held(double t) const {
        if (t < mAttack) {
            const double x = t / mAttack;
            return x * x * (3.0 - 2.0 * x);
        }
        return mSustain + (1.0 - mSustain) * std::exp(-(t - mAttack) / mDecay);
    }

    double mAttack, mDecay, mSustain, mRelease, mHeld;
};

inline double MidiToHz(double pitch) { return 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0); }
