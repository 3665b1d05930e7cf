/*
 * Evaluates a stream's entries in order over one shared stack, for one particle or for each live
 * one in a pool.
 */
#include "particles/ParticleStream.h"

#include "particles/ParticleStack.h"
#include "particles/TParticleCollection.h"

bool RunParticleStream(const TParticleStream& stream, TParticleRef& particle, TParticleStack& stack) {
    stack.Clear();
    for (const TParticleStreamEntry& entry : stream) {
        if (!stack.BeginCall(entry.mArgCount) || !entry.mFunction->Evaluate(&particle, &stack)) return false;
        stack.EndCall();
    }
    return true;
}

void AnimateParticles(const TParticleStream& stream, TParticleCollection& pool, TParticleRef& particle,
                      TParticleStack& stack) {
    for (int i = pool.FirstLive(); i != TParticleCollection::kNone;) {
        // Taken first, since record i may be freed below.
        const int next = pool.NextLive(i);
        particle.mData = pool.Record(i);
        particle.mAlive = true;
        // A failed pass does not end the particle: mAlive alone decides that.
        RunParticleStream(stream, particle, stack);
        if (!particle.mAlive) pool.Free(i);
        i = next;
    }
}
