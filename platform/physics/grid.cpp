// The hashed three-level grids over the snapshot, and the plain casts that walk them.
//
// Sections:
//   building a grid
//   nearest hit along a ray
//   every hit along a ray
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

// Colliders spanning more cells than this are tested one by one instead.
constexpr long kMaxCellsPerCollider = 64;
// Finest cell width over the median collider's mean side (the best of 1, 2 and 3 on the
// school and ray benchmarks).
constexpr float kCellsPerMedian = 3.f;
// ---- building a grid ----------------------------------------------------------------------------

void Physics::World::build(Grid& g, std::vector<int>& items) {
    clearGrid(g);
    Vector3 lo, hi;
    setAsideUnfit(g, items, lo, hi);
    g.usedCount = 0;
    g.spheres = 0;
    if (items.empty()) return;
    sizeLevels(g, items, hi - lo, lo);
    const size_t registrations = assignLevels(g, items);
    hashCells(g, items, registrations);
    mapOccupancy(g, items, registrations);
    fillCells(g, items);
}

void Physics::World::clearGrid(Grid& g) {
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
}

// Unbounded colliders, and glass walls and the like (over a quarter of the set's extent),
// would blow the grid up or land in most of its cells: they go to the linear list. [lo, hi]
// gets the bounds of the rest.
void Physics::World::setAsideUnfit(Grid& g, std::vector<int>& items, Vector3& lo, Vector3& hi) {
    size_t keep = 0;
    for (int i : items) {
        const Shape& s = shapes_[static_cast<size_t>(i)];
        if (!finite(s.lo) || !finite(s.hi))
            g.linear.push_back(i);
        else
            items[keep++] = i;
    }
    items.resize(keep);
    auto bounds = [&] {
        lo = Vector3(kInfinity);
        hi = Vector3(-kInfinity);
        for (int i : items) {
            lo = glm::min(lo, shapes_[static_cast<size_t>(i)].lo);
            hi = glm::max(hi, shapes_[static_cast<size_t>(i)].hi);
        }
    };
    bounds();
    if (items.size() <= 8) return;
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
    bounds();
}

// Finest cells a few times the median collider, so a short ray meets a few cells holding a
// few colliders each. Each coarser level is four times as wide.
void Physics::World::sizeLevels(Grid& g, const std::vector<int>& items, const Vector3& w, const Vector3& lo) {
    std::vector<float>& ext = extents_;
    ext.clear();
    for (int i : items) {
        Vector3 d = shapes_[static_cast<size_t>(i)].hi - shapes_[static_cast<size_t>(i)].lo;
        ext.push_back((d.x + d.y + d.z) * (1.f / 3.f));
    }
    auto mid = ext.begin() + static_cast<long>(ext.size() / 2);
    std::nth_element(ext.begin(), mid, ext.end());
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
}

// Each collider goes to the finest level where it spans few cells (its cell range kept in
// ranges_, its level in levelOf_), or to the linear list. Returns the cell registrations.
size_t Physics::World::assignLevels(Grid& g, std::vector<int>& items) {
    levelOf_.resize(items.size());
    ranges_.resize(items.size());
    size_t keep = 0;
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
    return registrations;
}

// Every hashed cell of the item at `at` (as assignLevels placed it), in a fixed order.
template <class F> void Physics::World::eachCell(const Grid& g, size_t at, F&& f) const {
    int l = levelOf_[at];
    const std::array<int, 6>& r = ranges_[at];
    for (int z = r[2]; z <= r[5]; ++z)
        for (int y = r[1]; y <= r[4]; ++y)
            for (int x = r[0]; x <= r[3]; ++x) f(g.cellIndex(l, x, y, z));
}

// Cells are hashed into a table sized from the number of registrations, so memory and the
// per-sync cost follow the colliders, not the scene's extent. Two passes (count here, fill
// in fillCells) into one flat array: no per-cell allocations.
void Physics::World::hashCells(Grid& g, const std::vector<int>& items, size_t registrations) {
    size_t buckets = 64;
    while (buckets < 2 * registrations) buckets *= 2;
    g.mask = buckets - 1;
    g.cellStart.assign(buckets + 1, 0);
    for (size_t at = 0; at < items.size(); ++at) eachCell(g, at, [&](size_t k) { ++g.cellStart[k + 1]; });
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
}

// The coarse map: about as many cells as registrations (at least a few thousand), over the
// bounds of everything registered. Cells are found by the same monotone rounding for items
// and queries, so overlapping bounds always share a cell.
void Physics::World::mapOccupancy(Grid& g, const std::vector<int>& items, size_t registrations) {
    Grid::Occupancy& O = g.occupancy;
    O.cells.clear();
    if (g.usedCount == 0) return;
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

// The cells' entries, in the order of the items and of each item's cells.
void Physics::World::fillCells(Grid& g, const std::vector<int>& items) {
    const size_t buckets = g.mask + 1;
    const size_t total = static_cast<size_t>(g.cellStart[buckets]);
    for (auto* v : {&g.itemX, &g.itemY, &g.itemZ, &g.itemR}) v->assign(total + 3, 0.f);
    g.itemI.resize(total);
    fill_.assign(g.cellStart.begin(), g.cellStart.end() - 1);
    for (size_t at = 0; at < items.size(); ++at) {
        int i = items[at];
        const Shape& sh = shapes_[static_cast<size_t>(i)];
        const float r = sh.kind == 0 ? sh.r : -1.f;
        g.spheres += sh.kind == 0;
        eachCell(g, at, [&](size_t k) {
            size_t j = static_cast<size_t>(fill_[k]++);
            g.itemX[j] = sh.p.x;
            g.itemY[j] = sh.p.y;
            g.itemZ[j] = sh.p.z;
            g.itemR[j] = r;
            g.itemI[j] = i;
        });
    }
}

// ---- nearest hit along a ray --------------------------------------------------------------------

bool Physics::World::raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                             float maxDistance, int layerMask, const SceneObject* ignore) {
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
// ---- every hit along a ray ----------------------------------------------------------------------

void Physics::World::raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                int layerMask, std::vector<RaycastHit>& out) {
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

} // namespace aq
