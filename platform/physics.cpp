#include "platform/physics.h"

#include "platform/engine.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace aq {
bool Physics::queriesHitTriggers = true;

// ---- layers --------------------------------------------------------------------------------------

namespace {
std::array<std::string, 32>& layerNames() {
    static std::array<std::string, 32> n = [] {
        std::array<std::string, 32> a{};
        a[0] = "Default";
        a[1] = "TransparentFX";
        a[2] = "Ignore Raycast";
        a[4] = "Water";
        a[5] = "UI";
        return a;
    }();
    return n;
}
} // namespace

int LayerMask::NameToLayer(const std::string& name) {
    auto& n = layerNames();
    for (int i = 0; i < 32; ++i)
        if (!name.empty() && n[static_cast<size_t>(i)] == name) return i;
    return -1;
}
std::string LayerMask::LayerToName(int layer) {
    return layer >= 0 && layer < 32 ? layerNames()[static_cast<size_t>(layer)] : std::string();
}
int LayerMask::GetMask(std::initializer_list<std::string> names) {
    int m = 0;
    for (auto& s : names)
        if (int l = NameToLayer(s); l >= 0) m |= 1 << l;
    return m;
}
void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer >= 8 && layer < 32) layerNames()[static_cast<size_t>(layer)] = std::move(name);
}

Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

// ---- registry ------------------------------------------------------------------------------------

void Collider::OnEnable() {
    Engine::current().physics().add(this);
}
void Collider::OnDisable() {
    Engine::current().physics().remove(this);
}

Physics::Physics() {
    Engine::current().setTriggerStep([this] { triggerStep(); });
}
Physics::~Physics() = default;

void Physics::add(Collider* c) {
    if (c->reg_.slot >= 0) return;
    c->reg_.slot = static_cast<long>(colliders_.size());
    colliders_.push_back(c);
    cache_.emplace_back();
    if (c->isTrigger) {
        volumes_.push_back(Volume{c, {}, {}});
        c->reg_.volume = true;
    }
    dirty_ = true;
}

void Physics::remove(Collider* c) {
    if (c->reg_.slot < 0) return;
    colliders_[static_cast<size_t>(c->reg_.slot)] = nullptr;
    c->reg_.slot = -1;
    holes_ = true;
    dirty_ = true;
    if (!c->reg_.volume && c->reg_.inside == 0) return;
    // Whatever `c` was inside leaves it now, and a vanishing volume empties: the other side
    // never sees a leave event otherwise.
    std::vector<Event> events;
    for (size_t v = 0; v < volumes_.size();) {
        Volume& vol = volumes_[v];
        if (vol.trigger == c) {
            for (Collider* o : vol.inside) {
                events.push_back(Event{c, o, false});
                --o->reg_.inside;
            }
            c->reg_.volume = false;
            volumes_.erase(volumes_.begin() + static_cast<long>(v));
            continue;
        }
        for (size_t i = 0; i < vol.inside.size(); ++i)
            if (vol.inside[i] == c) {
                events.push_back(Event{vol.trigger, c, false});
                vol.inside.erase(vol.inside.begin() + static_cast<long>(i));
                vol.seen.erase(vol.seen.begin() + static_cast<long>(i));
                --c->reg_.inside;
                break;
            }
        ++v;
    }
    if (!events.empty()) deliver(events);
}

void Physics::compact() const {
    if (!holes_) return;
    size_t kept = 0;
    for (size_t i = 0; i < colliders_.size(); ++i) {
        Collider* c = colliders_[i];
        if (!c) continue;
        c->reg_.slot = static_cast<long>(kept);
        if (i != kept) {
            colliders_[kept] = c;
            cache_[kept] = std::move(cache_[i]);
        }
        ++kept;
    }
    colliders_.resize(kept);
    cache_.resize(kept);
    holes_ = false;
}

bool Physics::accepts(const Shape& s, int layerMask) const {
    if (s.trigger && !queriesHitTriggers) return false;
    return (layerMask & s.layerBit) != 0;
}

// ---- snapshot and grid ---------------------------------------------------------------------------

