// The physics' public face: layer names, the collider registry, the queries the public
// class forwards to its world, and the trigger volumes.
//
// Sections:
//   layers
//   registry (colliders enabled and disabled; the list's gaps closed)
//   queries (the public class over its world)
//   trigger volumes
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

bool Physics::queriesHitTriggers = true;
const ClassWide physicsFields{Physics::queriesHitTriggers};

// ---- layers --------------------------------------------------------------------------------------

namespace {
// The engine's layer names: each engine starts with the built-in ones only.
struct LayerNames {
    // Indices not assigned here, such as 3, 6 and 7, stay empty strings, which is how an unnamed
    // layer is marked.
    std::array<std::string, 32> n = [] {
        std::array<std::string, 32> a{};
        a[0] = "Default";
        a[1] = "TransparentFX";
        a[2] = "Ignore Raycast";
        a[4] = "Water";
        a[5] = "UI";
        return a;
    }();
};
std::array<std::string, 32>& layerNames() {
    return Context::current().part<LayerNames>().n;
}
} // namespace

int LayerMask::NameToLayer(const std::string& name) {
    auto& n = layerNames();
    // The lowest index wins when two layers share a name: if layer 9 is also named "Water", the
    // answer is still 4. An empty name must not match, or it would find the first unnamed slot
    // instead of giving -1.
    for (int i = 0; i < 32; ++i)
        if (!name.empty() && n[static_cast<size_t>(i)] == name) return i;
    return -1;
}
std::string LayerMask::LayerToName(int layer) {
    // An index outside 0..31 and a layer without a name both give an empty string, so the caller
    // can't tell them apart.
    return layer >= 0 && layer < 32 ? layerNames()[static_cast<size_t>(layer)] : std::string();
}
int LayerMask::GetMask(std::initializer_list<std::string> names) {
    int m = 0;
    // Unknown names add no bit: "Default" and "Water" give 1 | 16 = 17, and a list of unknown
    // names gives 0, a mask that selects no layer.
    for (auto& s : names)
        if (int l = NameToLayer(s); l >= 0) m |= 1 << l;
    return m;
}
void LayerMask::SetLayerName(int layer, std::string name) {
    // The built-in range and out-of-range indices are ignored silently.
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

// A collider already registered is left alone. colliders_ and cache_ grow together, so one slot
// number indexes both. isTrigger decides here whether a volume is made; setting it on a collider
// that is already registered creates none until it is disabled and enabled again.
void Physics::World::add(Collider* c) {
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

void Physics::World::remove(Collider* c) {
    if (c->reg_.slot < 0) return;
    // The entry is nulled rather than erased, which keeps every other collider's slot valid and
    // the cost constant. compact() closes the gap later.
    colliders_[static_cast<size_t>(c->reg_.slot)] = nullptr;
    c->reg_.slot = -1;
    holes_ = true;
    dirty_ = true;
    // The two registration fields spare the scan over all volumes for a collider that takes no
    // part in one.
    if (!c->reg_.volume && c->reg_.inside == 0) return;
    // Whatever `c` was inside leaves it now, and a vanishing volume empties: the other side
    // never sees a leave event otherwise.
    std::vector<Event> events;
    // The index advances only when the volume is kept, since erasing one brings the next into the
    // same place.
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
                // inside and seen are parallel arrays, so they must lose the same index together.
                vol.seen.erase(vol.seen.begin() + static_cast<long>(i));
                --c->reg_.inside;
                // One match is enough: triggerStep() looks a collider up before adding it, so a
                // volume holds it at most once.
                break;
            }
        ++v;
    }
    // Delivery waits until the scan is over, because a hook may come back into remove() and change
    // volumes_.
    if (!events.empty()) deliver(events);
}

