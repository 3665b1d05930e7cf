/*
 * Turns member sizes into running float offsets: sizes 3 and 1 from entry 0 give 0, 3, 4.
 */
#include "particles/ParticleStack.h"

int TParticleRef::SetMembers(int first, const uint8_t* sizes, int n) {
    if (first < 0 || first > kMaxParticleFloats) return mOffsets[mCount];
    int i = first;
    for (; i < first + n && i < kMaxParticleFloats; ++i) mOffsets[i + 1] = mOffsets[i] + sizes[i - first];
    mCount = i;
    return mOffsets[i];
}
