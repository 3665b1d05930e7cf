/*
 * Generates pseudo-random numbers with the MT19937 Mersenne Twister. Seeding fills the 624 state
 * words and sets mIndex to the end, so the next draw runs Twist before it reads a word. Floats and
 * ranges each use up one 32-bit draw, so a given seed and order of calls repeat the same sequence.
 */
#include "core/TRandom.h"

#include <utility>

namespace {

constexpr int kN = 624;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

// Just under 2^-32 (1 / 4294967424), so that the largest draw still rounds to a float below 1.
constexpr double kToUnit = 2.3283063671497593e-10;

constexpr uint32_t kDefaultKey[] = {0xD4C4CF4B, 0x3E2019A7, 0xE6489797, 0x5746FCB5};

}  // namespace

TRandom::TRandom() { SeedArray(kDefaultKey, 4); }

void TRandom::Seed(uint32_t seed) {
    mState[0] = seed;
    for (int i = 1; i < kN; ++i)
        mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + static_cast<uint32_t>(i);
    mIndex = kN;
}

void TRandom::SeedArray(const uint32_t* words, int count) {
    // A null or empty key is mixed in as zero words, so words is not read.
    if (!words) count = 0;
    Seed(19650218u);
    int i = 1;
    int j = 0;
    // Taking the larger count lets every key word take part and every state word from 1 up be
    // mixed, whichever array is longer.
    for (int k = count > kN ? count : kN; k > 0; --k) {
        uint32_t word = count > 0 ? words[j] : 0;
        mState[i] =
            (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1664525u)) + word + static_cast<uint32_t>(j);
        ++i;
        if (++j >= count) j = 0;
        if (i >= kN) {
            // Each step reads mState[i - 1], so the last word is copied to the front before i
            // returns to 1 and the chain goes on unbroken.
            mState[0] = mState[kN - 1];
            i = 1;
        }
    }
    for (int k = kN - 1; k > 0; --k) {
        mState[i] = (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
        if (++i >= kN) {
            mState[0] = mState[kN - 1];
            i = 1;
        }
    }
    // A fixed non-zero word keeps the state from being all zero, from which Twist would produce
    // only zeros.
    mState[0] = 0x80000000u;
    mIndex = kN;
}

void TRandom::Twist() {
    for (int i = 0; i < kN; ++i) {
        uint32_t y = (mState[i] & kUpperMask) | (mState[(i + 1) % kN] & kLowerMask);
        // Works in place: from i = 227 on, (i + 397) % 624 reaches words already renewed in this
        // pass, so the loop must run upwards.
        mState[i] = mState[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1) ? kMatrixA : 0);
    }
    mIndex = 0;
}

uint32_t TRandom::NextU32() {
    if (mIndex >= kN) Twist();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

float TRandom::RandomFloat() { return static_cast<float>(NextU32() * kToUnit); }

int TRandom::RandomRange(int lo, int hi) {
    if (hi < lo) std::swap(lo, hi);
    // The span may exceed the int range (hi - lo + 1 up to 2^32); the product stays below it.
    long double span = static_cast<long double>(hi) - lo + 1;
    // Both ends are included: for 1 to 6 the span is 6, and a draw of 0.5 gives offset 3 and
    // result 4.
    long double offset = static_cast<long double>(RandomFloat()) * span;
    return static_cast<int>(static_cast<long long>(lo) + static_cast<long long>(offset));
}
