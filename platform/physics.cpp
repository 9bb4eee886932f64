#include "platform/physics.h"

#include "platform/engine.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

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
    if (std::find(colliders_.begin(), colliders_.end(), c) != colliders_.end()) return;
    colliders_.push_back(c);
    if (c->isTrigger) volumes_.push_back(Volume{c, {}, {}});
    dirty_ = true;
}

void Physics::remove(Collider* c) {
    auto it = std::find(colliders_.begin(), colliders_.end(), c);
    if (it == colliders_.end()) return;
    colliders_.erase(it);
    dirty_ = true;
    // Whatever `c` was inside leaves it now, and a vanishing volume empties: the other side
    // never sees a leave event otherwise.
    std::vector<Event> events;
    for (size_t v = 0; v < volumes_.size();) {
        Volume& vol = volumes_[v];
        if (vol.trigger == c) {
            for (Collider* o : vol.inside) events.push_back(Event{c, o, false});
            volumes_.erase(volumes_.begin() + static_cast<long>(v));
            continue;
        }
        for (size_t i = 0; i < vol.inside.size(); ++i)
            if (vol.inside[i] == c) {
                events.push_back(Event{vol.trigger, c, false});
                vol.inside.erase(vol.inside.begin() + static_cast<long>(i));
                vol.seen.erase(vol.seen.begin() + static_cast<long>(i));
                break;
            }
        ++v;
    }
    if (!events.empty()) deliver(events);
}

bool Physics::accepts(const Collider* c, int layerMask) const {
    if (c->isTrigger && !queriesHitTriggers) return false;
    return (layerMask & (1 << c->gameObject().layer)) != 0;
}

// ---- broad phase ---------------------------------------------------------------------------------

namespace {
bool finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Slab test of a ray (origin, inverse direction) against a box, within [0, maxT]. Written
// out per axis: the vector's indexed access goes through a switch and costs several times more.
inline bool slab(const Vector3& o, const Vector3& inv, const Vector3& lo, const Vector3& hi, float maxT) {
    float ax = (lo.x - o.x) * inv.x, bx = (hi.x - o.x) * inv.x;
    float ay = (lo.y - o.y) * inv.y, by = (hi.y - o.y) * inv.y;
    float az = (lo.z - o.z) * inv.z, bz = (hi.z - o.z) * inv.z;
    float t0 = std::max(std::max(std::min(ax, bx), std::min(ay, by)), std::max(std::min(az, bz), 0.f));
    float t1 = std::min(std::min(std::max(ax, bx), std::max(ay, by)), std::min(std::max(az, bz), maxT));
    return t0 <= t1;
}

inline bool overlaps(const Vector3& alo, const Vector3& ahi, const Vector3& blo, const Vector3& bhi) {
    return alo.x <= bhi.x && ahi.x >= blo.x && alo.y <= bhi.y && ahi.y >= blo.y && alo.z <= bhi.z &&
           ahi.z >= blo.z;
}

constexpr int kLeafSize = 4;
constexpr int kStackSize = 96;
} // namespace

void Physics::sync() const {
    entries_.clear();
    items_.clear();
    nodes_.clear();
    unbounded_.clear();
    for (Collider* c : colliders_) {
        Entry e{c, {}, {}};
        c->worldBounds(e.lo, e.hi);
        int idx = static_cast<int>(entries_.size());
        entries_.push_back(e);
        (finite(e.lo) && finite(e.hi) ? items_ : unbounded_).push_back(idx);
    }
    // A few very large colliders (glass walls, the ground: over a quarter of the world's
    // extent) would stretch every node they land in, so most rays would visit most of the
    // tree; they are tested one by one instead.
    if (items_.size() > 8) {
        Vector3 lo(kInfinity), hi(-kInfinity);
        for (int i : items_) {
            lo = glm::min(lo, entries_[static_cast<size_t>(i)].lo);
            hi = glm::max(hi, entries_[static_cast<size_t>(i)].hi);
        }
        Vector3 w = hi - lo;
        float limit = std::max(w.x, std::max(w.y, w.z)) * 0.25f;
        size_t keep = 0;
        for (size_t k = 0; k < items_.size(); ++k) {
            const Entry& e = entries_[static_cast<size_t>(items_[k])];
            Vector3 d = e.hi - e.lo;
            if (std::max(d.x, std::max(d.y, d.z)) > limit)
                unbounded_.push_back(items_[k]);
            else
                items_[keep++] = items_[k];
        }
        items_.resize(keep);
    }
    if (!items_.empty()) build(0, static_cast<int>(items_.size()));
    dirty_ = false;
    syncedFrame_ = Engine::current().frameCount();
}

