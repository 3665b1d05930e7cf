/*
 * Runs stream records one particle at a time on the evaluation stack. A record's Evaluate checks
 * the count and sizes of its arguments, works the result out in locals or takes it from storage,
 * and pushes it; returning false ends that particle's pass. ResultSize answers earlier, while
 * statements are compiled, so that an enclosing command knows its argument sizes. The batch
 * compiler repeats many of these checks in the same order, so a changed check or result here needs
 * the same change there, or the two ways of running a stream part.
 */
#include "particles/ParticleFunctions.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "particles/ParticleArithmetic.h"
#include "particles/ParticleRandom.h"
#include "particles/ParticleStack.h"

namespace {

// The widest value a function computes in its local.
constexpr int kMaxValueFloats = 4;

// Gives 0 when the sizes are absent or argument k was not passed, so a fade compiled with one
// argument has size 0 rather than reading past the count.
uint8_t SizeOf(uint8_t argCount, const uint8_t* argSizes, int k) { return argSizes && k < argCount ? argSizes[k] : 0; }

bool Scalars(const TParticleStack& s, int count) {
    if (s.ArgCount() != count) return false;
    for (int k = 0; k < count; ++k)
        if (s.ArgSize(k) != 1) return false;
    return true;
}

// The particle's floats from `first`, when `n` of them lie inside its members.
float* ParticleFloats(TParticleRef* p, int64_t first, int n) {
    // The sum is made in 64 bits, as `first` may come from a script number. With n = 3 and first =
    // 6 the particle needs at least 9 floats; n = 0 passes even at first equal to the count.
    if (!p || !p->mData || first < 0 || first + n > p->FloatCount()) return nullptr;
    return p->mData + first;
}

bool PushScalar(TParticleStack* s, float v) { return s->Push(&v, 1); }

}  // namespace

uint8_t FTimeScale::ResultSize(uint8_t argCount, const uint8_t* argSizes) const {
    return SizeOf(argCount, argSizes, 0);
}
bool FTimeScale::Evaluate(TParticleRef* particle, TParticleStack* s) const {
    // The size limit must hold before the loop, as the local array has room for four floats.
    if (!particle || s->ArgCount() != 1 || s->ArgSize(0) > kMaxValueFloats) return false;
    const int n = s->ArgSize(0);
    const float* a = s->Arg(0);
    const float time = particlemath::StepTime(particle->mTime);
    float r[kMaxValueFloats];
    for (int i = 0; i < n; ++i) r[i] = particlemath::TimeScaled(a[i], time);
    return s->Push(r, n);
}

// The value is the time of the current step, not the time since the particle was made.
uint8_t FAge::ResultSize(uint8_t, const uint8_t*) const { return 1; }
bool FAge::Evaluate(TParticleRef* particle, TParticleStack* s) const {
    if (!particle || s->ArgCount() != 0) return false;
    return PushScalar(s, particlemath::StepTime(particle->mTime));
}

uint8_t FExpire::ResultSize(uint8_t, const uint8_t*) const { return 1; }
bool FExpire::Evaluate(TParticleRef* particle, TParticleStack* s) const {
    if (!particle || !Scalars(*s, 1)) return false;
    const bool expire = particlemath::Expires(s->Arg(0)[0]);
    // The push comes first, so a failed one leaves the particle alive. The flag is only ever
    // cleared here: a later record whose test is false does not bring the particle back.
    if (!PushScalar(s, expire ? 1.0f : 0.0f)) return false;
    if (expire) particle->mAlive = false;
    return true;
}

uint8_t FVec::ResultSize(uint8_t argCount, const uint8_t*) const { return argCount; }
bool FVec::Evaluate(TParticleRef*, TParticleStack* s) const {
    const int n = s->ArgCount();
    // The argument count sets the width, and the floats are read on from argument 0 across the
    // entries after it. Three scalars give a vector of 3; the room check keeps that run inside the
    // stack.
    if (n < 1 || n > kMaxValueFloats || s->RoomFrom(0) < n) return false;
    float r[kMaxValueFloats];
    for (int i = 0; i < n; ++i) r[i] = s->Arg(0)[i];
    return s->Push(r, n);
}

