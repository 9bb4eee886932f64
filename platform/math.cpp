#include "platform/math.h"

#include <algorithm>

namespace aq {

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
    Vector3 d = target - current;
    float dist = Magnitude(d);
    if (dist <= maxDelta || dist == 0.f) return target;
    return current + d / dist * maxDelta;
}

float AngleBetween(const Vector3& a, const Vector3& b) {
    float denom = std::sqrt((a.x * a.x + a.y * a.y + a.z * a.z) * (b.x * b.x + b.y * b.y + b.z * b.z));
    if (denom < 1e-15f) return 0.f;
    float d = Clamp(glm::dot(a, b) / denom, -1.f, 1.f);
    return std::acos(d) * kRad2Deg;
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    Vector3 n = Normalized(axis);
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return Quaternion(std::cos(h), n.x * s, n.y * s, n.z * s);
}

// AngleAxis for an axis that is already a unit vector: normalising it would give back the same
// bits, so the square root and the divisions are skipped.
static inline Quaternion unitAxisRotation(float degrees, const Vector3& n) {
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return Quaternion(std::cos(h), n.x * s, n.y * s, n.z * s);
}

Quaternion Euler(float x, float y, float z) {
    // Applied Z, then X, then Y: q = qy * qx * qz.
    return unitAxisRotation(y, vec3::up) * unitAxisRotation(x, vec3::right) *
           unitAxisRotation(z, vec3::forward);
}
Quaternion Euler(const Vector3& e) {
    return Euler(e.x, e.y, e.z);
}

static float wrap360(float a) {
    // fmod returns an angle below 360 in magnitude unchanged, and the angles here come from
    // asin and atan2 (within 180 either way), so the call is only a safeguard.
    if (!(std::fabs(a) < 360.f)) a = std::fmod(a, 360.f);
    if (a < 0.f) a += 360.f;
    if (a >= 360.f) a -= 360.f;
    return a;
}

Vector3 EulerAngles(const Quaternion& qIn) {
    // R = Ry * Rx * Rz gives m12 = -sin x, m02 = sin y cos x, m22 = cos y cos x,
    // m10 = cos x sin z, m11 = cos x cos z.
    Quaternion q = Normalized(qIn);
    float x = q.x, y = q.y, z = q.z, w = q.w;
    float m12 = 2.f * (y * z - w * x);
    float sx = Clamp(-m12, -1.f, 1.f);
    float ex = std::asin(sx), ey, ez;
    if (std::fabs(sx) < 0.999999f) {
        ey = std::atan2(2.f * (x * z + w * y), 1.f - 2.f * (x * x + y * y));
        ez = std::atan2(2.f * (x * y + w * z), 1.f - 2.f * (x * x + z * z));
    } else {
        // Gimbal lock: z folds into y.
        float m00 = 1.f - 2.f * (y * y + z * z);
        float m01 = 2.f * (x * y - w * z);
        ey = sx > 0 ? std::atan2(m01, m00) : std::atan2(-m01, m00);
        ez = 0.f;
    }
    return {wrap360(ex * kRad2Deg), wrap360(ey * kRad2Deg), wrap360(ez * kRad2Deg)};
}

// The rotation of an orthonormal basis (columns right, up, forward): glm::quat_cast's
// arithmetic, with its four-way choice of the largest component made by table lookup instead
// of a branch. The choice depends on the heading, so the branch was often mispredicted.
static Quaternion basisRotation(const glm::mat3& m) {
    float fourX = m[0][0] - m[1][1] - m[2][2];
    float fourY = m[1][1] - m[0][0] - m[2][2];
    float fourZ = m[2][2] - m[0][0] - m[1][1];
    float fourW = m[0][0] + m[1][1] + m[2][2];
    int biggest = 0;
    float big = fourW;
    if (fourX > big) {
        big = fourX;
        biggest = 1;
    }
    if (fourY > big) {
        big = fourY;
        biggest = 2;
    }
    if (fourZ > big) {
        big = fourZ;
        biggest = 3;
    }
    float val = std::sqrt(big + 1.f) * 0.5f;
    float mult = 0.25f / val;
    float a = (m[1][2] - m[2][1]) * mult, b = (m[2][0] - m[0][2]) * mult, c = (m[0][1] - m[1][0]) * mult;
    float d = (m[0][1] + m[1][0]) * mult, e = (m[2][0] + m[0][2]) * mult, f = (m[1][2] + m[2][1]) * mult;
    const float w[4] = {val, a, b, c}, x[4] = {a, val, d, e}, y[4] = {b, d, val, f}, z[4] = {c, e, f, val};
    return Quaternion(w[biggest], x[biggest], y[biggest], z[biggest]);
}

