#include "particles/ParticleStack.h"

#include <cstring>

int TParticleRef::SetMembers(int first, const uint8_t* sizes, int n) {
    if (first < 0 || first > kMaxParticleFloats) return mOffsets[mCount];
    int i = first;
    for (; i < first + n && i < kMaxParticleFloats; ++i) mOffsets[i + 1] = mOffsets[i] + sizes[i - first];
    mCount = i;
    return mOffsets[i];
}

bool TParticleStack::Push(const float* values, int n) {
    if (n < 0 || n > 255 || mBase >= kMaxStackEntries || mOffsets[mBase] + n > kMaxStackFloats) return false;
    mSizes[mBase] = static_cast<uint8_t>(n);
    mOffsets[mBase + 1] = mOffsets[mBase] + n;
    if (n > 0) std::memmove(mFloats + mOffsets[mBase], values, static_cast<size_t>(n) * sizeof(float));
    mBase = mTop = static_cast<uint8_t>(mBase + 1);
    return true;
}
