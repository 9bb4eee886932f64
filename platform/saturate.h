#pragma once
// The game's counts (balances, prices, incomes, needs) are 32-bit integers, reached through
// 32-bit float products and sums. These helpers stop at the ends of the 32-bit range instead
// of wrapping, so a long game or a wild data file can never turn a fortune into a debt; a
// float that is not a number counts as 0.
#include <cmath>
#include <cstdint>
#include <limits>

namespace aq {

inline constexpr int kIntMax = std::numeric_limits<int>::max();
inline constexpr int kIntMin = std::numeric_limits<int>::min();

// Truncation toward zero, as a plain cast, within the range; the ends beyond it.
inline int SaturatedInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return kIntMax;
    if (v <= -2147483648.0) return kIntMin;
    return static_cast<int>(v);
}
inline int SaturatedInt(float v) {
    return SaturatedInt(static_cast<double>(v));
}
inline int SaturatedInt(int64_t v) {
    return v > kIntMax ? kIntMax : v < kIntMin ? kIntMin : static_cast<int>(v);
}

inline int SaturatedAdd(int a, int b) {
    return SaturatedInt(static_cast<int64_t>(a) + static_cast<int64_t>(b));
}
inline int SaturatedSub(int a, int b) {
    return SaturatedInt(static_cast<int64_t>(a) - static_cast<int64_t>(b));
}
inline int SaturatedMul(int a, int b) {
    return SaturatedInt(static_cast<int64_t>(a) * static_cast<int64_t>(b));
}
// -INT_MIN does not exist: it becomes INT_MAX.
inline int SaturatedNeg(int a) {
    return a == kIntMin ? kIntMax : -a;
}

} // namespace aq
