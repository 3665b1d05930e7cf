#pragma once
// The moving point of one explosion, as the particle script sees it: the member "dLocus" of the
// slot's particle system evaluates to these two floats. The board writes mLocus every step and
// the particles follow it.

#include <cstdint>
#include <memory>

#include "core/ClassId.h"
#include "core/Vector.h"

class ExplosionLocus {
public:
    // The factory; its address is the class id. No script name leads here: the board hands
    // each locus to its particle system itself.
    static std::shared_ptr<ExplosionLocus> Create();
    static TClassId ClassId();

    bool IsKindOf(TClassId id) const;

    // Whatever the arguments, the value is two floats.
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const;

    // Pushes the position as one two-float entry. It reads nothing from the stack and nothing
    // of the particle, so every read in one step gives the same value.
    template <class TStack>
    bool Evaluate(const void* particle, TStack* stack) const {
        (void)particle;
        if (!stack) return false;
        const float values[2] = {mLocus.x, mLocus.y};
        stack->Push(values, 2);
        return true;
    }

    TVec2 mLocus;
};
