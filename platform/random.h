#pragma once
// Seedable random numbers with the ranges game code expects: float ranges include both
// ends, integer ranges exclude the upper end.
#include "platform/math.h"

#include <cstdint>

namespace aq {

class RandomSource {
public:
    explicit RandomSource(uint32_t seed = 12345) { InitState(seed); }
    void InitState(uint32_t seed);
    uint32_t NextU32();
    float Value(); // [0, 1], both ends included
    float Range(float a, float b);
    int Range(int a, int b); // [a, b); a when b <= a
    Vector3 InsideUnitSphere();
    Vector3 OnUnitSphere();
    Quaternion RotationUniform();

private:
    uint32_t s_[4];
};

// The engine's shared source.
class Random {
public:
    static void InitState(uint32_t seed);
    static float value();
    static float Range(float a, float b);
    static int Range(int a, int b);
    static Vector3 insideUnitSphere();
    static Vector3 onUnitSphere();
    static Quaternion rotationUniform();
    static RandomSource& source();
};

} // namespace aq
