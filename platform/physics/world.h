#pragma once
// The physics' internals: the snapshot of the colliders, the grids over it, the
// neighbourhoods and the trigger volumes. Only the physics' own sources include it.
//
// Sections:
//   the world's queries, as the public Physics forwards them
//   snapshot shapes, volumes and events
//   grids (the hashed three-level grids, their walks)
//   per-collider snapshot cache and the lists every ray tests
//   neighbourhoods (the moving spheres by centre, the last gathering)
//   inline parts shared by the sources: grid walks, the nearest-hit record, the exact tests
//   of one shape, grid lookups
#ifndef AQ_PHYSICS_INTERNALS
#error "platform/physics/world.h belongs to the physics' own sources"
#endif
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/physics/kernels.h"

#include <algorithm>
#include <array>
#include <vector>

namespace aq {
// The physics' sources read the kernels unqualified.
using namespace phys;

struct Physics::World {
    // ---- the world's queries, as the public Physics forwards them (see physics.h)
    void add(Collider* c);
    void remove(Collider* c);
    bool raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                 int layerMask, const SceneObject* ignore);
    void raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                    std::vector<RaycastHit>& out);
    Neighbourhood gather(const Vector3& centre, float reach);
    bool raycast(const Neighbourhood& near, const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                 float maxDistance, int layerMask, const SceneObject* ignore);
    unsigned raycast(const Neighbourhood& near, const Vector3& origin, const Cast* casts, int count,
                     RaycastHit* hits, int layerMask, const SceneObject* ignore);
    void triggerStep();
    void sync();
    std::vector<Collider*> inside(const Collider* trigger) const;

    // ---- snapshot shapes, volumes and events
    // A collider as it was at the last sync.
    struct alignas(64) Shape {
        unsigned char kind; // as Collider::kind_
        bool trigger;
        int layerBit;
        Collider* c;
        const SceneObject* owner;
        Vector3 lo, hi; // world bounds
        // Sphere: centre `p`, radius `r`. Box: local = A * world + p, with A and the rest in
        // its Frame.
        Vector3 p;
        float r;
    };
    // The rest of a box's snapshot, kept apart so that the shapes every sync writes and
    // every gathering reads stay one cache line each.
    struct Frame {
        glm::mat3 A;
        Vector3 blo, bhi;
        Quaternion q;
    };
    // A trigger volume and the colliders inside it, in order of entry.
    struct Volume {
        Collider* trigger;
        std::vector<Collider*> inside;
        std::vector<unsigned char> seen;
    };
    struct Event {
        Ref<Collider> trigger, other;
        bool enter;
    };
    bool accepts(const Shape& s, int layerMask) const;
    // Closes the gaps removed colliders left in the list (and their snapshot cache).
    void compact();
    // Every query first brings the snapshot up to date (inline: once per cast).
    void ensure() {
        if (dirty_ || syncedFrame_ != Engine::current().frameCount()) sync();
    }
    void ensureMoving() {
        if (!movingBuilt_) buildMoving();
    }
    void buildMoving();
    void addExtra(int i, bool own);
    static void deliver(std::vector<Event>& events);

    static bool hitShape(const Shape& s, const Frame& f, const Vector3& o, const Vector3& d, float maxT,
                         RaycastHit& hit);
    // Inline: a sync takes one for every moving sphere.
    static void snapSphere(const SphereCollider& c, Shape& s) {
        static_assert(sizeof(Shape) == 64, "a shape is one cache line");
        s.p = c.worldCenter();
        s.r = c.worldRadius();
    }
    static void snapBox(const BoxCollider& c, Shape& s, Frame& f);
    static bool boxBounds(const BoxCollider& c, Shape& s, const Frame& f);
    // What the grid walk reads of every collider it meets, packed for the cache (the full
    // shape is read for boxes only).
    struct Hot {
        int layerBit;
        bool trigger;
        Collider* c;
        const SceneObject* owner;
    };
    // A dense box of cells from `lo`, 1 / inv[a] wide along axis a, x varying fastest. Points
    // outside fall into the border cells, as rounding on the border may put them.
    struct DenseCells {
        float lo[3] = {0.f, 0.f, 0.f}, inv[3] = {1.f, 1.f, 1.f};
        int dims[3] = {1, 1, 1};
        int coord(float v, int a) const {
            float f = (v - lo[a]) * inv[a];
            if (!(f >= 0.f)) return 0;
            if (f >= static_cast<float>(dims[a] - 1)) return dims[a] - 1;
            return static_cast<int>(f);
        }
        size_t index(int cx, int cy, int cz) const {
            return static_cast<size_t>(cx) +
                   static_cast<size_t>(dims[0]) *
                       (static_cast<size_t>(cy) + static_cast<size_t>(dims[1]) * cz);
        }
    };
    // One level of a grid: cells `cell` wide from the grid's origin, `dims` cells along each axis.
    struct Level {
        float cell = 1.f, inv = 1.f;
        int dims[3] = {1, 1, 1};
        int count = 0;                                          // colliders registered at this level
        float lo[3] = {0.f, 0.f, 0.f}, hi[3] = {0.f, 0.f, 0.f}; // their bounds: rays clip to them
    };
    static constexpr int kLevels = 3;
    // A hashed three-level grid over some of the snapshot's spheres and boxes. There are two:
    // one for colliders that kept still since the sync before (scenery), kept as long as that
    // set stays the same, and one rebuilt at every sync for the colliders that moved.
    struct Grid {
        float lo[3] = {0.f, 0.f, 0.f}; // plain floats: glm's indexing goes through a switch
        Level levels[kLevels];
        size_t mask = 0; // buckets - 1
        // The levels holding colliders, and the bounds of them all: a ray that misses those
        // costs the grid a few comparisons.
        int used[kLevels] = {0, 0, 0};
        int usedCount = 0;
        int spheres = 0; // spheres registered (boxes-only grids skip the four-wide test)
        float blo[3] = {0.f, 0.f, 0.f}, bhi[3] = {0.f, 0.f, 0.f};
        std::vector<int> cellStart; // buckets + 1 offsets into the item arrays (cells are hashed)
        // The cells' entries, one array per field so that four spheres are tested at once: a
        // sphere's centre and radius inline (radius < 0: not a sphere), so the walk rejects
        // most spheres without touching anything else, and the shape's index. Three spare
        // entries at the end keep four-wide reads inside the arrays.
        std::vector<float> itemX, itemY, itemZ, itemR;
        std::vector<int> itemI;
        size_t itemCount() const { return itemI.size(); }
        std::vector<int> linear; // too big for the grid: tested one by one
        // A coarse map of where the registered items' bounds lie, so that a box query far
        // from all of them (a fish in open water) skips the levels' hashed cells.
        struct Occupancy : DenseCells {
            std::vector<unsigned char> cells;
        } occupancy;
        // False only when no registered item's bounds touch [lo, hi].
        bool mayTouch(const Vector3& lo, const Vector3& hi) const;

        int cellCoord(const Level& L, float v, int axis) const {
            // Truncation is the floor here: negatives (and NaN) stop at the first test.
            float f = (v - lo[axis]) * L.inv;
            if (!(f >= 0.f)) return 0;
            if (f >= static_cast<float>(L.dims[axis] - 1)) return L.dims[axis] - 1;
            return static_cast<int>(f);
        }
        size_t cellIndex(int level, int x, int y, int z) const {
            unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u ^
                         static_cast<unsigned>(z) * 83492791u ^ static_cast<unsigned>(level) * 2654435761u;
            return static_cast<size_t>(h) & mask;
        }
        void cellRange(const Level& L, const Vector3& lo, const Vector3& hi, int r[6]) const;
        // Walks the cells the ray crosses within [0, maxT] in order, level by level;
        // `visit(first, end)` gets each cell's item range.
        template <class F>
        void walkRay(const Vector3& o, const Vector3& d, const Vector3& inv, float maxT, const float* segLo,
                     const float* segHi, F&& visit) const;
        // Every item in the cells overlapping [lo, hi] (an item may come more than once).
        template <class F> void forBox(const Vector3& lo, const Vector3& hi, F&& visit) const;
    };
    // The nearest hit of one cast so far, and which colliders the cast takes.
    struct Nearest;
    void testKept(Nearest& nh, const Vector3& origin, const Vector3& dir, int j, unsigned keep) const;
    void testOther(Nearest& nh, int i, const Vector3& origin, const Vector3& dir, const Vector3& inv,
                   RaycastHit& h) const;
    // Registers `items` (shape indices) in `g`; those that fit no level go to g.linear.
    void build(Grid& g, std::vector<int>& items);
    // Its steps, in order.
    void clearGrid(Grid& g);
    void setAsideUnfit(Grid& g, std::vector<int>& items, Vector3& lo, Vector3& hi);
    void sizeLevels(Grid& g, const std::vector<int>& items, const Vector3& w, const Vector3& lo);
    size_t assignLevels(Grid& g, std::vector<int>& items);
    template <class F> void eachCell(const Grid& g, size_t at, F&& f) const;
    void hashCells(Grid& g, const std::vector<int>& items, size_t registrations);
    void mapOccupancy(Grid& g, const std::vector<int>& items, size_t registrations);
    void fillCells(Grid& g, const std::vector<int>& items);
    template <class F> void forBox(const Vector3& lo, const Vector3& hi, F&& visit);
    unsigned nextQuery() {
        if (++query_ == 0) {
            std::fill(stamp_.begin(), stamp_.end(), 0u);
            query_ = 1;
        }
        return query_;
    }

    // In the order they were enabled. A removed collider leaves an empty entry until the
    // next sync (or colliders()).
    std::vector<Collider*> colliders_;
    bool holes_ = false;
    std::vector<Volume> volumes_;
    // Snapshot (parallel to colliders_) and grids, rebuilt lazily, hence behind const
    // queries.
    std::vector<Shape> shapes_;
    std::vector<Hot> hot_;
    std::vector<Frame> frames_; // parallel to shapes_, read for boxes only
    // Per collider: the inputs its last snapshot was worked out from, bit for bit (every
    // transform up the chain with its local placement, and the shape's own parameters), and
    // that snapshot. Scenery that has not moved reuses it instead of redoing the transform
    // chain, the inverse and the bounds at every sync.
    struct SnapLink {
        const Transform* t;
        float v[10]; // local position, rotation, scale
    };
    struct SnapCache {
        float params[6]; // sphere centre and radius, or box centre and size
        std::vector<SnapLink> chain;
        bool valid = false;
        // Whether the last sync put it in the moving grid.
        bool moving = false;
        // A collider that keeps moving is not remembered for `skip` more syncs (doubling up
        // to 15 while it moves), so the school's members pay next to nothing for the check.
        unsigned char skip = 0, backoff = 0;
        Shape shape;
        Frame frame; // boxes only
    };
    std::vector<SnapCache> cache_;
    // The steps of a sync.
    bool reuseSnapshot(const Collider& c, SnapCache& cached, bool& remember);
    bool snapCollider(size_t ci, bool relayout);
    void finishSync(bool relayout, bool stillChanged);
    static void snapParams(const Collider& c, float params[6]);
    static bool snapUnchanged(const Collider& c, const SnapCache& k);
    static void snapRemember(const Collider& c, SnapCache& k);
    std::vector<int> unbounded_; // ground and the like: their own test, every query
    // What every ray tests one by one: the unbounded colliders and both grids' linear lists,
    // with their bounds side by side.
    struct Extra {
        float lo[3], hi[3];
        int i;
        bool own; // its own test (ground), else the snapshot's
    };
    std::vector<Extra> extras_;
    Grid still_, moving_;
    std::vector<int> stillItems_, movingItems_, scratch_;
    bool movingBuilt_ = false;
    // Scratch for building a grid.
    std::vector<int> fill_;
    std::vector<float> extents_;
    std::vector<unsigned char> levelOf_;
    std::vector<std::array<int, 6>> ranges_;
    // The moving spheres by their centres alone, in a dense grid over their bounds whose
    // cells are as wide as the reach of the first neighbourhood gathered since the last sync
    // (built then), wider when that would make too many cells. Cells along x are adjacent,
    // so a row of them is one run of entries.
    struct Points : DenseCells {
        float cell = 0.f, rmax = 0.f;
        unsigned builtFor = 0; // the sync it was built for
        std::vector<int> start;
        std::vector<float> x, y, z, r; // three spare entries at the end
        std::vector<int> i;            // spare entries too
        size_t count = 0;
    };
    void buildPoints(float cell);
    // The steps of a gathering.
    size_t gatherSpheres(const Vector3& centre, const Vector3& lo, const Vector3& hi, float far);
    void keepGathered(size_t found);
    Points points_;
    std::vector<int> pointOrder_; // scratch for building it
    std::vector<float> pointScratch_[4];
    std::vector<int> movingOthers_; // moving colliders that are not spheres
    // The last neighbourhood gathered: its spheres (one array per field, three spare entries
    // at the end) and everything else, by shape index.
    std::vector<float> nearX_, nearY_, nearZ_, nearR_;
    std::vector<int> nearI_, nearOther_, nearAt_;
    size_t nearCount_ = 0;
    unsigned nearId_ = 0, syncCount_ = 0, nearSync_ = 0;
    // Per-query stamps: a collider met in several cells is tested once.
    std::vector<unsigned> stamp_;
    unsigned query_ = 0;
    bool dirty_ = true;
    long syncedFrame_ = -1;
    // Scratch for the trigger step.
    std::vector<int> candidates_;
    std::vector<Event> events_;
};