namespace {

// a op b per component, b's floats read behind a's.
template <class Op>
bool Componentwise(TParticleStack* s, Op op) {
    if (s->ArgCount() != 2) return false;
    const int n = s->ArgSize(0);
    // Only a's size sets n. Entries lie back to back, so b starts at a + n: for n = 3 it is a[3]
    // to a[5], hence room for 2 * n floats.
    if (n > kMaxValueFloats || s->RoomFrom(0) < 2 * n) return false;
    const float* a = s->Arg(0);
    float r[kMaxValueFloats];
    for (int i = 0; i < n; ++i) r[i] = op(a[i], a[n + i]);
    return s->Push(r, n);
}

// a op s per component, s a scalar.
template <class Op>
bool ByScalar(TParticleStack* s, Op op) {
    // The scalar has to be the second argument; a scalar followed by a vector is turned down.
    if (s->ArgCount() != 2 || s->ArgSize(1) != 1) return false;
    const int n = s->ArgSize(0);
    if (n > kMaxValueFloats) return false;
    const float* a = s->Arg(0);
    const float k = s->Arg(1)[0];
    float r[kMaxValueFloats];
    for (int i = 0; i < n; ++i) r[i] = op(a[i], k);
    return s->Push(r, n);
}

}  // namespace

uint8_t FAdd::ResultSize(uint8_t argCount, const uint8_t* argSizes) const { return SizeOf(argCount, argSizes, 0); }
bool FAdd::Evaluate(TParticleRef*, TParticleStack* s) const {
    return Componentwise(s, [](float a, float b) { return a + b; });
}

uint8_t FSub::ResultSize(uint8_t argCount, const uint8_t* argSizes) const { return SizeOf(argCount, argSizes, 0); }
bool FSub::Evaluate(TParticleRef*, TParticleStack* s) const {
    return Componentwise(s, [](float a, float b) { return a - b; });
}

uint8_t FMul::ResultSize(uint8_t argCount, const uint8_t* argSizes) const { return SizeOf(argCount, argSizes, 0); }
bool FMul::Evaluate(TParticleRef*, TParticleStack* s) const {
    return ByScalar(s, [](float a, float k) { return a * k; });
}

uint8_t FDiv::ResultSize(uint8_t argCount, const uint8_t* argSizes) const { return SizeOf(argCount, argSizes, 0); }
bool FDiv::Evaluate(TParticleRef*, TParticleStack* s) const {
    return ByScalar(s, [](float a, float k) { return a / k; });
}

uint8_t FLt::ResultSize(uint8_t, const uint8_t*) const { return 1; }
bool FLt::Evaluate(TParticleRef*, TParticleStack* s) const {
    return Scalars(*s, 2) && PushScalar(s, particlemath::Less(s->Arg(0)[0], s->Arg(1)[0]));
}

uint8_t FLe::ResultSize(uint8_t, const uint8_t*) const { return 1; }
bool FLe::Evaluate(TParticleRef*, TParticleStack* s) const {
    return Scalars(*s, 2) && PushScalar(s, particlemath::LessEqual(s->Arg(0)[0], s->Arg(1)[0]));
}

namespace {

// The particle float that a (member offset, 1-based component) pair names.
float* IndexedFloat(TParticleRef* particle, const TParticleStack& s) {
    int64_t member = 0, component = 0;
    if (!particlemath::ToIndex(s.Arg(0)[0], &member) || !particlemath::ToIndex(s.Arg(1)[0], &component)) return nullptr;
    // Member offset 4 with component 1 is float 4, with component 3 float 6. The bounds check
    // covers the particle's floats as a whole, not the extent of the one member.
    return ParticleFloats(particle, member + component - 1, 1);
}

}  // namespace

