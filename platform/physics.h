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
    bool isTrigger = false;
    // World-space bounds (axis aligned) for the broad phase.
    virtual void worldBounds(Vector3& lo, Vector3& hi) const = 0;
    // Nearest intersection along a normalised world ray within [0, maxDistance].
    virtual bool raycast(const Vector3& origin, const Vector3& dir, float maxDistance, RaycastHit& hit) const = 0;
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
    bool raycast(const Vector3& origin, const Vector3& dir, float maxDistance, RaycastHit& hit) const override;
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
    bool raycast(const Vector3& origin, const Vector3& dir, float maxDistance, RaycastHit& hit) const override;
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
    bool raycast(const Vector3& origin, const Vector3& dir, float maxDistance, RaycastHit& hit) const override;
    bool contains(const Vector3& p) const override;
};

class Physics {
public:
    // When true (the default), ray casts also hit trigger volumes.
    static bool queriesHitTriggers;

    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers);
    // Every hit along the ray, in no particular order.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers);

    // ---- engine side
    void add(Collider* c);
    void remove(Collider* c);
    const std::vector<Collider*>& colliders() const { return colliders_; }
    bool raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                 int layerMask) const;
    void raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                    std::vector<RaycastHit>& out) const;

private:
    bool accepts(const Collider* c, int layerMask) const;
    std::vector<Collider*> colliders_;
};

} // namespace aq