namespace {
// By value: std::min and std::max return references, which the compiler turns into stack
// round trips and branches in the ray loops. The same results, NaN operands included.
inline float minf(float a, float b) {
    return b < a ? b : a;
}
inline float maxf(float a, float b) {
    return a < b ? b : a;
}

bool finite(const Vector3& v) {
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
            if (ds[a] != 0.f) e = unbounded ? (ds[a] > 0.f ? kInfinity : -kInfinity) : os[a] + ds[a] * maxT;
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

// Four cell entries against a ray: bit k is set when entry k is not a sphere (radius < 0), or
// when the ray's line passes through the sphere on its way in (outside it, not pointing
// away). Where along the ray it enters, and whether that is within reach, is left to the
// exact test of the few set bits (Nearest::sphere): its arithmetic is the same, lane by lane,
// and a square root per lane is not worth it for the rare hit.
#if defined(__SSE2__)
// The ray, each component in all four lanes.
struct RayLanes {
    __m128 ox, oy, oz, dx, dy, dz;
    RayLanes(const Vector3& o, const Vector3& d)
        : ox(_mm_set1_ps(o.x)), oy(_mm_set1_ps(o.y)), oz(_mm_set1_ps(o.z)), dx(_mm_set1_ps(d.x)),
          dy(_mm_set1_ps(d.y)), dz(_mm_set1_ps(d.z)) {}
};
#else
struct RayLanes {
    Vector3 o, d;
    RayLanes(const Vector3& o_, const Vector3& d_) : o(o_), d(d_) {}
};
#endif

inline unsigned aheadOfRay(const RayLanes& ray, const float* x, const float* y, const float* z,
                           const float* r) {
#if defined(__SSE2__)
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
#else
    const Vector3& o = ray.o;
    const Vector3& d = ray.d;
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
#endif
}

// For a four-lane mask: byte k - 1 holds how many of lanes 0..k-1 are set (k = 1, 2, 3), the
// top byte how many are set in all.
constexpr unsigned keptBefore(unsigned m) {
    unsigned a = m & 1u, b = a + ((m >> 1) & 1u), c = b + ((m >> 2) & 1u), d = c + ((m >> 3) & 1u);
    return a | (b << 8) | (c << 16) | (d << 24);
}
constexpr float kRowSplit = 4.f;
// A gathering over at most this many rows of the centre grid asks for them all up front.
constexpr size_t kMaxPrefetchedRows = 32;
constexpr unsigned kLanesBelow[5] = {0u, 1u, 3u, 7u, 15u};
constexpr unsigned kKeptBefore[16] = {keptBefore(0),  keptBefore(1),  keptBefore(2),  keptBefore(3),
                                      keptBefore(4),  keptBefore(5),  keptBefore(6),  keptBefore(7),
                                      keptBefore(8),  keptBefore(9),  keptBefore(10), keptBefore(11),
                                      keptBefore(12), keptBefore(13), keptBefore(14), keptBefore(15)};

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

// Colliders spanning more cells than this are tested one by one instead.
constexpr long kMaxCellsPerCollider = 64;
// Finest cell width over the median collider's mean side (the best of 1, 2 and 3 on the
// school and ray benchmarks).
constexpr float kCellsPerMedian = 3.f;
} // namespace

void Physics::snapSphere(const SphereCollider& c, Shape& s) {
    static_assert(sizeof(Shape) == 64, "a shape is one cache line");
    s.p = c.worldCenter();
    s.r = c.worldRadius();
}

void Physics::snapBox(const BoxCollider& c, Shape& s, Frame& f) {
    worldToLocal(c.transform(), f.A, s.p);
    Vector3 h = c.size * 0.5f;
    f.blo = c.center - h;
    f.bhi = c.center + h;
    f.q = c.transform().rotation();
}

// A box's world bounds from its snapshot map (local = A * world + p), instead of eight
// transformed corners: a large share of a sync's cost with many boxes. False when the map
// does not invert (a zero scale), for the caller to fall back on the corners.
bool Physics::boxBounds(const BoxCollider& c, Shape& s, const Frame& f) {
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

// Everything a sphere's or box's snapshot geometry is computed from, compared bit for bit:
// equal inputs give a bit-identical snapshot, so an unchanged collider reuses its last one.
void Physics::snapParams(const Collider& c, float params[6]) {
    if (c.kind_ == 0) {
        const auto& sc = static_cast<const SphereCollider&>(c);
        const float v[6] = {sc.center.x, sc.center.y, sc.center.z, sc.radius, 0.f, 0.f};
        std::memcpy(params, v, sizeof v);
    } else {
        const auto& bc = static_cast<const BoxCollider&>(c);
        const float v[6] = {bc.center.x, bc.center.y, bc.center.z, bc.size.x, bc.size.y, bc.size.z};
        std::memcpy(params, v, sizeof v);
    }
}

namespace {
void linkValues(const Transform& t, float v[10]) {
    std::memcpy(v, &t.localPosition, 3 * sizeof(float));
    std::memcpy(v + 3, &t.localRotation, 4 * sizeof(float));
    std::memcpy(v + 7, &t.localScale, 3 * sizeof(float));
}
} // namespace

bool Physics::snapUnchanged(const Collider& c, const SnapCache& k) {
    if (!k.valid) return false;
    size_t n = 0;
    for (const Transform* t = &c.transform(); t; t = t->parent(), ++n) {
        if (n >= k.chain.size() || k.chain[n].t != t) return false;
        float v[10];
        linkValues(*t, v);
        if (std::memcmp(v, k.chain[n].v, sizeof v) != 0) return false;
    }
    if (n != k.chain.size()) return false;
    float p[6];
    snapParams(c, p);
    return std::memcmp(p, k.params, sizeof p) == 0;
}

void Physics::snapRemember(const Collider& c, SnapCache& k) {
    k.chain.clear();
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        SnapLink l;
        l.t = t;
        linkValues(*t, l.v);
        k.chain.push_back(l);
    }
    snapParams(c, k.params);
    k.valid = true;
}

void Physics::sync() const {
    compact();
    const size_t n = colliders_.size();
    // A change of the collider set renumbers the snapshot: everything is laid out again.
    const bool relayout = dirty_ || shapes_.size() != n;
    shapes_.resize(n);
    hot_.resize(n);
    frames_.resize(n);
    unbounded_.clear();
    movingItems_.clear();
    bool stillChanged = relayout;
    for (size_t ci = 0; ci < n; ++ci) {
        // A large scene's colliders and their objects are out of cache: they are asked for a
        // few colliders ahead, the collider first and then, once its line is in, its object.
        if (ci + 8 < n) {
            PrefetchSpan(colliders_[ci + 8], sizeof(BoxCollider));
            Prefetch(&cache_[ci + 8]);
            Prefetch(&shapes_[ci + 8]);
        }
        if (ci + 4 < n) PrefetchSpan(colliders_[ci + 4]->owner_, sizeof(SceneObject));
        Collider* c = colliders_[ci];
        Shape& s = shapes_[ci];
        SnapCache& cached = cache_[ci];
        bool moving = false;
        if (c->kind_ == 2) {
            s = Shape{};
            s.kind = 2;
            c->worldBounds(s.lo, s.hi);
            unbounded_.push_back(static_cast<int>(ci));
        } else {
            bool reuse = false, remember = false;
            if (cached.skip > 0) {
                --cached.skip;
            } else if (snapUnchanged(*c, cached)) {
                reuse = true;
                cached.backoff = 0;
            } else if (cached.valid) {
                // Moved since it was remembered: likely to move again.
                cached.valid = false;
                cached.backoff = static_cast<unsigned char>(std::min(cached.backoff * 2 + 1, 15));
                cached.skip = cached.backoff;
            } else {
                remember = true;
            }
            moving = !reuse;
            if (reuse) {
                // Still at the last sync too: its shape is already in place.
                if (relayout || cached.moving) {
                    s = cached.shape;
                    if (s.kind == 1) frames_[ci] = cached.frame;
                }
            } else {
                s = Shape{};
                s.kind = c->kind_;
                if (s.kind == 0) {
                    snapSphere(static_cast<const SphereCollider&>(*c), s);
                    s.lo = s.p - Vector3(s.r);
                    s.hi = s.p + Vector3(s.r);
                } else {
                    const auto& b = static_cast<const BoxCollider&>(*c);
                    snapBox(b, s, frames_[ci]);
                    if (!boxBounds(b, s, frames_[ci])) c->worldBounds(s.lo, s.hi);
                }
                if (remember) {
                    snapRemember(*c, cached);
                    cached.shape = s;
                    if (s.kind == 1) cached.frame = frames_[ci];
                }
            }
            if (moving != cached.moving) stillChanged = true;
            cached.moving = moving;
            if (moving) movingItems_.push_back(static_cast<int>(ci));
        }
        s.trigger = c->isTrigger;
        int layer = c->gameObject().layer;
        s.layerBit = layer >= 0 && layer < 32 ? static_cast<int>(1u << layer) : 0;
        s.c = c;
        s.owner = &c->gameObject();
        hot_[ci] = Hot{s.layerBit, s.trigger, s.c, s.owner};
    }
    if (stillChanged) {
        stillItems_.clear();
        for (size_t ci = 0; ci < n; ++ci)
            if (colliders_[ci]->kind_ != 2 && !cache_[ci].moving) stillItems_.push_back(static_cast<int>(ci));
        build(still_, stillItems_);
    }
    // The moving grid waits for the first query that walks it: casts through a
    // neighbourhood never do.
    movingBuilt_ = false;
    movingOthers_.clear();
    for (int i : movingItems_) {
        const Shape& e = shapes_[static_cast<size_t>(i)];
        if (e.kind != 0 || !finite(e.lo) || !finite(e.hi)) movingOthers_.push_back(i);
    }
    ++syncCount_;
    extras_.clear();
    for (int i : unbounded_) addExtra(i, true);
    for (int i : still_.linear) addExtra(i, false);
    if (relayout) {
        stamp_.assign(n, 0u);
        query_ = 0;
    }
    dirty_ = false;
    syncedFrame_ = Engine::current().frameCount();
}

void Physics::addExtra(int i, bool own) const {
    const Shape& e = shapes_[static_cast<size_t>(i)];
    extras_.push_back(Extra{{e.lo.x, e.lo.y, e.lo.z}, {e.hi.x, e.hi.y, e.hi.z}, i, own});
}

void Physics::ensureMoving() const {
    if (movingBuilt_) return;
    movingBuilt_ = true;
    scratch_.assign(movingItems_.begin(), movingItems_.end());
    build(moving_, scratch_);
    for (int i : moving_.linear) addExtra(i, false);
}

void Physics::build(Grid& g, std::vector<int>& items) const {
    g.linear.clear();
    g.cellStart.clear();
    for (auto* v : {&g.itemX, &g.itemY, &g.itemZ, &g.itemR}) v->clear();
    g.itemI.clear();
    for (Level& L : g.levels) {
        L.count = 0;
        for (int a = 0; a < 3; ++a) {
            L.lo[a] = kInfinity;
            L.hi[a] = -kInfinity;
        }
    }
    size_t keep = 0;
    for (int i : items) {
        const Shape& s = shapes_[static_cast<size_t>(i)];
        if (!finite(s.lo) || !finite(s.hi))
            g.linear.push_back(i);
        else
            items[keep++] = i;
    }
    items.resize(keep);
    // Glass walls and the like (over a quarter of the set's extent) would blow the grid up
    // or land in most of its cells; they go to the linear list.
    Vector3 lo(kInfinity), hi(-kInfinity);
    for (int i : items) {
        lo = glm::min(lo, shapes_[static_cast<size_t>(i)].lo);
        hi = glm::max(hi, shapes_[static_cast<size_t>(i)].hi);
    }
    if (items.size() > 8) {
        Vector3 w = hi - lo;
        float limit = std::max(w.x, std::max(w.y, w.z)) * 0.25f;
        keep = 0;
        for (int i : items) {
            const Shape& s = shapes_[static_cast<size_t>(i)];
            Vector3 d = s.hi - s.lo;
            if (std::max(d.x, std::max(d.y, d.z)) > limit)
                g.linear.push_back(i);
            else
                items[keep++] = i;
        }
        items.resize(keep);
        lo = Vector3(kInfinity);
        hi = Vector3(-kInfinity);
        for (int i : items) {
            lo = glm::min(lo, shapes_[static_cast<size_t>(i)].lo);
            hi = glm::max(hi, shapes_[static_cast<size_t>(i)].hi);
        }
    }
    g.usedCount = 0;
    g.spheres = 0;
    if (items.empty()) return;
    // Finest cells a few times the median collider, so a short ray meets a few cells holding
    // a few colliders each. Each coarser level is four times as wide; a collider goes to the
    // finest level where it spans few cells, or to the linear list.
    std::vector<float>& ext = extents_;
    ext.clear();
    for (int i : items) {
        Vector3 d = shapes_[static_cast<size_t>(i)].hi - shapes_[static_cast<size_t>(i)].lo;
        ext.push_back((d.x + d.y + d.z) * (1.f / 3.f));
    }
    auto mid = ext.begin() + static_cast<long>(ext.size() / 2);
    std::nth_element(ext.begin(), mid, ext.end());
    Vector3 w = hi - lo;
    float span = std::max(w.x, std::max(w.y, w.z));
    // The floor keeps the cell coordinates small.
    float cell = std::max(kCellsPerMedian * *mid, std::max(span / 2048.f, 1e-3f));
    g.lo[0] = lo.x;
    g.lo[1] = lo.y;
    g.lo[2] = lo.z;
    for (int l = 0; l < kLevels; ++l, cell *= 4.f) {
        Level& L = g.levels[l];
        L.cell = cell;
        L.inv = 1.f / cell;
        for (int a = 0; a < 3; ++a)
            L.dims[a] = std::max(1, static_cast<int>(std::ceil(static_cast<double>(w[a]) / cell)));
    }
    levelOf_.resize(items.size());
    ranges_.resize(items.size());
    keep = 0;
    size_t registrations = 0;
    for (int i : items) {
        const Shape& sh = shapes_[static_cast<size_t>(i)];
        int l = 0;
        long cells = 0;
        int r[6];
        for (; l < kLevels; ++l) {
            g.cellRange(g.levels[l], sh.lo, sh.hi, r);
            cells = static_cast<long>(r[3] - r[0] + 1) * (r[4] - r[1] + 1) * (r[5] - r[2] + 1);
            if (cells <= kMaxCellsPerCollider) break;
        }
        if (l == kLevels) {
            g.linear.push_back(i);
            continue;
        }
        Level& L = g.levels[l];
        ++L.count;
        L.lo[0] = std::min(L.lo[0], sh.lo.x);
        L.lo[1] = std::min(L.lo[1], sh.lo.y);
        L.lo[2] = std::min(L.lo[2], sh.lo.z);
        L.hi[0] = std::max(L.hi[0], sh.hi.x);
        L.hi[1] = std::max(L.hi[1], sh.hi.y);
        L.hi[2] = std::max(L.hi[2], sh.hi.z);
        levelOf_[keep] = static_cast<unsigned char>(l);
        std::copy(r, r + 6, ranges_[keep].begin());
        items[keep++] = i;
        registrations += static_cast<size_t>(cells);
    }
    items.resize(keep);
    // Cells are hashed into a table sized from the number of registrations, so memory and
    // the per-sync cost follow the colliders, not the scene's extent.
    size_t buckets = 64;
    while (buckets < 2 * registrations) buckets *= 2;
    g.mask = buckets - 1;
    g.cellStart.assign(buckets + 1, 0);
    // Two passes (count, then fill) into one flat array: no per-cell allocations.
    auto each = [&](size_t at, auto&& f) {
        int l = levelOf_[at];
        const std::array<int, 6>& r = ranges_[at];
        for (int z = r[2]; z <= r[5]; ++z)
            for (int y = r[1]; y <= r[4]; ++y)
                for (int x = r[0]; x <= r[3]; ++x) f(g.cellIndex(l, x, y, z));
    };
    for (size_t at = 0; at < items.size(); ++at) each(at, [&](size_t k) { ++g.cellStart[k + 1]; });
    for (size_t k = 1; k <= buckets; ++k) g.cellStart[k] += g.cellStart[k - 1];
    for (int l = 0; l < kLevels; ++l) {
        const Level& L = g.levels[l];
        if (L.count == 0) continue;
        for (int a = 0; a < 3; ++a) {
            g.blo[a] = g.usedCount == 0 ? L.lo[a] : std::min(g.blo[a], L.lo[a]);
            g.bhi[a] = g.usedCount == 0 ? L.hi[a] : std::max(g.bhi[a], L.hi[a]);
        }
        g.used[g.usedCount++] = l;
    }
    // The coarse map: about as many cells as registrations (at least a few thousand), over
    // the bounds of everything registered. Cells are found by the same monotone rounding for
    // items and queries, so overlapping bounds always share a cell.
    {
        Grid::Occupancy& O = g.occupancy;
        O.cells.clear();
        if (g.usedCount > 0) {
            double volume = 1.0, extent[3];
            for (int a = 0; a < 3; ++a) {
                extent[a] = std::max(static_cast<double>(g.bhi[a] - g.blo[a]), 1e-3);
                volume *= extent[a];
            }
            const double target = std::max(4096.0, static_cast<double>(registrations));
            float cell = static_cast<float>(std::cbrt(volume / target));
            for (;;) {
                double count = 1.0;
                for (int a = 0; a < 3; ++a) {
                    O.dims[a] = static_cast<int>(std::min(1e6, std::floor(extent[a] / cell) + 1.0));
                    count *= O.dims[a];
                }
                if (count <= 4.0 * target) break;
                cell *= 1.5f;
            }
            for (float& v : O.inv) v = 1.f / cell;
            std::copy(g.blo, g.blo + 3, O.lo);
            O.cells.assign(O.index(O.dims[0] - 1, O.dims[1] - 1, O.dims[2] - 1) + 1, 0);
            for (int i : items) {
                const Shape& sh = shapes_[static_cast<size_t>(i)];
                const int x0 = O.coord(sh.lo.x, 0), x1 = O.coord(sh.hi.x, 0), y0 = O.coord(sh.lo.y, 1),
                          y1 = O.coord(sh.hi.y, 1), z0 = O.coord(sh.lo.z, 2), z1 = O.coord(sh.hi.z, 2);
                for (int z = z0; z <= z1; ++z)
                    for (int y = y0; y <= y1; ++y)
                        for (int x = x0; x <= x1; ++x) O.cells[O.index(x, y, z)] = 1;
            }
        }
    }
    const size_t total = static_cast<size_t>(g.cellStart[buckets]);
    for (auto* v : {&g.itemX, &g.itemY, &g.itemZ, &g.itemR}) v->assign(total + 3, 0.f);
    g.itemI.resize(total);
    fill_.assign(g.cellStart.begin(), g.cellStart.end() - 1);
    for (size_t at = 0; at < items.size(); ++at) {
        int i = items[at];
        const Shape& sh = shapes_[static_cast<size_t>(i)];
        const float r = sh.kind == 0 ? sh.r : -1.f;
        g.spheres += sh.kind == 0;
        each(at, [&](size_t k) {
            size_t j = static_cast<size_t>(fill_[k]++);
            g.itemX[j] = sh.p.x;
            g.itemY[j] = sh.p.y;
            g.itemZ[j] = sh.p.z;
            g.itemR[j] = r;
            g.itemI[j] = i;
        });
    }
}

bool Physics::Grid::mayTouch(const Vector3& lo, const Vector3& hi) const {
    const Occupancy& O = occupancy;
    if (usedCount == 0 || O.cells.empty()) return false;
    if (blo[0] > hi.x || bhi[0] < lo.x || blo[1] > hi.y || bhi[1] < lo.y || blo[2] > hi.z || bhi[2] < lo.z)
        return false;
    const int x0 = O.coord(lo.x, 0), x1 = O.coord(hi.x, 0), y0 = O.coord(lo.y, 1), y1 = O.coord(hi.y, 1),
              z0 = O.coord(lo.z, 2), z1 = O.coord(hi.z, 2);
    for (int z = z0; z <= z1; ++z)
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (O.cells[O.index(x, y, z)]) return true;
    return false;
}

void Physics::Grid::cellRange(const Level& L, const Vector3& lo, const Vector3& hi, int r[6]) const {
    // A little slack, so a hit point rounded onto a cell face still finds its collider.
    float pad = L.cell * 1e-4f;
    r[0] = cellCoord(L, lo.x - pad, 0);
    r[1] = cellCoord(L, lo.y - pad, 1);
    r[2] = cellCoord(L, lo.z - pad, 2);
    r[3] = cellCoord(L, hi.x + pad, 0);
    r[4] = cellCoord(L, hi.y + pad, 1);
    r[5] = cellCoord(L, hi.z + pad, 2);
}

unsigned Physics::nextQuery() const {
    if (++query_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0u);
        query_ = 1;
    }
    return query_;
}

