#pragma once
// What a particle function works on: the particle being evaluated (TParticleRef) and the
// evaluation stack (TParticleStack), whose entries are vectors of floats.
//
// Every access is checked against the bounds below, so a stream that asks for more than the
// stack or the particle holds ends the particle's pass instead of reading past either.

#include <cstdint>
#include <span>

class TParticleFunction;

// A particle holds at most 256 floats: member offsets are single bytes.
constexpr int kMaxParticleFloats = 256;
constexpr int kMaxStackEntries = 255;
// 255 entries of at most 4 floats.
constexpr int kMaxStackFloats = 1020;

// The particle being evaluated: its floats, its members as entries (the k-th member
// allocated is entry k), the milliseconds of the step and whether it still lives.
struct TParticleRef {
    // Takes the sizes of entries first .. first+n-1 from `sizes` and lays them out one behind
    // the other from the offset of entry `first`; the entries end there. Returns the floats
    // of all entries. Refuses (returning the floats laid out so far) what would pass the
    // offset table.
    int SetMembers(int first, const uint8_t* sizes, int n);
    // Floats of the record that the members cover.
    int FloatCount() const { return mOffsets[mCount]; }

    float* mData = nullptr;
    int mOffsets[kMaxParticleFloats + 1] = {};
    int mCount = 0;
    uint32_t mTime = 0;  // 0 while a new particle is being set up
    bool mAlive = true;
};

// Argument k of the running function is entry base+k; its result goes to entry base. The
// runner opens a call over the top entries and closes it again; in between, the function
// reads its arguments and pushes.
class TParticleStack {
public:
    // `parameters` are the functions that member handles with a negative offset evaluate.
    explicit TParticleStack(std::span<TParticleFunction* const> parameters = {}) : mParameters(parameters) {}
    TParticleStack(const TParticleStack&) = delete;
    TParticleStack& operator=(const TParticleStack&) = delete;

    // An empty stack and no call open, as at the start of a particle's pass.
    void Clear() { mBase = mTop = mArgCount = 0; }
    // Opens a call over the `argCount` top entries; false when fewer are on the stack.
    bool BeginCall(uint8_t argCount) {
        if (argCount > mTop) return false;
        mBase = static_cast<uint8_t>(mTop - argCount);
        mArgCount = argCount;
        return true;
    }
    // Drops the arguments; a pushed result stays as the new top.
    void EndCall() {
        mTop = mBase;
        mArgCount = 0;
    }

    uint8_t ArgCount() const { return mArgCount; }
    uint8_t ArgSize(int k) const { return mSizes[mBase + k]; }
    const float* Arg(int k) const { return mFloats + mOffsets[mBase + k]; }
    // Floats from the start of argument k to the end of the stack's storage: what a function
    // may read from there (the operands behind the first argument included).
    int RoomFrom(int k) const { return kMaxStackFloats - mOffsets[mBase + k]; }

    // Writes the result entry at the base; false (nothing written) when it does not fit.
    // `values` may be arguments of the call: they lie at or above the base, so copying
    // forwards never overwrites a float before it is read.
    bool Push(const float* values, int n) {
        if (n < 0 || n > 255 || mBase >= kMaxStackEntries || mOffsets[mBase] + n > kMaxStackFloats) return false;
        float* to = mFloats + mOffsets[mBase];
        for (int i = 0; i < n; ++i) to[i] = values[i];
        mSizes[mBase] = static_cast<uint8_t>(n);
        mOffsets[mBase + 1] = mOffsets[mBase] + n;
        mBase = mTop = static_cast<uint8_t>(mBase + 1);
        return true;
    }

    TParticleFunction* Parameter(int index) const {
        return index >= 0 && static_cast<size_t>(index) < mParameters.size() ? mParameters[index] : nullptr;
    }

    int Top() const { return mTop; }
    uint8_t EntrySize(int i) const { return mSizes[i]; }
    const float* Entry(int i) const { return mFloats + mOffsets[i]; }

private:
    std::span<TParticleFunction* const> mParameters;
    uint8_t mBase = 0;
    uint8_t mTop = 0;
    uint8_t mArgCount = 0;
    // Entry i covers floats mOffsets[i] .. mOffsets[i+1]-1; entries below the top are always
    // laid out this way, so arguments never reach past mOffsets[mTop] <= kMaxStackFloats.
    int mOffsets[kMaxStackEntries + 1] = {};
    uint8_t mSizes[kMaxStackEntries] = {};
    float mFloats[kMaxStackFloats] = {};
};
