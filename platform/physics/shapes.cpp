// The colliders' own geometry and the exact tests of snapshot shapes: both the snapshot and
// a collider asked directly go through the same code, so they agree to the last bit.
//
// Sections:
//   spheres and the world-to-local map of a transform chain
//   snapshot shapes (sphere, box, box bounds)
//   shapes (box, sphere, ground: bounds, casts, containment)
#include "platform/physics/world.h"

#include "platform/engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace aq {
using namespace phys;

// Ray against a sphere; a ray starting inside reports nothing.
inline bool sphereHit(const Vector3& c, float r, Collider* col, const Vector3& origin, const Vector3& dir,
                      float maxDistance, RaycastHit& hit) {
    Vector3 m = origin - c;
    float b = glm::dot(m, dir);
    float cc = glm::dot(m, m) - r * r;
    if (cc <= 0.f) return false; // starts inside
    if (b > 0.f) return false;
    float disc = b * b - cc;
    if (disc < 0.f) return false;
    float t = -b - std::sqrt(disc);
    if (t < 0.f || t > maxDistance) return false;
    hit.point = origin + dir * t;
    hit.normal = Normalized(hit.point - c);
    hit.distance = t;
    hit.collider = col;
    return true;
}

// World to local of a transform chain as one affine map: local = A * world + b.
void worldToLocal(const Transform& t, glm::mat3& A, Vector3& b) {
    glm::mat3 Ap(1.f);
    Vector3 bp(0.f);
    if (t.parent()) worldToLocal(*t.parent(), Ap, bp);
    glm::mat3 R = glm::mat3_cast(glm::inverse(t.localRotation));
    const Vector3& s = t.localScale;
    Vector3 inv(s.x != 0 ? 1.f / s.x : 1.f, s.y != 0 ? 1.f / s.y : 1.f, s.z != 0 ? 1.f / s.z : 1.f);
    // Scale the rows: diag(inv) * R.
    for (int col = 0; col < 3; ++col) {
        R[col].x *= inv.x;
        R[col].y *= inv.y;
        R[col].z *= inv.z;
    }
    A = R * Ap;
    b = R * (bp - t.localPosition);
}
void Physics::World::snapSphere(const SphereCollider& c, Shape& s) {
    static_assert(sizeof(Shape) == 64, "a shape is one cache line");
    s.p = c.worldCenter();
    s.r = c.worldRadius();
}

void Physics::World::snapBox(const BoxCollider& c, Shape& s, Frame& f) {
    worldToLocal(c.transform(), f.A, s.p);
    Vector3 h = c.size * 0.5f;
    f.blo = c.center - h;
    f.bhi = c.center + h;
    f.q = c.transform().rotation();
}

// A box's world bounds from its snapshot map (local = A * world + p), instead of eight
// transformed corners: a large share of a sync's cost with many boxes. False when the map
// does not invert (a zero scale), for the caller to fall back on the corners.
bool Physics::World::boxBounds(const BoxCollider& c, Shape& s, const Frame& f) {
    glm::mat3 M = glm::inverse(f.A);
    Vector3 wc = M * (c.center - s.p);
    Vector3 h = c.size * 0.5f;
    Vector3 e =
        glm::abs(M[0]) * std::fabs(h.x) + glm::abs(M[1]) * std::fabs(h.y) + glm::abs(M[2]) * std::fabs(h.z);
    if (!finite(wc) || !finite(e)) return false;
    // Rounding slack, so the bounds never cut a hair off the shape the exact test sees.
    float pad = 1e-5f * (std::max(std::fabs(wc.x), std::max(std::fabs(wc.y), std::fabs(wc.z))) +
                         std::max(e.x, std::max(e.y, e.z)));
    s.lo = wc - e - Vector3(pad);
    s.hi = wc + e + Vector3(pad);
    return true;
}
// ---- shapes --------------------------------------------------------------------------------------

namespace {
// Slab test of a ray against an axis-aligned box in local space.
bool rayBox(const Vector3& o, const Vector3& d, const Vector3& lo, const Vector3& hi, float& tHit, int& axis,
            float& sign) {
    float tmin = -kInfinity, tmax = kInfinity;
    int enterAxis = -1;
    float enterSign = 0.f;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float inv = 1.f / d[i];
        float t1 = (lo[i] - o[i]) * inv, t2 = (hi[i] - o[i]) * inv;
        float s = -1.f;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1.f;
        }
        if (t1 > tmin) {
            tmin = t1;
            enterAxis = i;
            enterSign = s;
        }
        tmax = minf(tmax, t2);
        if (tmin > tmax) return false;
    }
    if (tmax < 0.f) return false;
    if (tmin < 0.f) {
        // Origin inside: no hit, as rays starting inside a solid shape report none.
        return false;
    }
    tHit = tmin;
    axis = enterAxis;
    sign = enterSign;
    return true;
}
} // namespace