void Physics::SyncTransforms() {
    Engine::current().physics().sync();
}

void Physics::ensure() const {
    if (dirty_ || syncedFrame_ != Engine::current().frameCount()) sync();
}

// Walks the grid cells the ray crosses within [0, maxT] in order (3D DDA), level by level.
// `visit(first, last)` gets a cell's items and returns the distance beyond which nothing
// more is wanted (the best hit so far, or maxT). The number of steps is known up front (the
// cells between the entry and the exit cell), and a step only moves along an axis that still
// has cells to go: the school's short rays cross two or three cells, and the loop spends
// little on branches it cannot predict.
template <class F>
void Physics::Grid::walkRay(const Vector3& origin, const Vector3& dir, const Vector3& inv, float maxT,
                            const float* segLo, const float* segHi, F&& visit) const {
    if (usedCount == 0 || blo[0] > segHi[0] || bhi[0] < segLo[0] || blo[1] > segHi[1] || bhi[1] < segLo[1] ||
        blo[2] > segHi[2] || bhi[2] < segLo[2])
        return;
    float limit = maxT;
    const int* starts = cellStart.data();
    // One axis of the walk: the current cell, the cells still to go, and where the ray
    // crosses into the next cell.
    struct Axis {
        int c, left, step;
        float tMax, tDelta;
    };
    for (int u = 0; u < usedCount; ++u) {
        const int l = used[u];
        const Level& L = levels[l];
        if (usedCount > 1 && (L.lo[0] > segHi[0] || L.hi[0] < segLo[0] || L.lo[1] > segHi[1] ||
                              L.hi[1] < segLo[1] || L.lo[2] > segHi[2] || L.hi[2] < segLo[2]))
            continue;
        // Only the stretch of the ray inside this level's colliders' bounds matters.
        float tEnter = 0.f, tExit = limit;
        auto clip = [&](float o, float d, float iv, float lo, float hi) {
            if (d == 0.f) {
                if (o < lo || o > hi) tExit = -1.f;
                return;
            }
            float ta = (lo - o) * iv, tb = (hi - o) * iv;
            tEnter = maxf(tEnter, minf(ta, tb));
            tExit = minf(tExit, maxf(ta, tb));
        };
        clip(origin.x, dir.x, inv.x, L.lo[0], L.hi[0]);
        clip(origin.y, dir.y, inv.y, L.lo[1], L.hi[1]);
        clip(origin.z, dir.z, inv.z, L.lo[2], L.hi[2]);
        if (!(tEnter <= tExit)) continue;
        auto axis = [&](float o, float d, float iv, int a) {
            Axis x;
            x.c = cellCoord(L, o + d * tEnter, a);
            int last = cellCoord(L, o + d * tExit, a);
            bool up = d > 0.f;
            x.step = up ? 1 : -1;
            x.left = std::max(up ? last - x.c : x.c - last, 0);
            x.tMax =
                d == 0.f ? kInfinity : (lo[a] + static_cast<float>(x.c + (up ? 1 : 0)) * L.cell - o) * iv;
            x.tDelta = std::fabs(L.cell * iv);
            return x;
        };
        Axis X = axis(origin.x, dir.x, inv.x, 0), Y = axis(origin.y, dir.y, inv.y, 1),
             Z = axis(origin.z, dir.z, inv.z, 2);
        int steps = X.left + Y.left + Z.left;
        float slack = L.cell * 1e-4f;
        for (;;) {
            size_t k = cellIndex(l, X.c, Y.c, Z.c);
            int first = starts[k], end = starts[k + 1];
            if (first < end) limit = minf(limit, visit(first, end));
            if (steps-- == 0) break;
            float tx = X.left > 0 ? X.tMax : kInfinity, ty = Y.left > 0 ? Y.tMax : kInfinity,
                  tz = Z.left > 0 ? Z.tMax : kInfinity;
            Axis& A = tx < ty ? (tx < tz ? X : Z) : (ty < tz ? Y : Z);
            // The next cell starts beyond anything still wanted (with a hair of slack for the
            // rounding of the boundary distances).
            if (A.tMax > limit + slack) break;
            A.c += A.step;
            --A.left;
            A.tMax += A.tDelta;
        }
    }
}

