#pragma once
// Vector and rotation helpers with the axis conventions game code is written against:
// Y up, forward +Z, right +X; Euler angles in degrees, applied Z, then X, then Y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace aq {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat; // glm stores (w, x, y, z); construct with Quaternion(w, x, y, z)

namespace vec3 {
inline constexpr Vector3 zero{0.f, 0.f, 0.f};
inline constexpr Vector3 one{1.f, 1.f, 1.f};
inline constexpr Vector3 up{0.f, 1.f, 0.f};
inline constexpr Vector3 down{0.f, -1.f, 0.f};
inline constexpr Vector3 forward{0.f, 0.f, 1.f};
inline constexpr Vector3 back{0.f, 0.f, -1.f};
inline constexpr Vector3 right{1.f, 0.f, 0.f};
inline constexpr Vector3 left{-1.f, 0.f, 0.f};
} // namespace vec3

inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;
// Lengths at or below this normalise to zero, as game code expects of a degenerate vector.
inline constexpr float kNormalizeEpsilon = 1e-5f;

inline Quaternion identityRotation() {
    return Quaternion(1.f, 0.f, 0.f, 0.f);
}

// The small helpers are inline: game code calls them for every object and frame.
inline float Magnitude(const Vector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
inline float Distance(const Vector3& a, const Vector3& b) {
    return Magnitude(a - b);
}
// Each component divided by `d`, with the bits the plain division gives; one four-lane
// division where the machine has it, as divisions are slow and a member normalises often.
inline Vector3 DividedBy(const Vector3& v, float d) {
#if defined(__SSE2__)
    alignas(16) float o[4];
    _mm_store_ps(o, _mm_div_ps(_mm_set_ps(1.f, v.z, v.y, v.x), _mm_set1_ps(d)));
    return Vector3(o[0], o[1], o[2]);
#else
    return v / d;
#endif
}
inline Quaternion DividedBy(const Quaternion& q, float d) {
#if defined(__SSE2__)
    alignas(16) float o[4];
    _mm_store_ps(o, _mm_div_ps(_mm_set_ps(q.z, q.y, q.x, q.w), _mm_set1_ps(d)));
    return Quaternion(o[0], o[1], o[2], o[3]);
#else
    return Quaternion(q.w / d, q.x / d, q.y / d, q.z / d);
#endif
}
// glm::inverse of a rotation, bit for bit, with one four-lane division instead of four.
inline Quaternion InverseRotation(const Quaternion& q) {
    return DividedBy(glm::conjugate(q), glm::dot(q, q));
}
// Unit vector, or zero when the length is 0.00001 or less. Inline: the school and the ray
// casts normalise several vectors per member and frame.
inline Vector3 Normalized(const Vector3& v) {
    float m = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (m > kNormalizeEpsilon) return DividedBy(v, m);
    return Vector3(0.f);
}
// Moves `current` toward `target` by at most `maxDelta`; reaches it when closer than that.
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta);
inline float Clamp(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}
inline float Clamp01(float v) {
    return Clamp(v, 0.f, 1.f);
}
// t clamped to [0, 1]
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    t = Clamp01(t);
    return a + (b - a) * t;
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
float AngleBetween(const Vector3& a, const Vector3& b); // degrees, 0..180

// Rotation by Euler angles (degrees): Z first, then X, then Y.
Quaternion Euler(float x, float y, float z);
Quaternion Euler(const Vector3& e);
// Euler angles (degrees, each in [0, 360)) that Euler() maps back to q.
Vector3 EulerAngles(const Quaternion& q);
// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
// A zero forward gives the identity.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = vec3::up);
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Spherical interpolation along the shorter arc; t clamped to [0, 1].
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
float QuaternionAngle(const Quaternion& a, const Quaternion& b); // degrees
inline Quaternion Normalized(const Quaternion& q) {
    float m = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (m < 1e-12f) return identityRotation();
    return DividedBy(q, m);
}

} // namespace aq