uint8_t FIndex::ResultSize(uint8_t, const uint8_t*) const { return 1; }
bool FIndex::Evaluate(TParticleRef* particle, TParticleStack* s) const {
    if (!Scalars(*s, 2)) return false;
    const float* f = IndexedFloat(particle, *s);
    return f && PushScalar(s, *f);
}

uint8_t FNewIndex::ResultSize(uint8_t, const uint8_t*) const { return 1; }
bool FNewIndex::Evaluate(TParticleRef* particle, TParticleStack* s) const {
    if (!Scalars(*s, 3)) return false;
    float* f = IndexedFloat(particle, *s);
    const float v = s->Arg(2)[0];
    // The member is written only after the push succeeded, so a failing record changes nothing.
    // The pushed value lets an enclosing command use the assignment's result.
    if (!f || !PushScalar(s, v)) return false;
    *f = v;
    return true;
}

uint8_t FAssign::ResultSize(uint8_t, const uint8_t*) const { return 0; }
bool FAssign::Evaluate(TParticleRef* particle, TParticleStack* s) const {
    // Argument 0 is the value and argument 1 the offset, of which the first float counts. The
    // value's own size decides how many floats are written: 3 floats at offset 6 fill floats 6 to
    // 8.
    if (s->ArgCount() != 3 || s->ArgSize(1) < 1) return false;
    const int n = s->ArgSize(0);
    int64_t offset = 0;
    if (!particlemath::ToIndex(s->Arg(1)[0], &offset)) return false;
    float* to = ParticleFloats(particle, offset, n);
    if (!to) return false;
    const float* from = s->Arg(0);
    for (int i = 0; i < n; ++i) to[i] = from[i];
    return true;
}

uint8_t FRange::ResultSize(uint8_t argCount, const uint8_t* argSizes) const { return SizeOf(argCount, argSizes, 0); }
bool FRange::Evaluate(TParticleRef*, TParticleStack* s) const {
    if (!gRandom || s->ArgCount() != 2 || s->ArgSize(0) != s->ArgSize(1) || s->ArgSize(0) > kMaxValueFloats)
        return false;
    const int n = s->ArgSize(0);
    const float* a = s->Arg(0);
    const float* b = s->Arg(1);
    float r[kMaxValueFloats];
    // Every component takes its own draw, in component order, so a vector of 3 advances the
    // generator three times. With a = 2, b = 6 and a draw of 0.25 the result is 3.
    for (int i = 0; i < n; ++i) r[i] = a[i] + gRandom->RandomFloat() * (b[i] - a[i]);
    return s->Push(r, n);
}

// The compiled size is that of the first choice, while Evaluate pushes the picked argument at its
// own size.
uint8_t FPick::ResultSize(uint8_t argCount, const uint8_t* argSizes) const { return SizeOf(argCount, argSizes, 0); }
bool FPick::Evaluate(TParticleRef*, TParticleStack* s) const {
    if (!gRandom || s->ArgCount() < 1) return false;
    const int i = gRandom->RandomRange(0, s->ArgCount() - 1);
    return s->Push(s->Arg(i), s->ArgSize(i));
}