template <class F> void Physics::Grid::forBox(const Vector3& lo, const Vector3& hi, F&& visit) const {
    if (cellStart.empty()) return;
    for (int l = 0; l < kLevels; ++l) {
        const Level& L = levels[l];
        // Nothing registered at this level comes near the box.
        if (L.count == 0 || L.lo[0] > hi.x || L.hi[0] < lo.x || L.lo[1] > hi.y || L.hi[1] < lo.y ||
            L.lo[2] > hi.z || L.hi[2] < lo.z)
            continue;
        int r[6];
        cellRange(L, lo, hi, r);
        double cells = static_cast<double>(r[3] - r[0] + 1) * (r[4] - r[1] + 1) * (r[5] - r[2] + 1);
        if (cells > static_cast<double>(mask + 1)) {
            // A box wider than the table: every item, whatever its level (callers check bounds).
            for (int i : itemI) visit(i);
            return;
        }
        for (int z = r[2]; z <= r[5]; ++z)
            for (int y = r[1]; y <= r[4]; ++y)
                for (int x = r[0]; x <= r[3]; ++x) {
                    size_t k = cellIndex(l, x, y, z);
                    for (int j = cellStart[k]; j < cellStart[k + 1]; ++j)
                        visit(itemI[static_cast<size_t>(j)]);
                }
    }
}

// Every grid item of both grids whose cells overlap [lo, hi], once each.
template <class F> void Physics::forBox(const Vector3& lo, const Vector3& hi, F&& visit) const {
    unsigned q = nextQuery();
    auto once = [&](int i) {
        if (stamp_[static_cast<size_t>(i)] == q) return;
        stamp_[static_cast<size_t>(i)] = q;
        visit(i);
    };
    still_.forBox(lo, hi, once);
    moving_.forBox(lo, hi, once);
}

// Equally near hits go to the collider enabled first, whatever order they are met in.
struct Physics::Nearest {
    int layerMask;
    bool triggers;
    const SceneObject* ignore;
    float maxT;
    bool any = false;
    int bestI = -1;
    RaycastHit best;

    Nearest() : Nearest(0, false, nullptr, 0.f) {}
    Nearest(int mask, bool hitTriggers, const SceneObject* skipOwner, float maxDistance)
        : layerMask(mask), triggers(hitTriggers), ignore(skipOwner), maxT(maxDistance) {}

    bool skip(const Hot& hs) const {
        return !(layerMask & hs.layerBit) || (hs.trigger && !triggers) || hs.owner == ignore;
    }
    void consider(const RaycastHit& h, int i) {
        if (!any || h.distance < best.distance || (h.distance == best.distance && i < bestI)) {
            best = h;
            any = true;
            bestI = i;
            maxT = h.distance;
        }
    }
    // The exact test of sphere `i` (centre c, radius r) that a four-wide test found in the
    // way: outside it, not pointing away and the line through it were settled there.
    void sphere(const Vector3& origin, const Vector3& dir, const Vector3& c, float r, int i, const Hot& hs) {
        Vector3 m = origin - c;
        float b = m.x * dir.x + m.y * dir.y + m.z * dir.z;
        float cc = (m.x * m.x + m.y * m.y + m.z * m.z) - r * r;
        float t = -b - std::sqrt(b * b - cc);
        if (!(t >= 0.f) || !(t < maxT || (t == maxT && (!any || i < bestI))) || skip(hs)) return;
        best.point = origin + dir * t;
        best.normal = Normalized(best.point - c);
        best.distance = t;
        best.collider = hs.c;
        any = true;
        bestI = i;
        maxT = t;
    }
};