void Physics::SyncTransforms() {
    Engine::current().physics().sync();
}

void Physics::ensure() const {
    if (dirty_ || syncedFrame_ != Engine::current().frameCount()) sync();
}

// Median split on the longest axis of the centroids: cheap enough to redo every frame for
// thousands of moving colliders, and balanced, so the depth stays logarithmic.
int Physics::build(int begin, int end) const {
    int idx = static_cast<int>(nodes_.size());
    nodes_.push_back(Node{});
    Vector3 lo(kInfinity), hi(-kInfinity), clo(kInfinity), chi(-kInfinity);
    for (int i = begin; i < end; ++i) {
        const Entry& e = entries_[static_cast<size_t>(items_[static_cast<size_t>(i)])];
        lo = glm::min(lo, e.lo);
        hi = glm::max(hi, e.hi);
        Vector3 c = (e.lo + e.hi) * 0.5f;
        clo = glm::min(clo, c);
        chi = glm::max(chi, c);
    }
    nodes_[static_cast<size_t>(idx)].lo = lo;
    nodes_[static_cast<size_t>(idx)].hi = hi;
    if (end - begin <= kLeafSize) {
        nodes_[static_cast<size_t>(idx)].first = begin;
        nodes_[static_cast<size_t>(idx)].count = end - begin;
        return idx;
    }
    Vector3 ext = chi - clo;
    int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
    int mid = (begin + end) / 2;
    std::nth_element(items_.begin() + begin, items_.begin() + mid, items_.begin() + end, [&](int a, int b) {
        const Entry& ea = entries_[static_cast<size_t>(a)];
        const Entry& eb = entries_[static_cast<size_t>(b)];
        return (&ea.lo.x)[axis] + (&ea.hi.x)[axis] < (&eb.lo.x)[axis] + (&eb.hi.x)[axis];
    });
    int l = build(begin, mid);
    int r = build(mid, end);
    Node& n = nodes_[static_cast<size_t>(idx)];
    n.first = l;
    n.right = r;
    n.count = 0;
    n.axis = axis; // the left child holds the lower centroids along it
    return idx;
}

// Visits every collider whose bounds the ray [0, maxT] touches; `leaf` may shorten maxT.
template <class F>
void Physics::traverseRay(const Vector3& o, const Vector3& d, float& maxT, F&& leaf) const {
    Vector3 inv;
    for (int i = 0; i < 3; ++i) inv[i] = 1.f / (std::fabs(d[i]) > 1e-30f ? d[i] : 1e-30f);
    for (int i : unbounded_) {
        const Entry& e = entries_[static_cast<size_t>(i)];
        if (!finite(e.lo) || !finite(e.hi) || slab(o, inv, e.lo, e.hi, maxT)) leaf(e.c);
    }
    if (nodes_.empty()) return;
    int stack[kStackSize];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& n = nodes_[static_cast<size_t>(stack[--top])];
        if (!slab(o, inv, n.lo, n.hi, maxT)) continue;
        if (n.count > 0) {
            // The item's own box first: far cheaper than the exact shape test.
            for (int k = n.first; k < n.first + n.count; ++k) {
                const Entry& e = entries_[static_cast<size_t>(items_[static_cast<size_t>(k)])];
                if (slab(o, inv, e.lo, e.hi, maxT)) leaf(e.c);
            }
            continue;
        }
        // Near child last so it pops first and can shorten the ray for the far one.
        bool leftNear = (n.axis == 0 ? d.x : n.axis == 1 ? d.y : d.z) >= 0.f;
        assert(top + 2 <= kStackSize);
        stack[top++] = leftNear ? n.right : n.first;
        stack[top++] = leftNear ? n.first : n.right;
    }
}

