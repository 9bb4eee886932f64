#pragma once
// The physics' arithmetic kernels: small helpers every ray loop shares, and each four-wide
// (SSE2) kernel beside its scalar twin. A build without SSE2 (-U__SSE2__) runs the twins;
// with SSE2 both are compiled, and the tests hold the one against the other bit for bit.
//
// Sections:
//   helpers: min and max by value, finiteness, the slab test, a ray's segment bounds
//   lane tables
//   spheres ahead of a ray, four at a time (grid walks and neighbourhood casts)
//   centres near a point, a row at a time (gathering a neighbourhood)
//   several rays against four spheres (fan casts)
#ifndef AQ_PHYSICS_INTERNALS
#error "platform/physics/kernels.h belongs to the physics' own sources"
#endif
#include "platform/math.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace aq::phys {

inline constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- helpers ----------------------------------------------------------------------------------------

// By value: std::min and std::max return references, which the compiler turns into stack
// round trips and branches in the ray loops. The same results, NaN operands included.
inline float minf(float a, float b) {
    return b < a ? b : a;
}
inline float maxf(float a, float b) {
    return a < b ? b : a;
}

inline bool finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Slab test of a ray (origin, inverse direction) against a box, within [0, maxT]. Written
// out per axis: the vector's indexed access goes through a switch and costs several times more.
inline bool slab(const Vector3& o, const Vector3& inv, const Vector3& lo, const Vector3& hi, float maxT) {
    float ax = (lo.x - o.x) * inv.x, bx = (hi.x - o.x) * inv.x;
    float ay = (lo.y - o.y) * inv.y, by = (hi.y - o.y) * inv.y;
    float az = (lo.z - o.z) * inv.z, bz = (hi.z - o.z) * inv.z;
    float t0 = maxf(maxf(minf(ax, bx), minf(ay, by)), maxf(minf(az, bz), 0.f));
    float t1 = minf(minf(maxf(ax, bx), maxf(ay, by)), minf(maxf(az, bz), maxT));
    return t0 <= t1;
}

// The bounds of a ray's stretch [0, maxT]: a collider or a grid level whose bounds miss them
// is skipped for a few comparisons (the school's rays are about a metre long). An unbounded
// ray's bounds are unbounded along every axis it moves on.
struct Segment {
    float lo[3], hi[3];
    Segment(const Vector3& o, const Vector3& d, float maxT) {
        const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
        const bool unbounded = std::isinf(maxT);
        for (int a = 0; a < 3; ++a) {
            float e = os[a];
            if (ds[a] != 0.f) e = unbounded ? (ds[a] > 0.f ? kInf : -kInf) : os[a] + ds[a] * maxT;
            // Slack for the rounding of the end point: the exact tests take t <= maxT.
            float pad = 1e-5f * (std::fabs(os[a]) + (unbounded ? 0.f : std::fabs(ds[a] * maxT))) + 1e-6f;
            lo[a] = minf(os[a], e) - pad;
            hi[a] = maxf(os[a], e) + pad;
        }
    }
    bool touches(const Vector3& l, const Vector3& h) const {
        return l.x <= hi[0] && h.x >= lo[0] && l.y <= hi[1] && h.y >= lo[1] && l.z <= hi[2] && h.z >= lo[2];
    }
    bool touches(const float l[3], const float h[3]) const {
        return l[0] <= hi[0] && h[0] >= lo[0] && l[1] <= hi[1] && h[1] >= lo[1] && l[2] <= hi[2] &&
               h[2] >= lo[2];
    }
};

// ---- lane tables, shared by the kernels and their callers -------------------------------------------

// For a four-lane mask: byte k - 1 holds how many of lanes 0..k-1 are set (k = 1, 2, 3), the
// top byte how many are set in all.
constexpr unsigned keptBefore(unsigned m) {
    unsigned a = m & 1u, b = a + ((m >> 1) & 1u), c = b + ((m >> 2) & 1u), d = c + ((m >> 3) & 1u);
    return a | (b << 8) | (c << 16) | (d << 24);
}
constexpr unsigned kLanesBelow[5] = {0u, 1u, 3u, 7u, 15u};
constexpr unsigned kKeptBefore[16] = {keptBefore(0),  keptBefore(1),  keptBefore(2),  keptBefore(3),
                                      keptBefore(4),  keptBefore(5),  keptBefore(6),  keptBefore(7),
                                      keptBefore(8),  keptBefore(9),  keptBefore(10), keptBefore(11),
                                      keptBefore(12), keptBefore(13), keptBefore(14), keptBefore(15)};

// ---- spheres ahead of a ray -------------------------------------------------------------------------

