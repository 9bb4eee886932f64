// Many short casts from around one point: the moving spheres by their centres, gathering
// a neighbourhood, and the single and fan casts answered from it.
//
// Sections:
//   the moving spheres by centre
//   gathering
//   a cast through a neighbourhood
//   several casts at once (fan)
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

namespace {
// Centre-grid cells are this many times narrower along x, the axis a row runs along.
constexpr float kRowSplit = 4.f;
// A gathering over at most this many rows of the centre grid asks for them all up front.
constexpr size_t kMaxPrefetchedRows = 32;
} // namespace

// ---- the moving spheres by centre ---------------------------------------------------------------

void Physics::World::buildPoints(float cell) {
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

// ---- gathering ----------------------------------------------------------------------------------

Physics::Neighbourhood Physics::World::gather(const Vector3& centre, float reach) {
    ensure();
    Neighbourhood nb;
    nb.centre = centre;
    nb.reach = reach;
    if (!(reach > 0.f) || std::isinf(reach) || !finite(centre)) return nb;
    if (points_.builtFor != syncCount_ || points_.cell <= 0.f) buildPoints(reach);
    // The ball's bounds, a hair wider for rounding: whatever misses them cannot be hit by a
    // cast that stays inside the ball.
    float pad =
        1e-5f * (std::max(std::fabs(centre.x), std::max(std::fabs(centre.y), std::fabs(centre.z))) + reach) +
        1e-6f;
    const Vector3 lo = centre - Vector3(reach + pad), hi = centre + Vector3(reach + pad);
    // Whatever is not a moving sphere and whose bounds touch them.
    nearOther_.clear();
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
        if (nearAt_.size() < room) nearAt_.resize(room);
        found = gatherSpheres(centre, lo, hi, reach + pad);
    }
    keepGathered(found);
    if (++nearId_ == 0) nearId_ = 1;
    nearSync_ = syncCount_;
    nb.id = nearId_;
    return nb;
}

// The moving spheres that a cast staying inside the ball [lo, hi] around `centre` may meet:
// where in the centre grid each one is, into nearAt_; returns how many.
[[gnu::always_inline]] inline size_t Physics::World::gatherSpheres(const Vector3& centre, const Vector3& lo,
                                                                   const Vector3& hi, float far) {
    const Points& P = points_;
    size_t found = 0;
    // A sphere can meet such a cast only if its centre lies within the reach plus its radius
    // of the ball's centre (tested with the largest radius).
    const float widest = far + P.rmax;
    int* kept = nearAt_.data(); // where in the grid's arrays each kept sphere is
    // Against the largest radius, not each sphere's own: a few more kept in a thin shell,
    // which the casts then test exactly, and one array fewer to read per row.
    const NearBall ball(centre, widest * widest);
    const float *px = P.x.data(), *py = P.y.data(), *pz = P.z.data();
    auto scan = [&](int first, int end) { found = nearCentres(ball, px, py, pz, first, end, kept, found); };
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
        const float* pr = P.r.data();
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
    return found;
}

// The gathered spheres, copied out of the centre grid into the arrays the casts read.
[[gnu::always_inline]] inline void Physics::World::keepGathered(size_t found) {
    const Points& P = points_;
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
}

// ---- a cast through a neighbourhood -------------------------------------------------------------

bool Physics::World::raycast(const Neighbourhood& near, const Vector3& origin, const Vector3& direction,
                             RaycastHit& hit, float maxDistance, int layerMask, const SceneObject* ignore) {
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

// ---- several casts at once (fan) ----------------------------------------------------------------

// Up to kMaxFan casts in one pass over the gathered colliders (the rest in further passes).
// Kept whole: split into passes, the school's casts cost measurably more instructions.
unsigned Physics::World::raycast(const Neighbourhood& near, const Vector3& origin, const Cast* casts,
                                 int count, RaycastHit* hits, int layerMask, const SceneObject* ignore) {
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
        const FanLanes<N> fan(origin, dirs);
        for (int j = 0; j < n; j += 4) {
            const size_t at = static_cast<size_t>(j);
            __m128 ok[N];
            const __m128 any = fanAheadSse<N>(fan, nearX_.data() + at, nearY_.data() + at, nearZ_.data() + at,
                                              nearR_.data() + at, ok);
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

} // namespace aq
