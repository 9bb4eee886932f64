// The snapshot of the colliders taken at each sync, and the per-collider cache that lets
// scenery keep its snapshot from one sync to the next.
//
// Sections:
//   snapshot shapes (a transform chain's world-to-local map, box bounds)
//   snapshot cache (the inputs a snapshot was worked out from)
//   sync
//   the moving grid, built for the first query that walks it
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

// ---- snapshot shapes ------------------------------------------------------------------------------

namespace {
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
} // namespace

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

// ---- snapshot cache -----------------------------------------------------------------------------

// Everything a sphere's or box's snapshot geometry is computed from, compared bit for bit:
// equal inputs give a bit-identical snapshot, so an unchanged collider reuses its last one.
void Physics::World::snapParams(const Collider& c, float params[6]) {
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

bool Physics::World::snapUnchanged(const Collider& c, const SnapCache& k) {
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

void Physics::World::snapRemember(const Collider& c, SnapCache& k) {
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

// ---- sync ---------------------------------------------------------------------------------------

void Physics::World::sync() {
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
        stillChanged |= snapCollider(ci, relayout);
    }
    finishSync(relayout, stillChanged);
}

// Whether a sphere or box can reuse its remembered snapshot; `remember` is set when the
// fresh one about to be taken should be remembered.
[[gnu::always_inline]] inline bool Physics::World::reuseSnapshot(const Collider& c, SnapCache& cached,
                                                                 bool& remember) {
    remember = false;
    if (cached.skip > 0) {
        --cached.skip;
        return false;
    }
    if (snapUnchanged(c, cached)) {
        cached.backoff = 0;
        return true;
    }
    if (cached.valid) {
        // Moved since it was remembered: likely to move again.
        cached.valid = false;
        cached.backoff = static_cast<unsigned char>(std::min(cached.backoff * 2 + 1, 15));
        cached.skip = cached.backoff;
        return false;
    }
    remember = true;
    return false;
}

// The snapshot of collider `ci`; true when it went from still to moving or back.
[[gnu::always_inline]] inline bool Physics::World::snapCollider(size_t ci, bool relayout) {
    Collider* c = colliders_[ci];
    Shape& s = shapes_[ci];
    SnapCache& cached = cache_[ci];
    bool changed = false;
    if (c->kind_ == 2) {
        s = Shape{};
        s.kind = 2;
        c->worldBounds(s.lo, s.hi);
        unbounded_.push_back(static_cast<int>(ci));
    } else {
        bool remember;
        const bool moving = !reuseSnapshot(*c, cached, remember);
        if (!moving) {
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
        changed = moving != cached.moving;
        cached.moving = moving;
        if (moving) movingItems_.push_back(static_cast<int>(ci));
    }
    s.trigger = c->isTrigger;
    int layer = c->gameObject().layer;
    s.layerBit = layer >= 0 && layer < 32 ? static_cast<int>(1u << layer) : 0;
    s.c = c;
    s.owner = &c->gameObject();
    hot_[ci] = Hot{s.layerBit, s.trigger, s.c, s.owner};
    return changed;
}

// The grids and the lists every query reads, once the shapes are in place.
void Physics::World::finishSync(bool relayout, bool stillChanged) {
    const size_t n = colliders_.size();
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

void Physics::World::addExtra(int i, bool own) {
    const Shape& e = shapes_[static_cast<size_t>(i)];
    extras_.push_back(Extra{{e.lo.x, e.lo.y, e.lo.z}, {e.hi.x, e.hi.y, e.hi.z}, i, own});
}

// ---- the moving grid ----------------------------------------------------------------------------

void Physics::World::buildMoving() {
    movingBuilt_ = true;
    scratch_.assign(movingItems_.begin(), movingItems_.end());
    build(moving_, scratch_);
    for (int i : moving_.linear) addExtra(i, false);
}

} // namespace aq
