#pragma once
// One operation of the particle expression machine. A particle script's statements are
// compiled into streams of these; each one reads its arguments from the evaluation stack,
// pushes at most one result and may read or write the particle being evaluated.

#include <cstdint>
#include <memory>

#include "core/ClassId.h"

struct TParticleRef;
class TParticleStack;

class TParticleFunction {
public:
    static TClassId ClassId();

    virtual ~TParticleFunction() = default;
    virtual bool IsKindOf(TClassId id) const { return id == ClassId(); }
    // The number of floats Evaluate pushes for arguments of these sizes; `argSizes` holds
    // `argCount` bytes (it may be null when the count is 0).
    virtual uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const = 0;
    // False, with nothing pushed, when the arguments on the stack do not fit the function;
    // the particle's pass then ends.
    virtual bool Evaluate(TParticleRef* particle, TParticleStack* stack) const = 0;
};

using TParticleFactory = std::shared_ptr<TParticleFunction> (*)();

// A function class that scripts reach by name: its factory hands out the instance, and the
// factory's address is the class id. Such a class carries no state, so the records of every
// stream of every system share one instance of it.
template <class T>
class TParticleFunctionOf : public TParticleFunction {
public:
    static std::shared_ptr<TParticleFunction> Create() {
        static const std::shared_ptr<TParticleFunction> instance = std::make_shared<T>();
        return instance;
    }
    static TClassId ClassId() { return MakeClassId(&T::Create); }
    bool IsKindOf(TClassId id) const override { return id == ClassId() || TParticleFunction::IsKindOf(id); }
};