// Shifts the live entries down in place and keeps their order, which is the order of enabling.
// With [A, null, C], C moves from index 2 to 1, its slot becomes 1 and both lists shrink to two
// entries. The cache entry has to travel with its collider, or C would be paired with the cache of
// the removed one.
void Physics::World::compact() {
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

// ---- queries -------------------------------------------------------------------------------------

Physics::Physics() : w_(std::make_unique<World>()) {
    // The callback captures this, so it is valid only while this object lives. An engine must
    // already be current when a Physics is constructed.
    Engine::current().setTriggerStep([this] { triggerStep(); });
}
// Defined here because the header only declares World, and unique_ptr needs the complete type to
// destroy it.
Physics::~Physics() = default;

void Physics::add(Collider* c) {
    w_->add(c);
}
void Physics::remove(Collider* c) {
    w_->remove(c);
}
const std::vector<Collider*>& Physics::colliders() const {
    // Closing the gaps first keeps null entries from the caller. The reference is to the live
    // list, so enabling or disabling colliders while walking it changes it underfoot.
    w_->compact();
    return w_->colliders_;
}
bool Physics::raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, const SceneObject* ignore) const {
    return w_->raycast(origin, direction, hit, maxDistance, layerMask, ignore);
}
void Physics::raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                         std::vector<RaycastHit>& out) const {
    w_->raycastAll(origin, direction, maxDistance, layerMask, out);
}
Physics::Neighbourhood Physics::gather(const Vector3& centre, float reach) const {
    return w_->gather(centre, reach);
}
bool Physics::raycast(const Neighbourhood& near, const Vector3& origin, const Vector3& direction,
                      RaycastHit& hit, float maxDistance, int layerMask, const SceneObject* ignore) const {
    return w_->raycast(near, origin, direction, hit, maxDistance, layerMask, ignore);
}
unsigned Physics::raycast(const Neighbourhood& near, const Vector3& origin, const Cast* casts, int count,
                          RaycastHit* hits, int layerMask, const SceneObject* ignore) const {
    return w_->raycast(near, origin, casts, count, hits, layerMask, ignore);
}
void Physics::triggerStep() {
    w_->triggerStep();
}
void Physics::sync() const {
    w_->sync();
}
std::vector<Collider*> Physics::inside(const Collider* trigger) const {
    return w_->inside(trigger);
}

void Physics::SyncTransforms() {
    Engine::current().physics().sync();
}
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask) {
    // No object to ignore is passed, so a caster's own collider can be hit through the static
    // calls.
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

void Physics::World::triggerStep() {
    if (volumes_.empty()) return;
    ensure();
    ensureMoving();
    events_.clear();
    for (Volume& vol : volumes_) {
        Collider* t = vol.trigger;
        // Marks start at 0 and are set for each collider found inside this time; whatever is still
        // 0 after the search has left.
        std::fill(vol.seen.begin(), vol.seen.end(), 0);
        // A collider that stopped being a trigger sees nothing: everything leaves below.
        if (t->isTrigger) {
            Vector3 tlo, thi;
            // The trigger's own bounds are asked for live, while the candidates' come from the
            // snapshot.
            t->worldBounds(tlo, thi);
            candidates_.clear();
            // These lists are taken without a bounds test; contains() below decides for them.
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
                // The centre is the middle of the snapshot bounds: 2 to 6 on x gives 4. Infinite
                // bounds have no usable middle (minus infinity plus infinity is NaN), so the
                // object's position stands in.
                Vector3 centre =
                    finite(e.lo) && finite(e.hi) ? (e.lo + e.hi) * 0.5f : c->transform().position();
                if (!t->contains(centre)) continue;
                auto it = std::find(vol.inside.begin(), vol.inside.end(), c);
                // Already inside: only the mark is renewed, so no second enter event is sent.
                if (it != vol.inside.end()) {
                    vol.seen[static_cast<size_t>(it - vol.inside.begin())] = 1;
                    continue;
                }
                vol.inside.push_back(c);
                // Marked at once, or the sweep below would make it leave in the same step.
                vol.seen.push_back(1);
                ++c->reg_.inside;
                events_.push_back(Event{t, c, true});
            }
        }
        // Erasing keeps the order of entry. With marks 1, 0, 1 the second collider leaves and the
        // index stays at 1, where the third now sits.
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
    // The buffer is handed back only if delivery left events_ empty, since swapping would throw
    // away anything queued there.
    if (events_.empty()) {
        events.clear();
        events_.swap(events); // keep the capacity
    }
}

// Sends the events in order to the components of the trigger's object. Both ends are looked up
// again for each event, as an earlier hook may have destroyed one; such an event is dropped.
void Physics::World::deliver(std::vector<Event>& events) {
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
            // The hook just run may have destroyed either collider, so this check comes before
            // owner or o is used again.
            if (!ev.other.get() || !ev.trigger.get()) break;
        }
    }
}

// Returns a copy, which later steps don't change. A collider without a volume gives an empty list,
// just as an empty volume does.
std::vector<Collider*> Physics::World::inside(const Collider* trigger) const {
    for (const Volume& v : volumes_)
        if (v.trigger == trigger) return v.inside;
    return {};
}

} // namespace aq