// LookRotation with the world up: a turn about y by the heading after a tilt about x by the
// pitch, both read off the direction's components, so no basis is built. The half angles'
// cosines and sines come from the whole angles' by the half-angle formulas, each taking the
// root of the larger half so that nothing cancels: two rounds of a root and a division where
// the basis took four, one after the other. False (nothing written) for a direction that is
// nearly zero or nearly along up, which the basis handles.
static bool lookUpright(const Vector3& d, Quaternion& out) {
    const float flat2 = d.x * d.x + d.z * d.z, len2 = flat2 + d.y * d.y;
    if (!(len2 > 1e-9f) || !(flat2 > 1e-8f * len2) || !std::isfinite(len2)) return false;
    const float len = std::sqrt(len2), flat = std::sqrt(flat2);
    const float cosPitch = flat / len, sinPitch = -d.y / len; // pitch within +-90 degrees
    const float cosYaw = d.z / flat, sinYaw = d.x / flat;
    const float cp = std::sqrt(0.5f * (1.f + cosPitch)); // at least cos 45 degrees
    const float sp = sinPitch / (2.f * cp);
    const float big = std::sqrt(0.5f * (1.f + std::fabs(cosYaw)));
    const float small = std::fabs(sinYaw) / (2.f * big);
    // Half the heading lies within 90 degrees either way, so its cosine is never negative.
    const float cy = cosYaw >= 0.f ? big : small;
    const float sy = std::copysign(cosYaw >= 0.f ? small : big, sinYaw);
    out = Quaternion(cy * cp, cy * sp, sy * cp, -sy * sp);
    return true;
}

Quaternion LookRotation(const Vector3& forwardIn, const Vector3& upIn) {
    if (Quaternion q; upIn == vec3::up && lookUpright(forwardIn, q)) return q;
    Vector3 f = Normalized(forwardIn);
    if (f == vec3::zero) return identityRotation();
    Vector3 r = glm::cross(upIn, f);
    float rm = Magnitude(r);
    if (rm <= kNormalizeEpsilon) {
        // Up parallel to forward: pick any perpendicular right.
        r = Normalized(glm::cross(std::fabs(f.y) < 0.9f ? vec3::up : vec3::right, f));
    } else {
        r = DividedBy(r, rm); // what Normalized gives, without a second square root
    }
    Vector3 u = glm::cross(f, r);
    // Columns of the rotation matrix are right, up, forward.
    glm::mat3 m(r, u, f);
    return Normalized(basisRotation(m));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& bIn, float t) {
    t = Clamp01(t);
    Quaternion b = bIn;
    float cosT = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    if (cosT < 0.f) {
        b = Quaternion(-b.w, -b.x, -b.y, -b.z);
        cosT = -cosT;
    }
    if (cosT > 0.9995f) {
        Quaternion r(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                     a.z + (b.z - a.z) * t);
        return Normalized(r);
    }
    // sin(theta) straight from its cosine, as (1 - c)(1 + c) keeps its precision where
    // 1 - c * c would cancel; and sin((1 - t) theta) = sin(theta) cos(t theta) - cos(theta)
    // sin(t theta). One sine-cosine pair instead of three sines, half the wait.
    const float theta = std::acos(cosT);
    const float s = std::sqrt((1.f - cosT) * (1.f + cosT));
    const float st = std::sin(t * theta), ct = std::cos(t * theta);
    const float wb = st / s, wa = ct - cosT * wb;
    return Normalized(
        Quaternion(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb));
}

float QuaternionAngle(const Quaternion& a, const Quaternion& b) {
    // Double precision: acos is too coarse near 1 in single precision for small angles.
    double d = std::fabs(double(a.w) * b.w + double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
    d = std::min(d, 1.0);
    return static_cast<float>(2.0 * std::acos(d) * 57.29577951308232);
}

} // namespace aq