// ---- inline parts shared by the sources ----------------------------------------------------------

// Walks the grid cells the ray crosses within [0, maxT] in order (3D DDA), level by level.
// `visit(first, last)` gets a cell's items and returns the distance beyond which nothing
// more is wanted (the best hit so far, or maxT). The number of steps is known up front (the
// cells between the entry and the exit cell), and a step only moves along an axis that still
// has cells to go: the school's short rays cross two or three cells, and the loop spends
// little on branches it cannot predict.
template <class F>
void Physics::World::Grid::walkRay(const Vector3& origin, const Vector3& dir, const Vector3& inv, float maxT,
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

template <class F>
[[gnu::always_inline]] inline void Physics::World::Grid::forBox(const Vector3& lo, const Vector3& hi,
                                                                F&& visit) const {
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
template <class F> void Physics::World::forBox(const Vector3& lo, const Vector3& hi, F&& visit) {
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
struct Physics::World::Nearest {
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
[[gnu::always_inline]] inline void Physics::World::testKept(Nearest& nh, const Vector3& origin,
                                                            const Vector3& dir, int j, unsigned keep) const {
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
[[gnu::always_inline]] inline void Physics::World::testOther(Nearest& nh, int i, const Vector3& origin,
                                                             const Vector3& dir, const Vector3& inv,
                                                             RaycastHit& h) const {
    const Shape& s = shapes_[static_cast<size_t>(i)];
    if (s.kind != 0 && finite(s.lo) && finite(s.hi) && !slab(origin, inv, s.lo, s.hi, nh.maxT)) return;
    if (s.kind == 2 ? s.c->raycast(origin, dir, nh.maxT, h)
                    : hitShape(s, frames_[static_cast<size_t>(i)], origin, dir, nh.maxT, h))
        nh.consider(h, i);
}
inline bool Physics::World::accepts(const Shape& s, int layerMask) const {
    if (s.trigger && !queriesHitTriggers) return false;
    return (layerMask & s.layerBit) != 0;
}

// Exact tests of one shape: every path that tests a snapshot shape inlines them.
namespace phys {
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

// Slab test of a ray against an axis-aligned box in local space.
inline bool rayBox(const Vector3& o, const Vector3& d, const Vector3& lo, const Vector3& hi, float& tHit,
                   int& axis, float& sign) {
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
} // namespace phys

// The exact test of a snapshot shape: the colliders' own casts go through it too, so a
// query and a collider asked directly agree to the last bit.
inline bool Physics::World::hitShape(const Shape& s, const Frame& f, const Vector3& origin,
                                     const Vector3& dir, float maxDistance, RaycastHit& hit) {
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

inline bool Physics::World::Grid::mayTouch(const Vector3& lo, const Vector3& hi) const {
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

inline void Physics::World::Grid::cellRange(const Level& L, const Vector3& lo, const Vector3& hi,
                                            int r[6]) const {
    // A little slack, so a hit point rounded onto a cell face still finds its collider.
    float pad = L.cell * 1e-4f;
    r[0] = cellCoord(L, lo.x - pad, 0);
    r[1] = cellCoord(L, lo.y - pad, 1);
    r[2] = cellCoord(L, lo.z - pad, 2);
    r[3] = cellCoord(L, hi.x + pad, 0);
    r[4] = cellCoord(L, hi.y + pad, 1);
    r[5] = cellCoord(L, hi.z + pad, 2);
}

} // namespace aq