// The exact test of the gathered spheres j + k for every bit k of `keep`.
[[gnu::always_inline]] inline void Physics::testKept(Nearest& nh, const Vector3& origin, const Vector3& dir,
                                                     int j, unsigned keep) const {
    while (keep) {
        size_t m = static_cast<size_t>(j + __builtin_ctz(keep));
        keep &= keep - 1;
        int i = nearI_[m];
        nh.sphere(origin, dir, Vector3(nearX_[m], nearY_[m], nearZ_[m]), nearR_[m], i,
                  hot_[static_cast<size_t>(i)]);
    }
}

// The exact test of a gathered collider that is not one of the moving spheres (its layer and
// owner already checked): spheres go straight to it, as in the grid walk, the rest after
// their bounds.
inline void Physics::testOther(Nearest& nh, int i, const Vector3& origin, const Vector3& dir,
                               const Vector3& inv, RaycastHit& h) const {
    const Shape& s = shapes_[static_cast<size_t>(i)];
    if (s.kind != 0 && finite(s.lo) && finite(s.hi) && !slab(origin, inv, s.lo, s.hi, nh.maxT)) return;
    if (s.kind == 2 ? s.c->raycast(origin, dir, nh.maxT, h)
                    : hitShape(s, frames_[static_cast<size_t>(i)], origin, dir, nh.maxT, h))
        nh.consider(h, i);
}

bool Physics::raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, const SceneObject* ignore) const {
    Vector3 dir = Normalized(direction);
    if (dir == vec3::zero) return false;
    ensure();
    ensureMoving();
    Nearest n(layerMask, queriesHitTriggers, ignore, maxDistance);
    float& maxT = n.maxT;
    Vector3 inv(1.f / dir.x, 1.f / dir.y, 1.f / dir.z);
    const Segment seg(origin, dir, maxT);
    RaycastHit h;
    for (const Extra& e : extras_) {
        if (!seg.touches(e.lo, e.hi) || n.skip(hot_[static_cast<size_t>(e.i)])) continue;
        const Shape& s = shapes_[static_cast<size_t>(e.i)];
        if (e.own) {
            if (finite(s.lo) && finite(s.hi) && !slab(origin, inv, s.lo, s.hi, maxT)) continue;
            if (s.c->raycast(origin, dir, maxT, h)) n.consider(h, e.i);
        } else if ((s.kind == 0 || slab(origin, inv, s.lo, s.hi, maxT)) &&
                   hitShape(s, frames_[static_cast<size_t>(e.i)], origin, dir, maxT, h)) {
            n.consider(h, e.i);
        }
    }
    unsigned q = nextQuery();
    // A box, or a sphere the four-wide test found in the ray's way: the rest of the checks,
    // one at a time and in the cell's order, so the nearest hit is the one a plain loop
    // over the items finds.
    auto item = [&](const Grid& g, size_t j) {
        int i = g.itemI[j];
        float r = g.itemR[j];
        if (r >= 0.f) {
            n.sphere(origin, dir, Vector3(g.itemX[j], g.itemY[j], g.itemZ[j]), r, i,
                     hot_[static_cast<size_t>(i)]);
            return;
        }
        if (stamp_[static_cast<size_t>(i)] == q) return;
        stamp_[static_cast<size_t>(i)] = q;
        if (n.skip(hot_[static_cast<size_t>(i)])) return;
        const Shape& s = shapes_[static_cast<size_t>(i)];
        if (slab(origin, inv, s.lo, s.hi, maxT) &&
            hitShape(s, frames_[static_cast<size_t>(i)], origin, dir, maxT, h))
            n.consider(h, i);
    };
    const RayLanes lanes(origin, dir);
    auto visitIn = [&](const Grid& g) {
        return [&](int first, int end) {
            // Spheres four at a time, from the cell itself; most are misses. Meeting one
            // again in another cell gives the same distance, which changes nothing. A lane is
            // kept when it is not a sphere, or when the sphere is in the ray's way: not from
            // inside, not pointing away, within reach, and not beyond the best hit so far.
            if (g.spheres == 0) {
                // Scenery without spheres: straight to the boxes' own checks.
                for (int j = first; j < end; ++j) item(g, static_cast<size_t>(j));
                return maxT;
            }
            const float* X = g.itemX.data();
            const float* Y = g.itemY.data();
            const float* Z = g.itemZ.data();
            const float* R = g.itemR.data();
            for (int j = first; j < end; j += 4) {
                unsigned keep = aheadOfRay(lanes, X + j, Y + j, Z + j, R + j);
                keep &= (1u << std::min(end - j, 4)) - 1u;
                while (keep) {
                    int lane = __builtin_ctz(keep);
                    keep &= keep - 1;
                    item(g, static_cast<size_t>(j + lane));
                }
            }
            return maxT;
        };
    };
    still_.walkRay(origin, dir, inv, maxT, seg.lo, seg.hi, visitIn(still_));
    moving_.walkRay(origin, dir, inv, maxT, seg.lo, seg.hi, visitIn(moving_));
    if (n.any) hit = n.best;
    return n.any;
}

// ---- neighbourhoods -------------------------------------------------------------------------------