// Four cell entries against a ray: bit k is set when entry k is not a sphere (radius < 0), or
// when the ray's line passes through the sphere on its way in (outside it, not pointing
// away). Where along the ray it enters, and whether that is within reach, is left to the
// exact test of the few set bits (Nearest::sphere): its arithmetic is the same, lane by lane,
// and a square root per lane is not worth it for the rare hit.
inline unsigned aheadOfRayScalar(const Vector3& o, const Vector3& d, const float* x, const float* y,
                                 const float* z, const float* r) {
    unsigned bits = 0;
    for (int k = 0; k < 4; ++k) {
        float mx = o.x - x[k], my = o.y - y[k], mz = o.z - z[k];
        float b = mx * d.x + my * d.y + mz * d.z;
        float cc = (mx * mx + my * my + mz * mz) - r[k] * r[k];
        float disc = b * b - cc;
        bool ok = (cc > 0.f) & (b <= 0.f) & (disc >= 0.f);
        if (ok || r[k] < 0.f) bits |= 1u << k;
    }
    return bits;
}

#if defined(__SSE2__)
// The ray, each component in all four lanes.
struct RayLanesSse {
    __m128 ox, oy, oz, dx, dy, dz;
    RayLanesSse(const Vector3& o, const Vector3& d)
        : ox(_mm_set1_ps(o.x)), oy(_mm_set1_ps(o.y)), oz(_mm_set1_ps(o.z)), dx(_mm_set1_ps(d.x)),
          dy(_mm_set1_ps(d.y)), dz(_mm_set1_ps(d.z)) {}
};

inline unsigned aheadOfRaySse(const RayLanesSse& ray, const float* x, const float* y, const float* z,
                              const float* r) {
    const __m128 zero = _mm_setzero_ps();
    __m128 mx = _mm_sub_ps(ray.ox, _mm_loadu_ps(x));
    __m128 my = _mm_sub_ps(ray.oy, _mm_loadu_ps(y));
    __m128 mz = _mm_sub_ps(ray.oz, _mm_loadu_ps(z));
    __m128 rr = _mm_loadu_ps(r);
    __m128 b = _mm_add_ps(_mm_add_ps(_mm_mul_ps(mx, ray.dx), _mm_mul_ps(my, ray.dy)), _mm_mul_ps(mz, ray.dz));
    __m128 mm = _mm_add_ps(_mm_add_ps(_mm_mul_ps(mx, mx), _mm_mul_ps(my, my)), _mm_mul_ps(mz, mz));
    __m128 cc = _mm_sub_ps(mm, _mm_mul_ps(rr, rr));
    __m128 disc = _mm_sub_ps(_mm_mul_ps(b, b), cc);
    __m128 ok =
        _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(cc, zero), _mm_cmple_ps(b, zero)), _mm_cmpge_ps(disc, zero));
    ok = _mm_or_ps(ok, _mm_cmplt_ps(rr, zero));
    return static_cast<unsigned>(_mm_movemask_ps(ok));
}

using RayLanes = RayLanesSse;
inline unsigned aheadOfRay(const RayLanes& ray, const float* x, const float* y, const float* z,
                           const float* r) {
    return aheadOfRaySse(ray, x, y, z, r);
}
#else
struct RayLanes {
    Vector3 o, d;
    RayLanes(const Vector3& o_, const Vector3& d_) : o(o_), d(d_) {}
};
inline unsigned aheadOfRay(const RayLanes& ray, const float* x, const float* y, const float* z,
                           const float* r) {
    return aheadOfRayScalar(ray.o, ray.d, x, y, z, r);
}
#endif

// ---- centres near a point ---------------------------------------------------------------------------

// The ball a row of centres is tested against: its centre and squared radius, and with SSE2
// both in all four lanes, set up once per gathering.
struct NearBall {
    Vector3 c;
    float lim2;
#if defined(__SSE2__)
    __m128 cx, cy, cz, lim;
#endif
    NearBall(const Vector3& centre, float squaredRadius) : c(centre), lim2(squaredRadius) {
#if defined(__SSE2__)
        cx = _mm_set1_ps(c.x);
        cy = _mm_set1_ps(c.y);
        cz = _mm_set1_ps(c.z);
        lim = _mm_set1_ps(lim2);
#endif
    }
};

// The entries m in [first, end) whose centre lies in the ball, appended to kept[found...] in
// order; returns the new count. kept must have room for three entries past the last kept
// (the four-wide twin writes every lane's place).
inline size_t nearCentresScalar(const NearBall& ball, const float* px, const float* py, const float* pz,
                                int first, int end, int* kept, size_t found) {
    for (int m = first; m < end; ++m) {
        const size_t at = static_cast<size_t>(m);
        float dx = px[at] - ball.c.x, dy = py[at] - ball.c.y, dz = pz[at] - ball.c.z;
        if (dx * dx + dy * dy + dz * dz <= ball.lim2) kept[found++] = static_cast<int>(at);
    }
    return found;
}

