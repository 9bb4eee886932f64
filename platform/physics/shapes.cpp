// The colliders' own geometry: bounds, casts and containment of boxes, spheres and ground.
// A box's or sphere's own cast takes its snapshot shape and goes through the snapshot's exact
// test (physics/world.h), so a query and a collider asked directly agree to the last bit.
//
// Sections:
//   shapes: box, sphere, then ground (plane or height field)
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

// ---- shapes --------------------------------------------------------------------------------------

void BoxCollider::worldBounds(Vector3& lo, Vector3& hi) const {
    const Transform& t = transform();
    Vector3 h = size * 0.5f;
    // The range starts inside out, so the first corner sets both ends.
    lo = Vector3(kInfinity);
    hi = Vector3(-kInfinity);
    // The three low bits of i pick the sign on x, y and z, so i = 5 is (+x, -y, +z). All eight
    // corners are needed because rotation can make any of them the extreme one.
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
    // Fills the world-to-local map, split between f.A and s.p, and the box's local bounds. World
    // bounds and layer fields are left alone here; sync fills those for its own shapes.
    Physics::World::snapBox(*this, s, f);
    return Physics::World::hitShape(s, f, origin, dir, maxDistance, hit);
}

bool BoxCollider::contains(const Vector3& p) const {
    // In local space the transform's scale is already undone, so the plain half size is the limit.
    // With size 2 and scale 3, a point 2.4 from the centre becomes 0.8, within 1. Points on a face
    // count as inside.
    Vector3 l = transform().InverseTransformPoint(p) - center;
    Vector3 h = size * 0.5f;
    return std::fabs(l.x) <= h.x && std::fabs(l.y) <= h.y && std::fabs(l.z) <= h.z;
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
    // A sphere has no box frame to fill, so an empty one is passed.
    return Physics::World::hitShape(s, Physics::World::Frame{}, origin, dir, maxDistance, hit);
}

bool SphereCollider::contains(const Vector3& p) const {
    float r = worldRadius();
    Vector3 d = p - worldCenter();
    return glm::dot(d, d) <= r * r;
}

float GroundCollider::heightAt(float x, float z) const {
    // With too few samples for the square grid the ground reads as flat at height 0, which also
    // keeps the lookups below within the array.
    if (resolution < 2 || heights.size() < static_cast<size_t>(resolution) * static_cast<size_t>(resolution))
        return 0.f;
    // Maps x from the centred span to sample units. With resolution 5 and size.x 8, x = 1 gives
    // 2.5, halfway between samples 2 and 3. Points beyond the edge take the edge's height.
    float fx = Clamp((x / size.x + 0.5f) * static_cast<float>(resolution - 1), 0.f,
                     static_cast<float>(resolution - 1));
    float fz = Clamp((z / size.y + 0.5f) * static_cast<float>(resolution - 1), 0.f,
                     static_cast<float>(resolution - 1));
    // At the far edge fx equals resolution - 1, so the cell index is held one lower and tx becomes
    // 1. Otherwise ix + 1 would run past the row.
    int ix = std::min(static_cast<int>(fx), resolution - 2),
        iz = std::min(static_cast<int>(fz), resolution - 2);
    float tx = fx - static_cast<float>(ix), tz = fz - static_cast<float>(iz);
    auto at = [&](int i, int k) { return heights[static_cast<size_t>(k * resolution + i)]; };
    // Blends along x on two neighbouring rows, then between those rows along z.
    float a = at(ix, iz) + (at(ix + 1, iz) - at(ix, iz)) * tx;
    float b = at(ix, iz + 1) + (at(ix + 1, iz + 1) - at(ix, iz + 1)) * tx;
    return a + (b - a) * tz;
}

