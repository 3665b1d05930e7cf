#pragma once
// The arithmetic of the particle functions that both runners share: the stack machine,
// which evaluates one particle at a time, and the batch runner, which evaluates a record
// over many particles at once. Both call these, so that they round alike.

#include <cmath>
#include <cstdint>

namespace particlemath {

// An offset or a component as the functions read it: the float truncated toward zero;
// false for NaN and for what no 32-bit integer holds.
inline bool ToIndex(float x, int64_t* out) {
    if (!(x > -2147483648.0f && x < 2147483648.0f)) return false;
    *out = static_cast<int64_t>(x);
    return true;
}

// The step's milliseconds as the functions read them.
inline float StepTime(uint32_t ms) { return static_cast<float>(ms); }

// A rate per second over a step of `time` milliseconds.
inline float TimeScaled(float x, float time) { return x * time / 1000.0f; }

inline float Less(float a, float b) { return a < b ? 1.0f : 0.0f; }
inline float LessEqual(float a, float b) { return a <= b ? 1.0f : 0.0f; }

// NaN compares unequal to 0 and ends the particle too.
inline bool Expires(float x) { return x != 0.0f; }

// An angle in radians as the direction (cos t, sin t).
inline void Direction(float angle, float out[2]) {
    const double t = angle;
    out[0] = static_cast<float>(std::cos(t));
    out[1] = static_cast<float>(std::sin(t));
}

// Where a time falls on a fade (t, A, d1, B, d2, C, ...) of `count` arguments: the index of
// the value reached and, when the time lies inside the segment that follows it, the fraction
// of the way to the value two arguments on.
struct TFadePoint {
    int value = 1;
    bool between = false;
    float fraction = 0;
};

// `duration(k, &d)` reads the duration argument k into d, false when it has no float; the
// fade then fails, having used up only the segments before it.
template <class Duration>
bool FindFadePoint(float t, int count, Duration duration, TFadePoint* point) {
    int i = 1;
    float d = 0;
    // Whole segments are used up first; t equal to a duration moves on to the next value.
    while (i + 1 < count) {
        if (!duration(i + 1, &d)) return false;
        if (d > t) break;
        t -= d;
        i += 2;
    }
    // A trailing duration with no value after it leaves the last value standing.
    if (i >= count) i -= 2;
    point->value = i;
    point->between = i < count - 2;
    point->fraction = point->between ? t / d : 0.0f;
    return true;
}

inline float Lerp(float p, float q, float f) { return p + f * (q - p); }

}  // namespace particlemath
