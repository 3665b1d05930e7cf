#pragma once
// The C library's rand() and srand() as the engine has always had them: a 32-bit linear
// congruential state with 15-bit results. The game draws its seeds from it, and the host's own
// rand() differs in range (its products overflow an int) and in sequence, so the engine keeps
// this one, which tests can seed and replay.

#include <cstdint>

constexpr int kRuntimeRandMax = 32767;

// Until the first call the state is as if seeded with 1.
void RuntimeSrand(uint32_t seed);

// From 0 to kRuntimeRandMax.
int RuntimeRand();