void Physics::buildPoints(float cell) const {
    Points& P = points_;
    P.builtFor = syncCount_;
    P.rmax = 0.f;
    // One pass over the snapshot, which is large: the spheres go to scratch arrays in the
    // order of the moving list, and everything after reads those.
    std::vector<float>& tx = pointScratch_[0];
    std::vector<float>& ty = pointScratch_[1];
    std::vector<float>& tz = pointScratch_[2];
    std::vector<float>& tr = pointScratch_[3];
    std::vector<int>& ti = pointOrder_;
    const size_t most = movingItems_.size();
    for (auto* v : {&tx, &ty, &tz, &tr}) v->resize(most);
    ti.resize(most);
    float lo[3] = {kInfinity, kInfinity, kInfinity}, hi[3] = {-kInfinity, -kInfinity, -kInfinity};
    size_t n = 0;
    for (int i : movingItems_) {
        const Shape& sh = shapes_[static_cast<size_t>(i)];
        if (sh.kind != 0 || !finite(sh.lo) || !finite(sh.hi)) continue; // those are "others"
        ti[n] = i;
        tx[n] = sh.p.x;
        ty[n] = sh.p.y;
        tz[n] = sh.p.z;
        tr[n] = sh.r;
        ++n;
        P.rmax = std::max(P.rmax, sh.r);
        const float c[3] = {sh.p.x, sh.p.y, sh.p.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    if (n == 0) {
        for (int a = 0; a < 3; ++a) lo[a] = hi[a] = 0.f;
    }
    // Cells about as wide as the reach; wider (up to twice) where the spheres are sparse, so
    // a gathering reads fewer empty rows.
    if (n > 0) {
        double volume = 1.0;
        for (int a = 0; a < 3; ++a)
            volume *= std::max(static_cast<double>(hi[a] - lo[a]), static_cast<double>(cell));
        float sparse = static_cast<float>(std::cbrt(1.0 * volume / static_cast<double>(n)));
        cell = std::min(std::max(cell, sparse), 2.f * cell);
    }
    // At most a few cells per sphere: a stray far from the rest widens the cells instead of
    // growing the grid without bound.
    const double cap = std::max(4096.0, 8.0 * static_cast<double>(n));
    // Cells are narrower along x, the axis a row runs along: a gathering then reads less
    // beyond the ball at both ends of its rows, for the same number of rows.
    float size[3];
    for (;;) {
        size[0] = cell / kRowSplit;
        size[1] = size[2] = cell;
        double total = 1.0;
        for (int a = 0; a < 3; ++a) {
            P.dims[a] = static_cast<int>(std::min(1e6, std::floor((hi[a] - lo[a]) / size[a]) + 1.0));
            total *= P.dims[a];
        }
        if (total <= cap) break;
        cell *= 1.5f;
    }
    P.cell = cell;
    for (int a = 0; a < 3; ++a) P.inv[a] = 1.f / size[a];
    std::copy(lo, lo + 3, P.lo);
    const size_t cells = P.index(P.dims[0] - 1, P.dims[1] - 1, P.dims[2] - 1) + 1;
    P.start.assign(cells + 1, 0);
    // A counting sort in place: each cell's count, then where each cell ends, then the
    // spheres placed from the back, which leaves every cell's start behind and keeps the
    // spheres of a cell in the moving list's order.
    fill_.resize(n);
    for (size_t m = 0; m < n; ++m) {
        size_t k = P.index(P.coord(tx[m], 0), P.coord(ty[m], 1), P.coord(tz[m], 2));
        fill_[m] = static_cast<int>(k);
        ++P.start[k];
    }
    for (size_t k = 1; k < cells; ++k) P.start[k] += P.start[k - 1];
    P.start[cells] = static_cast<int>(n);
    // Three spare entries after the last, as for the centres.
    for (auto* v : {&P.x, &P.y, &P.z, &P.r}) v->resize(n + 3);
    P.i.resize(n + 3);
    for (size_t m = n; m-- > 0;) {
        const size_t at = static_cast<size_t>(--P.start[static_cast<size_t>(fill_[m])]);
        P.x[at] = tx[m];
        P.y[at] = ty[m];
        P.z[at] = tz[m];
        P.r[at] = tr[m];
        P.i[at] = ti[m];
    }
    for (size_t m = n; m < n + 3; ++m) {
        P.x[m] = P.y[m] = P.z[m] = P.r[m] = 0.f;
        P.i[m] = 0;
    }
    P.count = n;
}

Physics::Neighbourhood Physics::gather(const Vector3& centre, float reach) const {
    ensure();
    Neighbourhood nb;
    nb.centre = centre;
    nb.reach = reach;
    if (!(reach > 0.f) || std::isinf(reach) || !finite(centre)) return nb;
    if (points_.builtFor != syncCount_ || points_.cell <= 0.f) buildPoints(reach);
    nearOther_.clear();
    // The ball's bounds, a hair wider for rounding: whatever misses them cannot be hit by a
    // cast that stays inside the ball.
    float pad =
        1e-5f * (std::max(std::fabs(centre.x), std::max(std::fabs(centre.y), std::fabs(centre.z))) + reach) +
        1e-6f;
    const Vector3 lo = centre - Vector3(reach + pad), hi = centre + Vector3(reach + pad);
    auto touches = [&](const Vector3& l, const Vector3& h) {
        return l.x <= hi.x && h.x >= lo.x && l.y <= hi.y && h.y >= lo.y && l.z <= hi.z && h.z >= lo.z;
    };
    unsigned q = nextQuery();
    auto other = [&](int i) {
        if (stamp_[static_cast<size_t>(i)] == q) return;
        stamp_[static_cast<size_t>(i)] = q;
        const Shape& s = shapes_[static_cast<size_t>(i)];
        if (s.kind == 2 || touches(s.lo, s.hi)) nearOther_.push_back(i);
    };
    for (const Extra& e : extras_)
        if (e.lo[0] <= hi.x && e.hi[0] >= lo.x && e.lo[1] <= hi.y && e.hi[1] >= lo.y && e.lo[2] <= hi.z &&
            e.hi[2] >= lo.z)
            other(e.i);
    if (still_.mayTouch(lo, hi)) still_.forBox(lo, hi, other);
    for (int i : movingOthers_) other(i);
    const Points& P = points_;
    // Sized once for every moving sphere (and the spare entries); only the count changes.
    const size_t room = P.count + 7; // the spare entries, and room for a group's last writes
    if (nearX_.size() < room)
        for (auto* v : {&nearX_, &nearY_, &nearZ_, &nearR_}) v->resize(room);
    if (nearI_.size() < room) nearI_.resize(room);
    size_t found = 0;
    if (P.count > 0) {
        // A sphere can meet a cast that stays inside the ball only if its centre lies within
        // the reach plus its radius of the ball's centre (tested below with the largest
        // radius).
        const float far = reach + pad;
        const float widest = far + P.rmax;
        if (nearAt_.size() < room) nearAt_.resize(room);
        int* kept = nearAt_.data(); // where in the grid's arrays each kept sphere is
#if defined(__SSE2__)
        // Against the largest radius, not each sphere's own: a few more kept in a thin shell,
        // which the casts then test exactly, and one array fewer to read per row.
        const float *px = P.x.data(), *py = P.y.data(), *pz = P.z.data();
        const __m128 cx = _mm_set1_ps(centre.x), cy = _mm_set1_ps(centre.y), cz = _mm_set1_ps(centre.z),
                     lim2 = _mm_set1_ps(widest * widest);
        auto scan = [&](int first, int end) {
            for (int m = first; m < end; m += 4) {
                const size_t at = static_cast<size_t>(m);
                __m128 dx = _mm_sub_ps(_mm_loadu_ps(px + at), cx);
                __m128 dy = _mm_sub_ps(_mm_loadu_ps(py + at), cy);
                __m128 dz = _mm_sub_ps(_mm_loadu_ps(pz + at), cz);
                __m128 d2 =
                    _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
                // The lanes past the row's end are cut off by a table, not a branch that
                // every row's last group would mispredict.
                unsigned in = static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(d2, lim2))) &
                              kLanesBelow[std::min(end - m, 4)];
                // Every lane's place is written and only the kept ones advance the count: how
                // many are kept is anyone's guess, and a branch on it costs more than a store.
                // Lane k goes to the count plus the kept lanes before it (a table by mask).
                const unsigned before = kKeptBefore[in];
                kept[found] = static_cast<int>(at);
                kept[found + (before & 0xffu)] = static_cast<int>(at + 1);
                kept[found + ((before >> 8) & 0xffu)] = static_cast<int>(at + 2);
                kept[found + ((before >> 16) & 0xffu)] = static_cast<int>(at + 3);
                found += before >> 24;
            }
        };
#else
        auto take = [&](size_t m) { kept[found++] = static_cast<int>(m); };
        auto scan = [&](int first, int end) {
            for (int m = first; m < end; ++m) {
                const size_t at = static_cast<size_t>(m);
                float dx = P.x[at] - centre.x, dy = P.y[at] - centre.y, dz = P.z[at] - centre.z;
                if (dx * dx + dy * dy + dz * dz <= widest * widest) take(at);
            }
        };
#endif
        // The block of cells that can hold such a centre, row by row along x.
        int x0 = P.coord(lo.x - P.rmax, 0), x1 = P.coord(hi.x + P.rmax, 0);
        int y0 = P.coord(lo.y - P.rmax, 1), y1 = P.coord(hi.y + P.rmax, 1);
        int z0 = P.coord(lo.z - P.rmax, 2), z1 = P.coord(hi.z + P.rmax, 2);
        const size_t rowStep = static_cast<size_t>(P.dims[0]), rowLen = static_cast<size_t>(x1 - x0);
        const size_t ny = static_cast<size_t>(y1 - y0) + 1, nz = static_cast<size_t>(z1 - z0) + 1;
        // Each row of the block, by where its cells start in the grid; its entries run from
        // P.start[row] to P.start[row + rowLen + 1].
        auto eachRow = [&](auto&& visit) {
            for (int z = z0; z <= z1; ++z)
                for (size_t row = P.index(x0, y0, z), k = 0; k < ny; ++k, row += rowStep) visit(row);
        };
        if (ny * nz <= kMaxPrefetchedRows) {
            // In a large school the grid is out of cache by the time a member gathers, and
            // row after row would miss in turn. The rows' bounds are asked for first, then
            // their entries, so the misses overlap; then the rows are scanned.
            size_t rowAt[kMaxPrefetchedRows];
            int bounds[2 * kMaxPrefetchedRows];
            size_t rows = 0;
            eachRow([&](size_t row) {
                rowAt[rows++] = row;
                Prefetch(&P.start[row]);
                Prefetch(&P.start[row + rowLen + 1]);
            });
            const float *px = P.x.data(), *py = P.y.data(), *pz = P.z.data(), *pr = P.r.data();
            const int* pi = P.i.data();
            for (size_t k = 0; k < rows; ++k) {
                const int from = P.start[rowAt[k]], to = P.start[rowAt[k] + rowLen + 1];
                bounds[2 * k] = from;
                bounds[2 * k + 1] = to;
                // The scan reads the centres; the few kept are copied with their radius and
                // index, which sit at the row's start.
                const size_t a = static_cast<size_t>(from), b = static_cast<size_t>(std::max(from, to - 1));
                Prefetch(px + a);
                Prefetch(px + b);
                Prefetch(py + a);
                Prefetch(py + b);
                Prefetch(pz + a);
                Prefetch(pz + b);
                Prefetch(pr + a);
                Prefetch(pi + a);
            }
            for (size_t k = 0; k < rows; ++k) scan(bounds[2 * k], bounds[2 * k + 1]);
        } else {
            eachRow([&](size_t row) { scan(P.start[row], P.start[row + rowLen + 1]); });
        }
    }
    for (size_t k = 0; k < found; ++k) {
        const size_t m = static_cast<size_t>(nearAt_[k]);
        nearX_[k] = P.x[m];
        nearY_[k] = P.y[m];
        nearZ_[k] = P.z[m];
        nearR_[k] = P.r[m];
        nearI_[k] = P.i[m];
    }
    // The spare entries after the last one read as no sphere at all.
    for (auto* v : {&nearX_, &nearY_, &nearZ_, &nearR_}) {
        float* f = v->data() + found;
        f[0] = f[1] = f[2] = 0.f;
    }
    nearCount_ = found;

    if (++nearId_ == 0) nearId_ = 1;
    nearSync_ = syncCount_;
    nb.id = nearId_;
    return nb;
}

