#pragma once
// The engine's random numbers: the MT19937 generator, so that a given seed replays the same
// particles and the same game on every machine.

#include <cstdint>

class TRandom {
public:
    // Seeded with a fixed key: a new generator gives the same sequence until it is seeded.
    TRandom();

    void Seed(uint32_t seed);
    // Mixes the words into the state; with no words the key counts as a single zero word.
    void SeedArray(const uint32_t* words, int count);

    uint32_t NextU32();
    // In [0, 1): the largest draw gives 0.99999994.
    float RandomFloat();
    // From lo to hi, both included, with exactly one draw. The ends may come in either order.
    int RandomRange(int lo, int hi);

private:
    static constexpr int kStateWords = 624;

    void Twist();

    uint32_t mState[kStateWords];
    int32_t mIndex;
};