void BoxCollider::worldBounds(Vector3& lo, Vector3& hi) const {
    const Transform& t = transform();
    Vector3 h = size * 0.5f;
    lo = Vector3(kInfinity);
    hi = Vector3(-kInfinity);
    for (int i = 0; i < 8; ++i) {
        Vector3 c(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        Vector3 w = t.TransformPoint(center + c);
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
}

bool BoxCollider::raycast(const Vector3& origin, const Vector3& dir, float maxDistance,
                          RaycastHit& hit) const {
    Physics::World::Shape s;
    Physics::World::Frame f;
    s.kind = 1;
    s.c = const_cast<BoxCollider*>(this);
    Physics::World::snapBox(*this, s, f);
    return Physics::World::hitShape(s, f, origin, dir, maxDistance, hit);
}

bool BoxCollider::contains(const Vector3& p) const {
    Vector3 l = transform().InverseTransformPoint(p) - center;
    Vector3 h = size * 0.5f;
    return std::fabs(l.x) <= h.x && std::fabs(l.y) <= h.y && std::fabs(l.z) <= h.z;
}

Vector3 SphereCollider::worldCenter() const {
    // A sphere centred on a root object (every school member's) sits at its position: the
    // rotation of a zero offset adds nothing.
    const Transform& t = transform();
    if (!t.parent() && center == vec3::zero) return t.localPosition;
    return t.TransformPoint(center);
}
float SphereCollider::worldRadius() const {
    const Transform& t = transform();
    Vector3 s = glm::abs(t.parent() ? t.lossyScale() : t.localScale);
    return radius * std::max(s.x, std::max(s.y, s.z));
}

void SphereCollider::worldBounds(Vector3& lo, Vector3& hi) const {
    Vector3 c = worldCenter();
    float r = worldRadius();
    lo = c - Vector3(r);
    hi = c + Vector3(r);
}

bool SphereCollider::raycast(const Vector3& origin, const Vector3& dir, float maxDistance,
                             RaycastHit& hit) const {
    Physics::World::Shape s;
    s.kind = 0;
    s.c = const_cast<SphereCollider*>(this);
    Physics::World::snapSphere(*this, s);
    return Physics::World::hitShape(s, Physics::World::Frame{}, origin, dir, maxDistance, hit);
}

// The exact test of a snapshot shape: the colliders' own casts go through it too, so a
// query and a collider asked directly agree to the last bit.
bool Physics::World::hitShape(const Shape& s, const Frame& f, const Vector3& origin, const Vector3& dir,
                              float maxDistance, RaycastHit& hit) {
    if (s.kind == 0) return sphereHit(s.p, s.r, s.c, origin, dir, maxDistance, hit);
    Vector3 lo0 = f.A * origin + s.p;
    Vector3 ld = f.A * dir;
    float scale = Magnitude(ld);
    if (scale < 1e-12f) return false;
    Vector3 ldn = ld / scale;
    float tl;
    int axis;
    float sign;
    if (!rayBox(lo0, ldn, f.blo, f.bhi, tl, axis, sign)) return false;
    float dist = tl / scale;
    if (dist > maxDistance) return false;
    Vector3 n(0.f);
    if (axis >= 0) n[axis] = sign;
    hit.point = origin + dir * dist;
    hit.normal = Normalized(f.q * n);
    hit.distance = dist;
    hit.collider = s.c;
    return true;
}

bool SphereCollider::contains(const Vector3& p) const {
    float r = worldRadius();
    Vector3 d = p - worldCenter();
    return glm::dot(d, d) <= r * r;
}

float GroundCollider::heightAt(float x, float z) const {
    if (resolution < 2 || heights.size() < static_cast<size_t>(resolution) * static_cast<size_t>(resolution))
        return 0.f;
    float fx = Clamp((x / size.x + 0.5f) * static_cast<float>(resolution - 1), 0.f,
                     static_cast<float>(resolution - 1));
    float fz = Clamp((z / size.y + 0.5f) * static_cast<float>(resolution - 1), 0.f,
                     static_cast<float>(resolution - 1));
    int ix = std::min(static_cast<int>(fx), resolution - 2),
        iz = std::min(static_cast<int>(fz), resolution - 2);
    float tx = fx - static_cast<float>(ix), tz = fz - static_cast<float>(iz);
    auto at = [&](int i, int k) { return heights[static_cast<size_t>(k * resolution + i)]; };
    float a = at(ix, iz) + (at(ix + 1, iz) - at(ix, iz)) * tx;
    float b = at(ix, iz + 1) + (at(ix + 1, iz + 1) - at(ix, iz + 1)) * tx;
    return a + (b - a) * tz;
}

void GroundCollider::worldBounds(Vector3& lo, Vector3& hi) const {
    bool field = resolution >= 2;
    Vector2 e = field ? size * 0.5f : extent;
    if (!field && (e.x <= 0.f || e.y <= 0.f)) {
        lo = Vector3(-kInfinity);
        hi = Vector3(kInfinity);
        return;
    }
    float ymin = 0.f, ymax = 0.f;
    for (float h : heights) {
        ymin = std::min(ymin, h);
        ymax = std::max(ymax, h);
    }
    const Transform& t = transform();
    lo = Vector3(kInfinity);
    hi = Vector3(-kInfinity);
    for (int i = 0; i < 8; ++i) {
        Vector3 c(i & 1 ? e.x : -e.x, i & 2 ? ymax : ymin, i & 4 ? e.y : -e.y);
        Vector3 w = t.TransformPoint(c);
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
}

bool GroundCollider::raycast(const Vector3& origin, const Vector3& dir, float maxDistance,
                             RaycastHit& hit) const {
    const Transform& t = transform();
    Vector3 lo0 = t.InverseTransformPoint(origin);
    Vector3 ld = t.InverseTransformPoint(origin + dir) - lo0;
    float scale = Magnitude(ld);
    if (scale < 1e-12f) return false;
    Vector3 d = ld / scale;
    float maxLocal = std::isinf(maxDistance) ? kInfinity : maxDistance * scale;
    auto inside = [&](const Vector3& p) {
        Vector2 e = resolution >= 2 ? size * 0.5f : extent;
        if (e.x <= 0.f || e.y <= 0.f) return true;
        return std::fabs(p.x) <= e.x && std::fabs(p.z) <= e.y;
    };
    float tl = -1.f;
    Vector3 nLocal = vec3::up;
    if (resolution < 2) {
        // Plane y = 0, hit from above only.
        if (d.y >= -1e-12f || lo0.y < 0.f) return false;
        tl = -lo0.y / d.y;
        if (tl > maxLocal || !inside(lo0 + d * tl)) return false;
    } else {
        // March the field in steps of a fraction of a cell, then refine by bisection.
        float cell = std::min(size.x, size.y) / static_cast<float>(resolution - 1);
        float step = cell * 0.25f;
        float ymin = 0.f, ymax = 0.f;
        for (float h : heights) {
            ymin = std::min(ymin, h);
            ymax = std::max(ymax, h);
        }
        float t0 = 0.f, t1 = maxLocal;
        // Clip to the slab between ymin and ymax.
        if (std::fabs(d.y) > 1e-12f) {
            float a = (ymax - lo0.y) / d.y, b = (ymin - lo0.y) / d.y;
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
        } else if (lo0.y < ymin || lo0.y > ymax) {
            return false;
        }
        if (std::isinf(t1)) t1 = t0 + (size.x + size.y) * 4.f;
        if (t0 > t1) return false;
        auto above = [&](float tt) {
            Vector3 p = lo0 + d * tt;
            return p.y - heightAt(p.x, p.z);
        };
        float prev = t0, fprev = above(t0);
        if (fprev < 0.f) return false;
        for (float tt = t0 + step;; tt += step) {
            float cur = std::min(tt, t1);
            float f = above(cur);
            if (f <= 0.f && inside(lo0 + d * cur)) {
                float a = prev, b = cur;
                for (int i = 0; i < 20; ++i) {
                    float m = (a + b) * 0.5f;
                    (above(m) > 0.f ? a : b) = m;
                }
                tl = b;
                break;
            }
            prev = cur;
            if (cur >= t1) return false;
        }
        Vector3 p = lo0 + d * tl;
        float e = cell * 0.5f;
        float hx = heightAt(p.x + e, p.z) - heightAt(p.x - e, p.z);
        float hz = heightAt(p.x, p.z + e) - heightAt(p.x, p.z - e);
        nLocal = Normalized(Vector3(-hx, 2.f * e, -hz));
    }
    float dist = tl / scale;
    if (dist > maxDistance) return false;
    hit.point = origin + dir * dist;
    hit.normal = Normalized(t.TransformDirection(nLocal));
    hit.distance = dist;
    hit.collider = const_cast<GroundCollider*>(this);
    return true;
}

bool GroundCollider::contains(const Vector3& p) const {
    Vector3 l = transform().InverseTransformPoint(p);
    return l.y <= heightAt(l.x, l.z);
}

} // namespace aq
