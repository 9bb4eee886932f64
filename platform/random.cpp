#include "platform/random.h"

#include <cmath>

namespace aq {

void RandomSource::InitState(uint32_t seed) {
    uint32_t s = seed;
    for (auto& x : s_) {
        s = 1812433253u * (s ^ (s >> 30)) + 1u; // Knuth's multiplier spreads low-entropy seeds
        x = s;
    }
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

int RandomSource::Range(int a, int b) {
    if (b <= a) return a;
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(b) - a);
    return static_cast<int>(a + static_cast<int64_t>(NextU32() % span));
}

Vector3 RandomSource::InsideUnitSphere() {
    for (;;) {
        // One draw a statement: the order of a call's arguments is the compiler's choice, and a
        // seeded run must be the same under every compiler. z first keeps the sequence that
        // earlier builds drew (and seeded saves placed objects by).
        const float z = Range(-1.f, 1.f);
        const float y = Range(-1.f, 1.f);
        const float x = Range(-1.f, 1.f);
        Vector3 p(x, y, z);
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

Vector3 RandomSource::OnUnitSphere() {
    for (;;) {
        Vector3 p = InsideUnitSphere();
        float m = std::sqrt(glm::dot(p, p));
        if (m > 1e-4f) return p / m;
    }
}

Quaternion RandomSource::RotationUniform() {
    // Shoemake's method: uniform over the rotation group.
    float u1 = Value(), u2 = Value() * 6.2831853f, u3 = Value() * 6.2831853f;
    float a = std::sqrt(1.f - u1), b = std::sqrt(u1);
    return Normalized(Quaternion(b * std::cos(u3), a * std::sin(u2), a * std::cos(u2), b * std::sin(u3)));
}

} // namespace aq
