/*
 * Gives particle scripts a live value: Evaluate reads mLocus afresh on each call, so moving the
 * point needs no further notice.
 */
#include "board/ExplosionLocus.h"

#include "particles/ParticleStack.h"

std::shared_ptr<ExplosionLocus> ExplosionLocus::Create() { return std::make_shared<ExplosionLocus>(); }

TClassId ExplosionLocus::ClassId() { return MakeClassId(&ExplosionLocus::Create); }

bool ExplosionLocus::IsKindOf(TClassId id) const { return id == ClassId() || TParticleFunction::IsKindOf(id); }

// Must match the number of floats Evaluate pushes.
uint8_t ExplosionLocus::ResultSize(uint8_t, const uint8_t*) const { return 2; }

bool ExplosionLocus::Evaluate(TParticleRef*, TParticleStack* stack) const {
    if (!stack) return false;
    const float values[2] = {mLocus.x, mLocus.y};
    return stack->Push(values, 2);
}
