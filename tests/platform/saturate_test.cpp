/*
 * Checks that float conversion and int arithmetic stop at the ends of the int range instead of
 * overflowing, and that NaN becomes 0.
 */
#include "platform/saturate.h"

#include <gtest/gtest.h>

#include <limits>

using namespace aq;

namespace {

TEST(Saturate, FloatsTruncateWithinTheRangeAndStopAtItsEnds) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float v;
        int want;
    } cases[] = {
        {1.9f, 1},
        {-1.9f, -1},
        {2147483648.f, kIntMax},
        {-2147483648.f, kIntMin},
        {3e9f, kIntMax},
        {-3e9f, kIntMin},
        {inf, kIntMax},
        {-inf, kIntMin},
        {std::nanf(""), 0},
        {2147483520.f, 2147483520},
    };
    for (const Case& c : cases) EXPECT_EQ(SaturatedInt(c.v), c.want) << c.v;
    EXPECT_EQ(SaturatedAdd(kIntMax, 1), kIntMax);
    EXPECT_EQ(SaturatedSub(kIntMin, 1), kIntMin);
    EXPECT_EQ(SaturatedMul(2, 1500000000), kIntMax);
    // Negating kIntMin would give 2147483648, one more than an int holds, so the result stops at
    // kIntMax.
    EXPECT_EQ(SaturatedNeg(kIntMin), kIntMax);
    EXPECT_EQ(SaturatedNeg(5), -5);
}

} // namespace