bool Physics::raycast(const Neighbourhood& near, const Vector3& origin, const Vector3& direction,
                      RaycastHit& hit, float maxDistance, int layerMask, const SceneObject* ignore) const {
    ensure();
    // Only a cast that stays inside the ball gathered last, against the colliders as they
    // were then, is answered here; a little slack keeps rounding on the safe side.
    const float room = near.reach * 0.9999f - maxDistance; // how far from the centre it may start
    const Vector3 off = origin - near.centre;
    if (near.id == 0 || near.id != nearId_ || nearSync_ != syncCount_ ||
        !(room >= 0.f && glm::dot(off, off) <= room * room))
        return raycast(origin, direction, hit, maxDistance, layerMask, ignore);
    Vector3 dir = Normalized(direction);
    if (dir == vec3::zero) return false;
    Nearest nh(layerMask, queriesHitTriggers, ignore, maxDistance);
    Vector3 inv(0.f);
    if (!nearOther_.empty()) inv = Vector3(1.f / dir.x, 1.f / dir.y, 1.f / dir.z);
    RaycastHit h;
    for (int i : nearOther_)
        if (!nh.skip(hot_[static_cast<size_t>(i)])) testOther(nh, i, origin, dir, inv, h);
    const RayLanes lanes(origin, dir);
    const int n = static_cast<int>(nearCount_);
    for (int j = 0; j < n; j += 4) {
        unsigned keep =
            aheadOfRay(lanes, nearX_.data() + j, nearY_.data() + j, nearZ_.data() + j, nearR_.data() + j);
        keep &= (1u << std::min(n - j, 4)) - 1u;
        testKept(nh, origin, dir, j, keep);
    }
    if (nh.any) hit = nh.best;
    return nh.any;
}

unsigned Physics::raycast(const Neighbourhood& near, const Vector3& origin, const Cast* casts, int count,
                          RaycastHit* hits, int layerMask, const SceneObject* ignore) const {
    ensure();
    assert(count >= 0 && count <= kMaxCasts);
    count = std::clamp(count, 0, kMaxCasts);
    unsigned result = 0;
    if (count > kMaxFan) {
        // More than one pass holds: the rest first, in passes of their own.
        result = raycast(near, origin, casts + kMaxFan, count - kMaxFan, hits + kMaxFan, layerMask, ignore)
                 << kMaxFan;
        count = kMaxFan;
    }
    const bool fresh = near.id != 0 && near.id == nearId_ && nearSync_ == syncCount_;
    const Vector3 off = origin - near.centre;
    const float off2 = glm::dot(off, off);
    // The casts answered here (the rest as single casts), with their directions and their
    // nearest hits so far.
    int ks[kMaxFan];
    Vector3 dirs[kMaxFan], invs[kMaxFan];
    // Set up only for the casts answered here.
    alignas(Nearest) unsigned char nearestStore[sizeof(Nearest) * kMaxFan];
    Nearest* nhs = reinterpret_cast<Nearest*>(nearestStore);
    int na = 0;
    for (int k = 0; k < count; ++k) {
        const Cast& c = casts[k];
        const float room = near.reach * 0.9999f - c.maxDistance;
        if (!fresh || !(room >= 0.f && off2 <= room * room)) {
            if (raycast(origin, c.direction, hits[k], c.maxDistance, layerMask, ignore)) result |= 1u << k;
            continue;
        }
        Vector3 dir = Normalized(c.direction);
        if (dir == vec3::zero) continue;
        ks[na] = k;
        dirs[na] = dir;
        new (&nhs[na]) Nearest(layerMask, queriesHitTriggers, ignore, c.maxDistance);
        ++na;
    }
    if (na == 0) return result;
    if (!nearOther_.empty()) {
        for (int a = 0; a < na; ++a) invs[a] = Vector3(1.f / dirs[a].x, 1.f / dirs[a].y, 1.f / dirs[a].z);
        RaycastHit h;
        for (int i : nearOther_) {
            if (nhs[0].skip(hot_[static_cast<size_t>(i)])) continue; // the same for every cast
            for (int a = 0; a < na; ++a) testOther(nhs[a], i, origin, dirs[a], invs[a], h);
        }
    }
    // The gathered spheres four at a time: what depends on the origin alone is worked out
    // once for every cast, the rest as the single cast does it, lane by lane.
    const int n = static_cast<int>(nearCount_);
#if defined(__SSE2__)
    // With the number of casts known to the compiler, their directions stay in registers and
    // the per-cast loop unrolls; a group that none of them may hit costs one branch.
    auto pass = [&]<int N>() {
        const __m128 zero = _mm_setzero_ps();
        const __m128 ox = _mm_set1_ps(origin.x), oy = _mm_set1_ps(origin.y), oz = _mm_set1_ps(origin.z);
        __m128 ddx[N], ddy[N], ddz[N];
        for (int a = 0; a < N; ++a) {
            ddx[a] = _mm_set1_ps(dirs[a].x);
            ddy[a] = _mm_set1_ps(dirs[a].y);
            ddz[a] = _mm_set1_ps(dirs[a].z);
        }
        for (int j = 0; j < n; j += 4) {
            const size_t at = static_cast<size_t>(j);
            __m128 mx = _mm_sub_ps(ox, _mm_loadu_ps(nearX_.data() + at));
            __m128 my = _mm_sub_ps(oy, _mm_loadu_ps(nearY_.data() + at));
            __m128 mz = _mm_sub_ps(oz, _mm_loadu_ps(nearZ_.data() + at));
            __m128 rr = _mm_loadu_ps(nearR_.data() + at);
            __m128 mm = _mm_add_ps(_mm_add_ps(_mm_mul_ps(mx, mx), _mm_mul_ps(my, my)), _mm_mul_ps(mz, mz));
            __m128 cc = _mm_sub_ps(mm, _mm_mul_ps(rr, rr));
            __m128 outside = _mm_cmpgt_ps(cc, zero), negative = _mm_cmplt_ps(rr, zero);
            __m128 ok[N], any = negative;
            for (int a = 0; a < N; ++a) {
                __m128 b = _mm_add_ps(_mm_add_ps(_mm_mul_ps(mx, ddx[a]), _mm_mul_ps(my, ddy[a])),
                                      _mm_mul_ps(mz, ddz[a]));
                __m128 disc = _mm_sub_ps(_mm_mul_ps(b, b), cc);
                ok[a] = _mm_or_ps(
                    _mm_and_ps(_mm_and_ps(outside, _mm_cmple_ps(b, zero)), _mm_cmpge_ps(disc, zero)),
                    negative);
                any = _mm_or_ps(any, ok[a]);
            }
            const unsigned lanes = kLanesBelow[std::min(n - j, 4)];
            if (!(static_cast<unsigned>(_mm_movemask_ps(any)) & lanes)) continue;
            for (int a = 0; a < N; ++a)
                if (unsigned keep = static_cast<unsigned>(_mm_movemask_ps(ok[a])) & lanes)
                    testKept(nhs[a], origin, dirs[a], j, keep);
        }
    };
    // The pass compiled for exactly `na` casts (1 to kMaxFan).
    [&]<int... K>(std::integer_sequence<int, K...>) {
        static_cast<void>(((na == K + 1 ? (pass.template operator()<K + 1>(), true) : false) || ...));
    }
    (std::make_integer_sequence<int, kMaxFan>{});
#else
    for (int a = 0; a < na; ++a) {
        const RayLanes ray(origin, dirs[a]);
        for (int j = 0; j < n; j += 4) {
            unsigned keep =
                aheadOfRay(ray, nearX_.data() + j, nearY_.data() + j, nearZ_.data() + j, nearR_.data() + j);
            keep &= (1u << std::min(n - j, 4)) - 1u;
            if (keep) testKept(nhs[a], origin, dirs[a], j, keep);
        }
    }
#endif
    for (int a = 0; a < na; ++a)
        if (nhs[a].any) {
            hits[ks[a]] = nhs[a].best;
            result |= 1u << ks[a];
        }
    return result;
}

