#pragma once
// Colliders on layers, ray casts against a layer mask, and trigger volumes.
// A small layer of our own: no rigid-body dynamics.
#include "platform/scene.h"

#include <limits>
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
    void OnEnable() override;
    void OnDisable() override;
};

class BoxCollider : public Collider {
    AQ_COMPONENT(BoxCollider)
public:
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
    Vector3 center{0.f};
    float radius = 0.5f;
    Vector3 worldCenter() const;
    float worldRadius() const;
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
    float heightAt(float localX, float localZ) const;
    void worldBounds(Vector3& lo, Vector3& hi) const override;
    bool raycast(const Vector3& origin, const Vector3& dir, float maxDistance,
                 RaycastHit& hit) const override;
    bool contains(const Vector3& p) const override;
};

// Ray casts and trigger overlaps go through a bounding-volume hierarchy over the colliders'
// world bounds. The hierarchy is rebuilt from the current transforms at most once per frame
// (at the trigger step, or at the frame's first query), whenever a collider is added or
// removed, and on SyncTransforms(). A collider moved after that within the same frame is
// still tested exactly once the broad phase reaches it, but the broad phase sees its bounds
// where they were at the last sync: call SyncTransforms() after teleporting colliders when
// a query in the same frame must see the new place.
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
    const std::vector<Collider*>& colliders() const { return colliders_; }
    bool raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                 int layerMask) const;
    void raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                    std::vector<RaycastHit>& out) const;
    // Trigger enter and leave events for this frame (the engine calls it once per frame).
    void triggerStep();
    void sync() const;
    // Colliders currently inside a trigger, in order of entry (tests and tools).
    std::vector<Collider*> inside(const Collider* trigger) const;

private:
    struct Entry {
        Collider* c;
        Vector3 lo, hi;
    };
    struct Node {
        Vector3 lo, hi;
        int first; // leaf: first index into items_; inner: left child
        int count; // > 0: leaf with `count` items; 0: inner node
        int right; // inner: right child
        int axis;  // inner: the split axis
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
    bool accepts(const Collider* c, int layerMask) const;
    void ensure() const;
    int build(int begin, int end) const;
    template <class F> void traverseRay(const Vector3& o, const Vector3& d, float& maxT, F&& leaf) const;
    static void deliver(std::vector<Event>& events);

    std::vector<Collider*> colliders_;
    std::vector<Volume> volumes_;
    // Broad phase (rebuilt lazily, hence mutable behind const queries).
    mutable std::vector<Entry> entries_;
    mutable std::vector<int> items_;
    mutable std::vector<Node> nodes_;
    mutable std::vector<int> unbounded_; // infinite or oversized bounds: tested linearly
    mutable bool dirty_ = true;
    mutable long syncedFrame_ = -1;
    // Scratch for the trigger step.
    std::vector<int> candidates_;
    std::vector<Event> events_;
};

} // namespace aq
