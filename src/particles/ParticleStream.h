#pragma once
// A compiled particle statement: its functions in post-order, each record naming how many
// stack entries it consumes, and the runner that evaluates a stream for one particle.

#include <cstdint>
#include <memory>
#include <vector>

#include "particles/TParticleFunction.h"

class TParticleCollection;
struct TParticleRef;
class TParticleStack;

// A command takes at most this many parameters.
constexpr int kMaxParticleArgs = 11;

struct TParticleStreamEntry {
    std::shared_ptr<TParticleFunction> mFunction;
    uint8_t mArgCount = 0;
    // The compiled arguments' sizes: what ResultSize was asked at compile time.
    uint8_t mArgSizes[kMaxParticleArgs] = {};
};

using TParticleStream = std::vector<TParticleStreamEntry>;

// Runs the stream over the particle from an empty stack. A record whose function refuses its
// arguments, or that asks for more entries than the stack holds, ends the pass there; what
// ran before it (a write, an expiry) stays done. False when the pass ended early.
bool RunParticleStream(const TParticleStream& stream, TParticleRef& particle, TParticleStack& stack);

// Runs the stream over every live particle of the pool, in list order, with `particle` set
// up for the members and the step; a particle it expires goes to the end of the free list
// at the end of its own pass.
void AnimateParticles(const TParticleStream& stream, TParticleCollection& pool, TParticleRef& particle,
                      TParticleStack& stack);
