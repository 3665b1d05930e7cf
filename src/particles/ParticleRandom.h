#pragma once
// The generator that every particle function and particle script draws from. It lives while
// any holder does (every particle system holds it): the first holder makes it, seeded from a
// new GUID, and the last one deletes it.

#include "core/TRandom.h"

extern TRandom* gRandom;

class TParticleRandomHold {
public:
    TParticleRandomHold();
    ~TParticleRandomHold();
    TParticleRandomHold(const TParticleRandomHold&) = delete;
    TParticleRandomHold& operator=(const TParticleRandomHold&) = delete;
};
