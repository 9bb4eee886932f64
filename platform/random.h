#pragma once
// Seedable random numbers with the ranges game code expects: float ranges include both
// ends, integer ranges exclude the upper end.
#include "platform/context.h"
#include "platform/math.h"

#include <cassert>
#include <cstdint>

namespace aq {

class RandomSource {
public:
    explicit RandomSource(uint32_t seed = 12345) { InitState(seed); }
    void InitState(uint32_t seed);
    // Inline, like Value and Range: game code draws several numbers per object and frame.
    uint32_t NextU32() {
        // xorshift128: small, fast and identical on every platform for a given seed.
        uint32_t t = s_[0] ^ (s_[0] << 11);
        s_[0] = s_[1];
        s_[1] = s_[2];
        s_[2] = s_[3];
        s_[3] = s_[3] ^ (s_[3] >> 19) ^ t ^ (t >> 8);
        return s_[3];
    }
    // [0, 1], both ends included
    float Value() { return static_cast<float>(NextU32() & 0x7FFFFFu) / 8388607.0f; }
    float Range(float a, float b) { return a + (b - a) * Value(); }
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
    static void InitState(uint32_t seed) { source().InitState(seed); }
    static float value() { return source().Value(); }
    static float Range(float a, float b) { return source().Range(a, b); }
    static int Range(int a, int b) { return source().Range(a, b); }
    static Vector3 insideUnitSphere() { return source().InsideUnitSphere(); }
    static Vector3 onUnitSphere() { return source().OnUnitSphere(); }
    static Quaternion rotationUniform() { return source().RotationUniform(); }
    static RandomSource& source() {
        RandomSource* s = Context::current().random;
        assert(s && "no engine: create an aq::Engine first");
        return *s;
    }
};

} // namespace aq
