#pragma once
// Colliders on layers, ray casts against a layer mask, and trigger volumes.
// A small layer of our own: no rigid-body dynamics.
#include "platform/scene.h"

#include <glm/mat3x3.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace aq {

// Layer masks: bit n selects layer n.
struct LayerMask {
    int value = 0;
    static int NameToLayer(const std::string& name); // -1 when unknown
    static std::string LayerToName(int layer);
    static int GetMask(std::initializer_list<std::string> names);
    // Names layers 8..31 (0..7 are the engine's: "Default", "TransparentFX", "Ignore Raycast",
    // "Water" at 4, "UI" at 5).
    static void SetLayerName(int layer, std::string name);
};

inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

class Collider;

struct RaycastHit {
    Vector3 point{0.f};
    Vector3 normal{0.f};
    float distance = 0.f;
    Collider* collider = nullptr;
    Transform* transform() const;
};

class Collider : public Component {
public:
    // Read when the collider is enabled.
    bool isTrigger = false;
    // World-space bounds (axis aligned) for the broad phase.
    virtual void worldBounds(Vector3& lo, Vector3& hi) const = 0;
    // Nearest intersection along a normalised world ray within [0, maxDistance].
    virtual bool raycast(const Vector3& origin, const Vector3& dir, float maxDistance,
                         RaycastHit& hit) const = 0;
    // Whether a world point lies inside (trigger overlap tests).
    virtual bool contains(const Vector3& p) const = 0;

protected:
    friend class Physics;
    void OnEnable() override;
    void OnDisable() override;
    // Which snapshot shape the broad phase keeps for it (0 sphere, 1 box, 2 its own test).
    unsigned char kind_ = 2;

private:
    // Where the physics keeps it, so that leaving costs the same however many there are.
    // A copy starts unregistered.
    struct Registration {
        long slot = -1;      // in the collider list; -1: not there
        int inside = 0;      // volumes it is inside
        bool volume = false; // has a volume of its own
        Registration() = default;
        Registration(const Registration&) {}
        Registration& operator=(const Registration&) { return *this; }
    } reg_;
};

class BoxCollider : public Collider {
    AQ_COMPONENT(BoxCollider)
public:
    BoxCollider() { kind_ = 1; }
    Vector3 center{0.f};
    Vector3 size{1.f};
    void worldBounds(Vector3& lo, Vector3& hi) const override;
    bool raycast(const Vector3& origin, const Vector3& dir, float maxDistance,
                 RaycastHit& hit) const override;
    bool contains(const Vector3& p) const override;
};

class SphereCollider : public Collider {
    AQ_COMPONENT(SphereCollider)
public:
    SphereCollider() { kind_ = 0; }
    Vector3 center{0.f};
    float radius = 0.5f;
    // Inline: a sync asks every moving sphere for them.
    Vector3 worldCenter() const {
        // A sphere centred on a root object (every school member's) sits at its position: the
        // rotation of a zero offset adds nothing.
        const Transform& t = transform();
        if (!t.parent() && center == vec3::zero) return t.localPosition;
        return t.TransformPoint(center);
    }
    float worldRadius() const {
        const Transform& t = transform();
        Vector3 s = glm::abs(t.parent() ? t.lossyScale() : t.localScale);
        return radius * std::max(s.x, std::max(s.y, s.z));
    }
    void worldBounds(Vector3& lo, Vector3& hi) const override;
    bool raycast(const Vector3& origin, const Vector3& dir, float maxDistance,
                 RaycastHit& hit) const override;
    bool contains(const Vector3& p) const override;
};

// Ground: the plane y = 0 of its object (bounded by `extent` when set), or a height field
// over [-size/2, size/2] in x and z of its object, heights sampled on a regular grid.
class GroundCollider : public Collider {
    AQ_COMPONENT(GroundCollider)
public:
    // Half extent of the plane in x and z; infinite when zero.
    Vector2 extent{0.f, 0.f};
    // Height field: `resolution` x `resolution` samples, row major (z rows, x columns).
    int resolution = 0;
    Vector2 size{10.f, 10.f};
    std::vector<float> heights;
    // Steps the last ray cast against the height field marched (diagnostics).
    mutable int marchSteps = 0;
    float heightAt(float localX, float localZ) const;
    void worldBounds(Vector3& lo, Vector3& hi) const override;
    bool raycast(const Vector3& origin, const Vector3& dir, float maxDistance,
                 RaycastHit& hit) const override;
    bool contains(const Vector3& p) const override;
};