bool Physics::raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask) const {
    Vector3 dir = Normalized(direction);
    if (dir == vec3::zero) return false;
    ensure();
    bool any = false;
    RaycastHit best;
    float maxT = maxDistance;
    traverseRay(origin, dir, maxT, [&](Collider* c) {
        if (!accepts(c, layerMask)) return;
        RaycastHit h;
        if (c->raycast(origin, dir, maxT, h) && (!any || h.distance < best.distance)) {
            best = h;
            any = true;
            maxT = h.distance;
        }
    });
    if (any) hit = best;
    return any;
}

void Physics::raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                         std::vector<RaycastHit>& out) const {
    Vector3 dir = Normalized(direction);
    if (dir == vec3::zero) return;
    ensure();
    float maxT = maxDistance;
    traverseRay(origin, dir, maxT, [&](Collider* c) {
        if (!accepts(c, layerMask)) return;
        RaycastHit h;
        if (c->raycast(origin, dir, maxDistance, h)) out.push_back(h);
    });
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
            if (!nodes_.empty()) {
                int stack[kStackSize];
                int top = 0;
                stack[top++] = 0;
                while (top > 0) {
                    const Node& n = nodes_[static_cast<size_t>(stack[--top])];
                    if (!overlaps(tlo, thi, n.lo, n.hi)) continue;
                    if (n.count > 0) {
                        for (int k = n.first; k < n.first + n.count; ++k)
                            candidates_.push_back(items_[static_cast<size_t>(k)]);
                        continue;
                    }
                    stack[top++] = n.right;
                    stack[top++] = n.first;
                }
            }
            for (int ci : candidates_) {
                const Entry& e = entries_[static_cast<size_t>(ci)];
                Collider* c = e.c;
                if (c == t || &c->gameObject() == &t->gameObject()) continue;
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
                events_.push_back(Event{t, c, true});
            }
        }
        for (size_t i = 0; i < vol.inside.size();) {
            if (vol.seen[i]) {
                ++i;
                continue;
            }
            events_.push_back(Event{t, vol.inside[i], false});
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
        tmax = std::min(tmax, t2);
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
    const Transform& t = transform();
    Vector3 lo0 = t.InverseTransformPoint(origin);
    // A far point keeps scale consistent between local and world distances.
    Vector3 lp1 = t.InverseTransformPoint(origin + dir);
    Vector3 ld = lp1 - lo0;
    float scale = Magnitude(ld);
    if (scale < 1e-12f) return false;
    Vector3 ldn = ld / scale;
    Vector3 h = size * 0.5f;
    float tl;
    int axis;
    float sign;
    if (!rayBox(lo0, ldn, center - h, center + h, tl, axis, sign)) return false;
    float dist = tl / scale;
    if (dist > maxDistance) return false;
    Vector3 n(0.f);
    if (axis >= 0) n[axis] = sign;
    hit.point = origin + dir * dist;
    hit.normal = Normalized(t.TransformDirection(n));
    hit.distance = dist;
    hit.collider = const_cast<BoxCollider*>(this);
    return true;
}

bool BoxCollider::contains(const Vector3& p) const {
    Vector3 l = transform().InverseTransformPoint(p) - center;
    Vector3 h = size * 0.5f;
    return std::fabs(l.x) <= h.x && std::fabs(l.y) <= h.y && std::fabs(l.z) <= h.z;
}

Vector3 SphereCollider::worldCenter() const {
    return transform().TransformPoint(center);
}
float SphereCollider::worldRadius() const {
    Vector3 s = glm::abs(transform().lossyScale());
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
    Vector3 c = worldCenter();
    float r = worldRadius();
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
    hit.collider = const_cast<SphereCollider*>(this);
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