// Arguments run time, value, duration, value, duration, value and so on, so the first value, at
// index 1, gives the size.
uint8_t FFade::ResultSize(uint8_t argCount, const uint8_t* argSizes) const { return SizeOf(argCount, argSizes, 1); }
bool FFade::Evaluate(TParticleRef*, TParticleStack* s) const {
    const int count = s->ArgCount();
    if (count < 2 || s->ArgSize(0) < 1) return false;
    const int n = s->ArgSize(1);
    if (n > kMaxValueFloats) return false;
    // Handed to the search so that it can ask for a duration by argument index; false means that
    // argument holds no float, and the fade fails.
    const auto duration = [s](int k, float* d) {
        if (s->ArgSize(k) < 1) return false;
        *d = s->Arg(k)[0];
        return true;
    };
    particlemath::TFadePoint point;
    if (!particlemath::FindFadePoint(s->Arg(0)[0], count, duration, &point)) return false;
    const int i = point.value;
    // Outside a transition one value is pushed whole, at its own size rather than n.
    if (!point.between) return s->Push(s->Arg(i), s->ArgSize(i));
    // The next value is two arguments on, past the duration: from value 1 it is 3. Both are read
    // as n floats, so both need that much room. Values 0 and 10 at fraction 0.25 give 2.5.
    if (s->RoomFrom(i) < n || s->RoomFrom(i + 2) < n) return false;
    const float* p = s->Arg(i);
    const float* q = s->Arg(i + 2);
    float r[kMaxValueFloats];
    for (int k = 0; k < n; ++k) r[k] = particlemath::Lerp(p[k], q[k], point.fraction);
    return s->Push(r, n);
}

uint8_t F2dRadius::ResultSize(uint8_t, const uint8_t*) const { return 2; }
bool F2dRadius::Evaluate(TParticleRef*, TParticleStack* s) const {
    const int count = s->ArgCount();
    if (!gRandom || count < 1 || s->ArgSize(0) != 1 || (count == 2 && s->ArgSize(1) != 2)) return false;
    const float r = s->Arg(0)[0];
    const float u = gRandom->RandomFloat();
    // The draw becomes an angle in radians: 0.25 gives about 1.5708, a point near (0, r). There is
    // no draw for the distance, so the point lies on the circle and not within it.
    const float a = u * 2.0f * 3.1415927f;
    const float point[2] = {static_cast<float>(r * std::cos(static_cast<double>(a))),
                            static_cast<float>(r * std::sin(static_cast<double>(a)))};
    return s->Push(point, 2);
}

uint8_t F2dRotation::ResultSize(uint8_t, const uint8_t*) const { return 2; }
bool F2dRotation::Evaluate(TParticleRef*, TParticleStack* s) const {
    if (s->ArgCount() < 1 || s->ArgSize(0) != 1) return false;
    float direction[2];
    particlemath::Direction(s->Arg(0)[0], direction);
    return s->Push(direction, 2);
}

template <class T>
FPush<T>::FPush(const T& value) {
    // The bytes are copied straight into the float array, so T must be exactly kSize floats
    // without padding.
    static_assert(sizeof(T) == kSize * sizeof(float));
    std::memcpy(mValues, &value, sizeof mValues);
}
template <class T>
uint8_t FPush<T>::ResultSize(uint8_t, const uint8_t*) const {
    return kSize;
}
template <class T>
bool FPush<T>::Evaluate(TParticleRef*, TParticleStack* s) const {
    return s->Push(mValues, kSize);
}

// The template bodies live in this source file, so a further constant type must be instantiated
// here to link, and also be added to the batch compiler's type tests, which otherwise refuse the
// stream.
template class FPush<float>;
template class FPush<TVec2>;
template class FPush<TVec3>;
template class FPush<TVec4>;

uint8_t FGetParticleParam::ResultSize(uint8_t, const uint8_t*) const { return mSize; }
bool FGetParticleParam::Evaluate(TParticleRef* particle, TParticleStack* s) const {
    // A negative offset stands for a parameter function, its index being the complement: -1 is
    // parameter 0, -3 is parameter 2. That function runs on the same stack and does the pushing
    // itself.
    if (mOffset < 0) {
        const TParticleFunction* parameter = s->Parameter(~mOffset);
        return parameter && parameter->Evaluate(particle, s);
    }
    // Reads the particle as it is now, so writes by earlier records of the same pass are seen.
    const float* member = ParticleFloats(particle, mOffset, mSize);
    return member && s->Push(member, mSize);
}
