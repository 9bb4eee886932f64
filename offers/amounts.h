#pragma once
// The offers' amounts: 32-bit float products truncated toward zero, as the economy computes
// them, except that a product beyond the 32-bit range stops at its end instead of being
// undefined (NaN counts as 0).
#include <cmath>
#include <limits>

namespace aq {

inline int TruncCount(float v) {
    if (std::isnan(v)) return 0;
    // 2^31 is the first float above the range; every float below it converts exactly.
    if (v >= 2147483648.f) return std::numeric_limits<int>::max();
    if (v <= -2147483648.f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace aq
