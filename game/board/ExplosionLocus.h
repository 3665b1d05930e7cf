#pragma once
// The moving point of one explosion, as the particle script sees it: the member "dLocus" of the
// slot's particle system evaluates to these two floats. The board writes mLocus every step and
// the particles follow it.

#include <cstdint>
#include <memory>

#include "core/ClassId.h"
#include "core/Vector.h"
#include "particles/TParticleFunction.h"

class ExplosionLocus final : public TParticleFunction {
public:
    // The factory; its address is the class id. No script name leads here: the board hands
    // each locus to its particle system itself.
    static std::shared_ptr<ExplosionLocus> Create();
    static TClassId ClassId();

    bool IsKindOf(TClassId id) const override;
    // Whatever the arguments, the value is two floats.
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    // Pushes the position as one two-float entry. It reads nothing from the stack and nothing
    // of the particle, so every read in one step gives the same value.
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;

    TVec2 mLocus;
};