#if defined(__SSE2__)
[[gnu::always_inline]] inline size_t nearCentresSse(const NearBall& ball, const float* px, const float* py,
                                                    const float* pz, int first, int end, int* kept,
                                                    size_t found) {
    for (int m = first; m < end; m += 4) {
        const size_t at = static_cast<size_t>(m);
        __m128 dx = _mm_sub_ps(_mm_loadu_ps(px + at), ball.cx);
        __m128 dy = _mm_sub_ps(_mm_loadu_ps(py + at), ball.cy);
        __m128 dz = _mm_sub_ps(_mm_loadu_ps(pz + at), ball.cz);
        __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        // The lanes past the row's end are cut off by a table, not a branch that every row's
        // last group would mispredict.
        unsigned in = static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(d2, ball.lim))) &
                      kLanesBelow[std::min(end - m, 4)];
        // Every lane's place is written and only the kept ones advance the count: how many
        // are kept is anyone's guess, and a branch on it costs more than a store. Lane k goes
        // to the count plus the kept lanes before it (a table by mask).
        const unsigned before = kKeptBefore[in];
        kept[found] = static_cast<int>(at);
        kept[found + (before & 0xffu)] = static_cast<int>(at + 1);
        kept[found + ((before >> 8) & 0xffu)] = static_cast<int>(at + 2);
        kept[found + ((before >> 16) & 0xffu)] = static_cast<int>(at + 3);
        found += before >> 24;
    }
    return found;
}
#endif

[[gnu::always_inline]] inline size_t nearCentres(const NearBall& ball, const float* px, const float* py,
                                                 const float* pz, int first, int end, int* kept,
                                                 size_t found) {
#if defined(__SSE2__)
    return nearCentresSse(ball, px, py, pz, first, end, kept, found);
#else
    return nearCentresScalar(ball, px, py, pz, first, end, kept, found);
#endif
}

// ---- several rays against four spheres --------------------------------------------------------------

// For N rays from one origin, what aheadOfRay gives each of them for the same four entries:
// what depends on the origin alone is worked out once. The scalar twin is aheadOfRayScalar
// per ray.
#if defined(__SSE2__)
template <int N> struct FanLanes {
    __m128 ox, oy, oz, dx[N], dy[N], dz[N];
    FanLanes(const Vector3& o, const Vector3* dirs)
        : ox(_mm_set1_ps(o.x)), oy(_mm_set1_ps(o.y)), oz(_mm_set1_ps(o.z)) {
        for (int a = 0; a < N; ++a) {
            dx[a] = _mm_set1_ps(dirs[a].x);
            dy[a] = _mm_set1_ps(dirs[a].y);
            dz[a] = _mm_set1_ps(dirs[a].z);
        }
    }
};

// ok[a] holds ray a's lanes; returns their union, so a group none of the rays may hit costs
// one test.
template <int N>
[[gnu::always_inline]] inline __m128 fanAheadSse(const FanLanes<N>& f, const float* x, const float* y,
                                                 const float* z, const float* r, __m128 ok[N]) {
    const __m128 zero = _mm_setzero_ps();
    __m128 mx = _mm_sub_ps(f.ox, _mm_loadu_ps(x));
    __m128 my = _mm_sub_ps(f.oy, _mm_loadu_ps(y));
    __m128 mz = _mm_sub_ps(f.oz, _mm_loadu_ps(z));
    __m128 rr = _mm_loadu_ps(r);
    __m128 mm = _mm_add_ps(_mm_add_ps(_mm_mul_ps(mx, mx), _mm_mul_ps(my, my)), _mm_mul_ps(mz, mz));
    __m128 cc = _mm_sub_ps(mm, _mm_mul_ps(rr, rr));
    __m128 outside = _mm_cmpgt_ps(cc, zero), negative = _mm_cmplt_ps(rr, zero);
    __m128 any = negative;
    for (int a = 0; a < N; ++a) {
        __m128 b =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(mx, f.dx[a]), _mm_mul_ps(my, f.dy[a])), _mm_mul_ps(mz, f.dz[a]));
        __m128 disc = _mm_sub_ps(_mm_mul_ps(b, b), cc);
        ok[a] = _mm_or_ps(_mm_and_ps(_mm_and_ps(outside, _mm_cmple_ps(b, zero)), _mm_cmpge_ps(disc, zero)),
                          negative);
        any = _mm_or_ps(any, ok[a]);
    }
    return any;
}
#endif

} // namespace aq::phys