// Ray casts and trigger overlaps work on a snapshot of the colliders taken at each sync: at
// most once per frame (at the trigger step, or at the frame's first query), whenever a
// collider is added or removed, and on SyncTransforms(). The snapshot holds each collider's
// world shape (sphere centre and radius; box placement), layer, trigger flag and bounds, and
// both the broad phase and the exact test read it, so a query's result never depends on the
// order colliders are visited. Queries therefore see colliders as they were at the last sync:
// call SyncTransforms() after moving colliders when a query in the same frame must see the
// new place. The ray itself (origin, direction) is always the caller's. Ground colliders are
// meant to stay put: they run their own test on their transform, behind their bounds from
// the last sync.
//
// A sphere or box whose transform chain (every transform up to the root, with its local
// position, rotation and scale) and own parameters are bit for bit what they were when its
// snapshot was taken reuses that snapshot: scenery costs no transform work at a sync, and no
// flag says what is static.
//
// Spheres and boxes sit in uniform grids (three levels, each four times as coarse, cells
// hashed into a table) whose cell size follows the colliders' sizes; a ray walks each level
// cell by cell and the nearest-hit walk stops once the next cell starts beyond the best hit.
// Colliders spanning many cells even at the coarsest level are tested one by one. Colliders
// that reused their snapshot sit in a grid kept across syncs; those that moved, in one built
// when a query first walks it. Equally near hits go to the collider enabled first.
//
// Trigger volumes: each frame, a trigger collider overlaps another enabled collider (not on
// its own object) when the other collider's centre lies inside the trigger's shape. The
// centre rule keeps the test one point-in-shape check per candidate, which is all the crowd's
// flee reaction needs. Enter and leave events go to the components of the object that owns
// the trigger. A collider that is disabled or destroyed while inside a volume leaves it at
// that moment (the leave event comes then), so no stale entry survives it; a trigger that is
// itself disabled or destroyed delivers the leave of everything inside it the same way.
class Physics {
public:
    // When true (the default), ray casts also hit trigger volumes.
    static bool queriesHitTriggers;

    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers);
    // Every hit along the ray, in no particular order (stable for the same scene).
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = kInfinity,
                                              int layerMask = kDefaultRaycastLayers);
    // The same into a caller's buffer (cleared first) so per-frame callers allocate nothing.
    static int RaycastNonAlloc(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& out,
                               float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers);
    // Rebuilds the broad phase from the current transforms now.
    static void SyncTransforms();

    Physics();
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // ---- engine side
    void add(Collider* c);
    void remove(Collider* c);
    // Enabled colliders in the order they were enabled.
    const std::vector<Collider*>& colliders() const;
    // `ignore`: colliders on that object are skipped (a caster's own collider, whose snapshot
    // may lag behind where the caster has moved this frame).
    bool raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                 int layerMask, const SceneObject* ignore = nullptr) const;
    void raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                    std::vector<RaycastHit>& out) const;
    // Many short casts from around one point (a fish looking about itself): the colliders
    // whose bounds come within `reach` of `centre` are gathered once, and every cast made
    // through the returned handle whose whole length stays within that ball is answered
    // from them alone, with the answer raycast() gives. A cast reaching further, or made
    // after another neighbourhood was gathered or the colliders were synced again, goes to
    // raycast() itself.
    struct Neighbourhood {
        Vector3 centre{0.f};
        float reach = 0.f;
        unsigned id = 0; // 0: nothing gathered
    };
    Neighbourhood gather(const Vector3& centre, float reach) const;
    bool raycast(const Neighbourhood& near, const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                 float maxDistance, int layerMask, const SceneObject* ignore = nullptr) const;
    // Several casts from one origin through a neighbourhood at once (up to kMaxCasts, a bit
    // of the result each), each answered as the single cast above answers it; hits[k] is set
    // where bit k of the result is. Sharing the pass over the gathered colliders (kMaxFan
    // casts per pass) is what makes it cheaper.
    struct Cast {
        Vector3 direction;
        float maxDistance;
    };
    static constexpr int kMaxFan = 8;
    static constexpr int kMaxCasts = 32;
    unsigned raycast(const Neighbourhood& near, const Vector3& origin, const Cast* casts, int count,
                     RaycastHit* hits, int layerMask, const SceneObject* ignore = nullptr) const;
    // Trigger enter and leave events for this frame (the engine calls it once per frame).
    void triggerStep();
    void sync() const;
    // Colliders currently inside a trigger, in order of entry (tests and tools).
    std::vector<Collider*> inside(const Collider* trigger) const;

private:
    friend class SphereCollider;
    friend class BoxCollider;
    // The snapshot, its grids, the neighbourhoods and the trigger volumes (physics/world.h,
    // private to the physics' sources): caches the const queries bring up to date.
    struct World;
    std::unique_ptr<World> w_;
};

} // namespace aq
