#pragma once
// Rounding and exact integer division for the set-up code, without library calls: they run
// for every span, so they must be cheap, and they must give the same answer everywhere.

#include <algorithm>
#include <cstdint>

namespace os::display {

// The nearest integer, halves going up; values are kept within +-2^52 and NaN gives 0.
inline int64_t RoundToInt(double v) {
    constexpr double kLimit = 4.0e15;
    if (!(v == v)) return 0;
    v = std::clamp(v, -kLimit, kLimit) + 0.5;
    int64_t i = static_cast<int64_t>(v);
    return (static_cast<double>(i) > v) ? i - 1 : i;
}

// floor(a / b) for b != 0 and |a|, |b| below 2^52: a double estimate, corrected exactly.
inline int64_t FloorDivide(int64_t a, int64_t b) {
    if (b < 0) a = -a, b = -b;
    int64_t q = static_cast<int64_t>(static_cast<double>(a) / static_cast<double>(b));
    while (q * b > a) --q;
    while ((q + 1) * b <= a) ++q;
    return q;
}

inline int64_t CeilDivide(int64_t a, int64_t b) { return -FloorDivide(-a, b); }

}  // namespace os::display