void GroundCollider::worldBounds(Vector3& lo, Vector3& hi) const {
    bool field = resolution >= 2;
    Vector2 e = field ? size * 0.5f : extent;
    // A plane with a zero or negative extent on either axis is unbounded.
    if (!field && (e.x <= 0.f || e.y <= 0.f)) {
        lo = Vector3(-kInfinity);
        hi = Vector3(kInfinity);
        return;
    }
    // Starting from 0 keeps that height in the range, as heightAt returns it when samples are
    // short.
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

namespace {
// Whether a local point lies over the ground's bounded part (everywhere when unbounded).
bool overGround(const GroundCollider& g, const Vector3& p) {
    Vector2 e = g.resolution >= 2 ? g.size * 0.5f : g.extent;
    // Same rule as worldBounds: a non-positive extent means no limit.
    if (e.x <= 0.f || e.y <= 0.f) return true;
    return std::fabs(p.x) <= e.x && std::fabs(p.z) <= e.y;
}

// Narrows [t0, t1] to where the ray's coordinate (origin o, direction d) lies in [lo, hi]; false
// when a ray parallel to that axis lies outside it.
bool clipAxis(float o, float d, float lo, float hi, float& t0, float& t1) {
    if (std::fabs(d) <= 1e-12f) return o >= lo && o <= hi;
    float a = (lo - o) / d, b = (hi - o) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return true;
}

// A local ray (origin o, unit direction d) against the height field within [0, maxLocal]:
// marched in steps of a fraction of a cell, then refined by bisection. The distance and the
// local normal on a hit. The march covers only the field's box (its extent in x and z, its
// lowest to its highest sample in y): a nearly level ray would otherwise march on past the
// edge for as far as it takes to leave the heights' slab, which can be kilometres.
bool marchField(const GroundCollider& g, const Vector3& o, const Vector3& d, float maxLocal, float& tl,
                Vector3& normal) {
    g.marchSteps = 0;
    float cell = std::min(g.size.x, g.size.y) / static_cast<float>(g.resolution - 1);
    float step = cell * 0.25f;
    float ymin = 0.f, ymax = 0.f;
    for (float h : g.heights) {
        ymin = std::min(ymin, h);
        ymax = std::max(ymax, h);
    }
    float t0 = 0.f, t1 = maxLocal;
    if (!clipAxis(o.y, d.y, ymin, ymax, t0, t1)) return false;
    const float slabEntry = t0;
    const Vector2 half = g.size * 0.5f;
    if (!clipAxis(o.x, d.x, -half.x, half.x, t0, t1) || !clipAxis(o.z, d.z, -half.y, half.y, t0, t1))
        return false;
    if (!(t0 <= t1)) return false;
    auto above = [&](float tt) {
        Vector3 p = o + d * tt;
        return p.y - g.heightAt(p.x, p.z);
    };
    float prev = t0, fprev = above(t0);
    if (fprev < 0.f) {
        // Below the surface where the ray enters the field through its side: the side is hit.
        // Starting below it inside the field (or coming up from under it) is no hit.
        if (!(t0 > slabEntry)) return false;
        tl = t0;
    }
    for (float tt = t0 + step; fprev >= 0.f; tt += step) {
        ++g.marchSteps;
        float cur = std::min(tt, t1);
        float f = above(cur);
        if (f <= 0.f && overGround(g, o + d * cur)) {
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
    Vector3 p = o + d * tl;
    float e = cell * 0.5f;
    float hx = g.heightAt(p.x + e, p.z) - g.heightAt(p.x - e, p.z);
    float hz = g.heightAt(p.x, p.z + e) - g.heightAt(p.x, p.z - e);
    normal = Normalized(Vector3(-hx, 2.f * e, -hz));
    return true;
}
} // namespace

bool GroundCollider::raycast(const Vector3& origin, const Vector3& dir, float maxDistance,
                             RaycastHit& hit) const {
    const Transform& t = transform();
    Vector3 lo0 = t.InverseTransformPoint(origin);
    // Subtracting two mapped points cancels the translation. The length left is local units per
    // unit of distance along dir: under a uniform scale of 2 and a unit dir it is 0.5, so a limit
    // of 10 becomes 5 and a local hit at 3 is reported at 6.
    Vector3 ld = t.InverseTransformPoint(origin + dir) - lo0;
    float scale = Magnitude(ld);
    if (scale < 1e-12f) return false;
    Vector3 d = ld / scale;
    float maxLocal = std::isinf(maxDistance) ? kInfinity : maxDistance * scale;
    float tl = -1.f;
    Vector3 nLocal = vec3::up;
    if (resolution < 2) {
        // Plane y = 0, hit from above only.
        if (d.y >= -1e-12f || lo0.y < 0.f) return false;
        // Solves for y = 0: from height 3 with d.y = -0.6, the hit is at 5.
        tl = -lo0.y / d.y;
        if (tl > maxLocal || !overGround(*this, lo0 + d * tl)) return false;
    } else if (!marchField(*this, lo0, d, maxLocal, tl, nLocal)) {
        return false;
    }
    float dist = tl / scale;
    // Converting to local units and back can round just past the limit, so it is checked again.
    if (dist > maxDistance) return false;
    // The hit is written only once every test has passed, so a miss leaves the caller's value
    // untouched.
    hit.point = origin + dir * dist;
    hit.normal = Normalized(t.TransformDirection(nLocal));
    hit.distance = dist;
    hit.collider = const_cast<GroundCollider*>(this);
    return true;
}

bool GroundCollider::contains(const Vector3& p) const {
    Vector3 l = transform().InverseTransformPoint(p);
    // Everything at or below the surface is inside, however deep. For a plane heightAt gives 0, so
    // this tests local y <= 0.
    return l.y <= heightAt(l.x, l.z);
}

} // namespace aq
