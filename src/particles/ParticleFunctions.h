#pragma once
// The particle functions that scripts reach by name (the operators and accessors of values
// and members, and the "f" functions), and the constants and member reads the compiler makes
// itself. Every result is built in a local of at most four floats before one push, so a value
// wider than four floats is refused by every function that computes one.

#include "core/Vector.h"
#include "particles/TParticleFunction.h"

// Each component x of the argument becomes x * time / 1000: a rate per second over the step.
class FTimeScale final : public TParticleFunctionOf<FTimeScale> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};

// The step's milliseconds.
class FAge final : public TParticleFunctionOf<FAge> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};

// Ends the particle when its argument is not 0 (NaN included): pushes 1, else 0.
class FExpire final : public TParticleFunctionOf<FExpire> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};

// One to four floats starting at the first argument, as one value.
class FVec final : public TParticleFunctionOf<FVec> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};

// a + b and a - b per component; b's floats are read behind a's, so only equal sizes mean
// anything.
class FAdd final : public TParticleFunctionOf<FAdd> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};
class FSub final : public TParticleFunctionOf<FSub> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};

// A value times or divided by a scalar.
class FMul final : public TParticleFunctionOf<FMul> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};
class FDiv final : public TParticleFunctionOf<FDiv> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};

// 1 when scalar a < b (a <= b), else 0.
class FLt final : public TParticleFunctionOf<FLt> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};
class FLe final : public TParticleFunctionOf<FLe> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};

// (member offset, 1-based component): reads that float of the particle.
class FIndex final : public TParticleFunctionOf<FIndex> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};

// (member offset, 1-based component, value): writes that float of the particle, pushes value.
class FNewIndex final : public TParticleFunctionOf<FNewIndex> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};

// (value, float offset, size): copies the value into the particle from that offset; the size
// is not read. Pushes nothing.
class FAssign final : public TParticleFunctionOf<FAssign> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};

// Per component a random value between a and b.
class FRange final : public TParticleFunctionOf<FRange> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};

// One of the arguments, chosen at random.
class FPick final : public TParticleFunctionOf<FPick> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};

// (t, A, d1, B, d2, C, ...): from A to B over d1 milliseconds, then to C over d2, ...; the
// last value stays after the last segment, and a negative t extrapolates the first.
class FFade final : public TParticleFunctionOf<FFade> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};

// A random point on the circle of radius r about the origin. An optional 2-float second
// argument is checked for its size only.
class F2dRadius final : public TParticleFunctionOf<F2dRadius> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};

// An angle in radians as the direction (cos t, sin t).
class F2dRotation final : public TParticleFunctionOf<F2dRotation> {
public:
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;
};

// A constant of 1 to 4 floats, whatever the arguments.
template <class T>
class FPush final : public TParticleFunction {
public:
    static constexpr int kSize = sizeof(T) / sizeof(float);
    explicit FPush(const T& value);
    const float* GetValues() const { return mValues; }
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;

private:
    float mValues[kSize];
};

extern template class FPush<float>;
extern template class FPush<TVec2>;
extern template class FPush<TVec3>;
extern template class FPush<TVec4>;

// A member of the particle (offset >= 0: `size` floats from there) or, for a negative
// offset, the system's parameter function number ~offset evaluated in its place.
class FGetParticleParam final : public TParticleFunction {
public:
    FGetParticleParam(int16_t offset, uint8_t size) : mOffset(offset), mSize(size) {}
    int16_t GetOffset() const { return mOffset; }
    uint8_t GetSize() const { return mSize; }
    uint8_t ResultSize(uint8_t argCount, const uint8_t* argSizes) const override;
    bool Evaluate(TParticleRef* particle, TParticleStack* stack) const override;

private:
    int16_t mOffset;
    uint8_t mSize;
};