void Physics::raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                         std::vector<RaycastHit>& out) const {
    Vector3 dir = Normalized(direction);
    if (dir == vec3::zero) return;
    ensure();
    ensureMoving();
    Vector3 inv(1.f / dir.x, 1.f / dir.y, 1.f / dir.z);
    const Segment seg(origin, dir, maxDistance);
    RaycastHit h;
    for (const Extra& e : extras_) {
        const Shape& s = shapes_[static_cast<size_t>(e.i)];
        if (!seg.touches(e.lo, e.hi) || !accepts(s, layerMask)) continue;
        if (e.own) {
            if (finite(s.lo) && finite(s.hi) && !slab(origin, inv, s.lo, s.hi, maxDistance)) continue;
            if (s.c->raycast(origin, dir, maxDistance, h)) out.push_back(h);
        } else if (slab(origin, inv, s.lo, s.hi, maxDistance) &&
                   hitShape(s, frames_[static_cast<size_t>(e.i)], origin, dir, maxDistance, h)) {
            out.push_back(h);
        }
    }
    unsigned q = nextQuery();
    auto visitIn = [&](const Grid& g) {
        return [&](int first, int end) {
            for (int j = first; j < end; ++j) {
                int i = g.itemI[static_cast<size_t>(j)];
                if (stamp_[static_cast<size_t>(i)] == q) continue;
                stamp_[static_cast<size_t>(i)] = q;
                const Shape& s = shapes_[static_cast<size_t>(i)];
                if (accepts(s, layerMask) && (s.kind != 1 || slab(origin, inv, s.lo, s.hi, maxDistance)) &&
                    hitShape(s, frames_[static_cast<size_t>(i)], origin, dir, maxDistance, h))
                    out.push_back(h);
            }
            return maxDistance;
        };
    };
    still_.walkRay(origin, dir, inv, maxDistance, seg.lo, seg.hi, visitIn(still_));
    moving_.walkRay(origin, dir, inv, maxDistance, seg.lo, seg.hi, visitIn(moving_));
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask) {
    return Engine::current().physics().raycast(origin, direction, hit, maxDistance, layerMask);
}
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask) {
    RaycastHit h;
    return Raycast(origin, direction, h, maxDistance, layerMask);
}
std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance, int layerMask) {
    std::vector<RaycastHit> out;
    Engine::current().physics().raycastAll(origin, direction, maxDistance, layerMask, out);
    return out;
}
int Physics::RaycastNonAlloc(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& out,
                             float maxDistance, int layerMask) {
    out.clear();
    Engine::current().physics().raycastAll(origin, direction, maxDistance, layerMask, out);
    return static_cast<int>(out.size());
}

// ---- trigger volumes -----------------------------------------------------------------------------

void Physics::triggerStep() {
    if (volumes_.empty()) return;
    ensure();
    ensureMoving();
    events_.clear();
    for (Volume& vol : volumes_) {
        Collider* t = vol.trigger;
        std::fill(vol.seen.begin(), vol.seen.end(), 0);
        // A collider that stopped being a trigger sees nothing: everything leaves below.
        if (t->isTrigger) {
            Vector3 tlo, thi;
            t->worldBounds(tlo, thi);
            candidates_.clear();
            for (int i : unbounded_) candidates_.push_back(i);
            for (int i : still_.linear) candidates_.push_back(i);
            for (int i : moving_.linear) candidates_.push_back(i);
            forBox(tlo, thi, [&](int i) {
                const Shape& e = shapes_[static_cast<size_t>(i)];
                if (e.lo.x <= thi.x && e.hi.x >= tlo.x && e.lo.y <= thi.y && e.hi.y >= tlo.y &&
                    e.lo.z <= thi.z && e.hi.z >= tlo.z)
                    candidates_.push_back(i);
            });
            // Enter events in the order the colliders were enabled, whatever the grid's.
            std::sort(candidates_.begin(), candidates_.end());
            for (int ci : candidates_) {
                const Shape& e = shapes_[static_cast<size_t>(ci)];
                Collider* c = e.c;
                if (c == t || e.owner == &t->gameObject()) continue;
                Vector3 centre =
                    finite(e.lo) && finite(e.hi) ? (e.lo + e.hi) * 0.5f : c->transform().position();
                if (!t->contains(centre)) continue;
                auto it = std::find(vol.inside.begin(), vol.inside.end(), c);
                if (it != vol.inside.end()) {
                    vol.seen[static_cast<size_t>(it - vol.inside.begin())] = 1;
                    continue;
                }
                vol.inside.push_back(c);
                vol.seen.push_back(1);
                ++c->reg_.inside;
                events_.push_back(Event{t, c, true});
            }
        }
        for (size_t i = 0; i < vol.inside.size();) {
            if (vol.seen[i]) {
                ++i;
                continue;
            }
            events_.push_back(Event{t, vol.inside[i], false});
            --vol.inside[i]->reg_.inside;
            vol.inside.erase(vol.inside.begin() + static_cast<long>(i));
            vol.seen.erase(vol.seen.begin() + static_cast<long>(i));
        }
    }
    if (events_.empty()) return;
    // Hooks may enable or disable colliders (re-entering remove()), so deliver from a copy.
    std::vector<Event> events;
    events.swap(events_);
    deliver(events);
    if (events_.empty()) {
        events.clear();
        events_.swap(events); // keep the capacity
    }
}

void Physics::deliver(std::vector<Event>& events) {
    for (Event& ev : events) {
        Collider* t = ev.trigger.get();
        Collider* o = ev.other.get();
        if (!t || !o) continue;
        SceneObject& owner = t->gameObject();
        // Index loop: a hook may add components.
        for (size_t i = 0; i < owner.components().size(); ++i) {
            Component* c = owner.components()[i].get();
            if (!c->awoken_ || c->removed_) continue;
            if (ev.enter)
                c->OnTriggerEnter(*o);
            else
                c->OnTriggerExit(*o);
            if (!ev.other.get() || !ev.trigger.get()) break;
        }
    }
}

std::vector<Collider*> Physics::inside(const Collider* trigger) const {
    for (const Volume& v : volumes_)
        if (v.trigger == trigger) return v.inside;
    return {};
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
    Physics::Shape s;
    Physics::Frame f;
    s.kind = 1;
    s.c = const_cast<BoxCollider*>(this);
    Physics::snapBox(*this, s, f);
    return Physics::hitShape(s, f, origin, dir, maxDistance, hit);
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
    Physics::Shape s;
    s.kind = 0;
    s.c = const_cast<SphereCollider*>(this);
    Physics::snapSphere(*this, s);
    return Physics::hitShape(s, Physics::Frame{}, origin, dir, maxDistance, hit);
}

// The exact test of a snapshot shape: the colliders' own casts go through it too, so a
// query and a collider asked directly agree to the last bit.
bool Physics::hitShape(const Shape& s, const Frame& f, const Vector3& origin, const Vector3& dir,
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
