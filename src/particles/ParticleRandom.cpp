/*
 * Counts holders so that gRandom exists only while the count is above zero.
 */
#include "particles/ParticleRandom.h"

#include <cstdint>

#include "core/Guid.h"

TRandom* gRandom = nullptr;

namespace {
int gHolders = 0;
}  // namespace

TParticleRandomHold::TParticleRandomHold() {
    // Only the step from 0 to 1 makes the generator.
    if (gHolders++ > 0) return;
    uint32_t words[4];
    NewGuid(words);
    gRandom = new TRandom();
    gRandom->SeedArray(words, 4);
}

TParticleRandomHold::~TParticleRandomHold() {
    if (--gHolders > 0) return;
    delete gRandom;
    gRandom = nullptr;
}
