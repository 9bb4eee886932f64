#pragma once
// Colliders on layers, ray casts against a layer mask, and trigger volumes.
// A small layer of our own: no rigid-body dynamics.
#include "platform/scene.h"

#include <glm/mat3x3.hpp>

#include <array>
#include <cmath>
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
    const std::vector<Collider*>& colliders() const {
        compact();
        return colliders_;
    }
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
    void compact() const;
    void ensure() const;
    void ensureMoving() const;
    void addExtra(int i, bool own) const;
    static void deliver(std::vector<Event>& events);

    friend class SphereCollider;
    friend class BoxCollider;
    static bool hitShape(const Shape& s, const Frame& f, const Vector3& o, const Vector3& d, float maxT,
                         RaycastHit& hit);
    static void snapSphere(const SphereCollider& c, Shape& s);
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
    void build(Grid& g, std::vector<int>& items) const;
    template <class F> void forBox(const Vector3& lo, const Vector3& hi, F&& visit) const;
    unsigned nextQuery() const;

    // A removed collider leaves an empty entry until the next sync (or colliders()).
    mutable std::vector<Collider*> colliders_;
    mutable bool holes_ = false;
    std::vector<Volume> volumes_;
    // Snapshot (parallel to colliders_) and grids, rebuilt lazily, hence mutable behind const
    // queries.
    mutable std::vector<Shape> shapes_;
    mutable std::vector<Hot> hot_;
    mutable std::vector<Frame> frames_; // parallel to shapes_, read for boxes only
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
    mutable std::vector<SnapCache> cache_;
    static void snapParams(const Collider& c, float params[6]);
    static bool snapUnchanged(const Collider& c, const SnapCache& k);
    static void snapRemember(const Collider& c, SnapCache& k);
    mutable std::vector<int> unbounded_; // ground and the like: their own test, every query
    // What every ray tests one by one: the unbounded colliders and both grids' linear lists,
    // with their bounds side by side.
    struct Extra {
        float lo[3], hi[3];
        int i;
        bool own; // its own test (ground), else the snapshot's
    };
    mutable std::vector<Extra> extras_;
    mutable Grid still_, moving_;
    mutable std::vector<int> stillItems_, movingItems_, scratch_;
    mutable bool movingBuilt_ = false;
    // Scratch for building a grid.
    mutable std::vector<int> fill_;
    mutable std::vector<float> extents_;
    mutable std::vector<unsigned char> levelOf_;
    mutable std::vector<std::array<int, 6>> ranges_;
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
    void buildPoints(float cell) const;
    mutable Points points_;
    mutable std::vector<int> pointOrder_; // scratch for building it
    mutable std::vector<float> pointScratch_[4];
    mutable std::vector<int> movingOthers_; // moving colliders that are not spheres
    // The last neighbourhood gathered: its spheres (one array per field, three spare entries
    // at the end) and everything else, by shape index.
    mutable std::vector<float> nearX_, nearY_, nearZ_, nearR_;
    mutable std::vector<int> nearI_, nearOther_, nearAt_;
    mutable size_t nearCount_ = 0;
    mutable unsigned nearId_ = 0, syncCount_ = 0, nearSync_ = 0;
    // Per-query stamps: a collider met in several cells is tested once.
    mutable std::vector<unsigned> stamp_;
    mutable unsigned query_ = 0;
    mutable bool dirty_ = true;
    mutable long syncedFrame_ = -1;
    // Scratch for the trigger step.
    std::vector<int> candidates_;
    std::vector<Event> events_;
};

} // namespace aq
