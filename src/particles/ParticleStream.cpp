#include "particles/ParticleStream.h"

#include "particles/ParticleStack.h"

bool RunParticleStream(const TParticleStream& stream, TParticleRef& particle, TParticleStack& stack) {
    stack.Clear();
    for (const TParticleStreamEntry& entry : stream) {
        if (!stack.BeginCall(entry.mArgCount) || !entry.mFunction->Evaluate(&particle, &stack)) return false;
        stack.EndCall();
    }
    return true;
}
