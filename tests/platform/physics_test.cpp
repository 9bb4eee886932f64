#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace aq;

namespace {

// Records the trigger events its object's volume receives.
class TriggerLog : public Component {
    AQ_COMPONENT(TriggerLog)
public:
    std::vector<std::string> events;

protected:
    void OnTriggerEnter(Collider& o) override { events.push_back("enter " + o.gameObject().name); }
    void OnTriggerExit(Collider& o) override { events.push_back("exit " + o.gameObject().name); }
};

struct TriggerTest : ::testing::Test {
    Engine engine;
    SceneObject* volume = nullptr;
    TriggerLog* log = nullptr;

    void SetUp() override {
        engine.CreateScene("s");
        volume = SceneObject::Create("volume");
        volume->SetActive(false);
        auto* s = volume->AddComponent<SphereCollider>();
        s->isTrigger = true;
        s->radius = 2.f;
        log = volume->AddComponent<TriggerLog>();
        volume->SetActive(true);
    }
    SceneObject* box(const std::string& name, Vector3 at) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().localPosition = at;
        o->AddComponent<BoxCollider>();
        return o;
    }
    std::vector<std::string> take() { return std::exchange(log->events, {}); }
};

TEST_F(TriggerTest, EnterAndLeaveFollowTheOtherCollidersCentre) {
    SceneObject* a = box("a", {5, 0, 0});
    engine.Step(0.1f);
    EXPECT_TRUE(take().empty()) << "outside: nothing";
    a->transform().localPosition = {1.9f, 0, 0}; // the box pokes in, its centre too
    engine.Step(0.1f);
    EXPECT_EQ(take(), std::vector<std::string>{"enter a"});
    engine.Step(0.1f);
    EXPECT_TRUE(take().empty()) << "staying inside sends nothing more";
    a->transform().localPosition = {2.4f, 0, 0}; // still overlapping, but the centre is out
    engine.Step(0.1f);
    EXPECT_EQ(take(), std::vector<std::string>{"exit a"});
}

TEST_F(TriggerTest, ColliderOnTheVolumesOwnObjectIsNeverInside) {
    volume->AddComponent<BoxCollider>();
    engine.Step(0.1f);
    EXPECT_TRUE(take().empty());
}

// A collider that stops existing inside a volume must leave it, or the volume's owner keeps
// a stale entry forever.
TEST_F(TriggerTest, DisabledOrDestroyedColliderInsideLeavesAtOnce) {
    SceneObject* a = box("a", {0, 0, 0});
    SceneObject* b = box("b", {1, 0, 0});
    engine.Step(0.1f);
    EXPECT_EQ(take(), (std::vector<std::string>{"enter a", "enter b"}));

    a->GetComponent<BoxCollider>()->setEnabled(false);
    EXPECT_EQ(take(), std::vector<std::string>{"exit a"}) << "delivered when it is disabled";
    a->GetComponent<BoxCollider>()->setEnabled(true);
    engine.Step(0.1f);
    EXPECT_EQ(take(), std::vector<std::string>{"enter a"});

    Destroy(b);
    engine.Step(0.1f);
    EXPECT_EQ(take(), std::vector<std::string>{"exit b"});
    engine.Step(0.1f);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(engine.physics().inside(volume->GetComponent<Collider>()).size(), 1u);
}

TEST_F(TriggerTest, DisabledVolumeEmptiesAndRefillsWhenEnabledAgain) {
    SceneObject* a = box("a", {0, 0, 0});
    engine.Step(0.1f);
    take();
    auto* sphere = volume->GetComponent<SphereCollider>();
    sphere->setEnabled(false);
    EXPECT_EQ(take(), std::vector<std::string>{"exit a"});
    engine.Step(0.1f);
    EXPECT_TRUE(take().empty());
    sphere->setEnabled(true);
    engine.Step(0.1f);
    EXPECT_EQ(take(), std::vector<std::string>{"enter a"});
    Destroy(volume);
    engine.Step(0.1f); // the owner goes with its volume: nothing dangles
    EXPECT_EQ(engine.physics().colliders(), std::vector<Collider*>{a->GetComponent<Collider>()});
    engine.Step(0.1f);
}

TEST_F(TriggerTest, BoxVolumeUsesItsRotatedShape) {
    volume->GetComponent<SphereCollider>()->setEnabled(false);
    take();
    auto* b = volume->AddComponent<BoxCollider>();
    b->isTrigger = true;
    b->size = {4, 1, 1};
    b->setEnabled(false);
    b->setEnabled(true); // the trigger flag is read when the collider is enabled
    volume->transform().localRotation = Euler(0, 90, 0); // the long side now runs along z
    SceneObject* a = SceneObject::Create("a");
    a->transform().localPosition = {0, 0, 1.5f};
    a->AddComponent<SphereCollider>()->radius = 0.1f;
    SceneObject* c = SceneObject::Create("c");
    c->transform().localPosition = {1.5f, 0, 0};
    c->AddComponent<SphereCollider>()->radius = 0.1f;
    engine.Step(0.1f);
    EXPECT_EQ(take(), std::vector<std::string>{"enter a"});
}

// ---- ray casts through the broad phase ------------------------------------------------------------

// Brute force over every collider: what the broad phase must reproduce.
struct Brute {
    static bool nearest(const Vector3& o, const Vector3& d, float maxD, int mask, RaycastHit& best) {
        bool any = false;
        Vector3 dir = Normalized(d);
        for (Collider* c : Engine::current().physics().colliders()) {
            if (!(mask & (1 << c->gameObject().layer))) continue;
            RaycastHit h;
            if (c->raycast(o, dir, maxD, h) && (!any || h.distance < best.distance)) {
                best = h;
                any = true;
            }
        }
        return any;
    }
    static size_t all(const Vector3& o, const Vector3& d, float maxD, int mask) {
        size_t n = 0;
        Vector3 dir = Normalized(d);
        for (Collider* c : Engine::current().physics().colliders()) {
            RaycastHit h;
            if ((mask & (1 << c->gameObject().layer)) && c->raycast(o, dir, maxD, h)) ++n;
        }
        return n;
    }
};

TEST(BroadPhase, AgreesWithTestingEveryColliderAndFollowsMovedColliders) {
    Engine engine;
    engine.CreateScene("s");
    RandomSource rnd(7);
    SceneObject* g = SceneObject::Create("ground");
    g->AddComponent<GroundCollider>();
    std::vector<SceneObject*> movers;
    for (int i = 0; i < 300; ++i) {
        SceneObject* o = SceneObject::Create("o");
        o->layer = i % 3 == 0 ? 8 : 0;
        o->transform().localPosition = {rnd.Range(-20.f, 20.f), rnd.Range(0.f, 10.f), rnd.Range(-20.f, 20.f)};
        o->transform().localRotation = rnd.RotationUniform();
        if (i % 2) {
            o->AddComponent<BoxCollider>()->size = {rnd.Range(0.2f, 3.f), rnd.Range(0.2f, 3.f),
                                                    rnd.Range(0.2f, 3.f)};
        } else {
            o->AddComponent<SphereCollider>()->radius = rnd.Range(0.1f, 1.5f);
            movers.push_back(o);
        }
    }
    auto check = [&](const char* when) {
        int hits = 0;
        for (int i = 0; i < 400; ++i) {
            Vector3 o(rnd.Range(-25.f, 25.f), rnd.Range(0.f, 12.f), rnd.Range(-25.f, 25.f));
            Vector3 d = rnd.OnUnitSphere();
            float len = i % 4 == 0 ? kInfinity : rnd.Range(0.5f, 30.f);
            int mask = i % 5 == 0 ? (1 << 8) : kDefaultRaycastLayers;
            RaycastHit a, b;
            bool fa = Physics::Raycast(o, d, a, len, mask), fb = Brute::nearest(o, d, len, mask, b);
            ASSERT_EQ(fa, fb) << when << " ray " << i;
            if (fa) {
                ++hits;
                EXPECT_EQ(a.collider, b.collider) << when << " ray " << i;
                EXPECT_FLOAT_EQ(a.distance, b.distance);
            }
            ASSERT_EQ(Physics::RaycastAll(o, d, len, mask).size(), Brute::all(o, d, len, mask))
                << when << " ray " << i;
        }
        EXPECT_GT(hits, 100) << "the table must exercise hits, not only misses";
    };
    check("at rest");
    for (SceneObject* m : movers) m->transform().localPosition += Vector3(rnd.Range(-5.f, 5.f), 0.f, 3.f);
    engine.Step(0.02f); // the next frame sees where they went
    check("after moving");
    for (SceneObject* m : movers) m->transform().localPosition.x += 4.f;
    Physics::SyncTransforms(); // or at once, on demand
    check("after an explicit sync");
    Destroy(movers[0]);
    engine.Step(0.02f);
    check("after a removal");
}

// Queries see colliders where the last sync put them, in shape, layer and bounds alike, so
// a ray gets the same answer whichever way the grid is walked.
TEST(BroadPhase, SameFrameMoveIsSeenOnlyAfterSyncTransforms) {
    Engine engine;
    engine.CreateScene("s");
    SceneObject* near = SceneObject::Create("near");
    near->transform().localPosition = {0, 0, 2};
    near->AddComponent<SphereCollider>();
    SceneObject* far = SceneObject::Create("far");
    far->transform().localPosition = {0, 0, 6};
    far->AddComponent<BoxCollider>();
    for (int i = 0; i < 20; ++i) // enough company for a real grid
        SceneObject::Create("x")->AddComponent<SphereCollider>()->transform().localPosition = {
            5.f + static_cast<float>(i), 5, 0};
    engine.Step(0.02f);
    RaycastHit h;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, vec3::forward, h, 20.f));
    EXPECT_EQ(h.collider->gameObject().name, "near");

    near->transform().localPosition = {0, 3, 2}; // out of the ray's way
    far->transform().localPosition = {0, 0, 1.f};
    far->transform().localScale = {1, 1, 0.5f};
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, vec3::forward, h, 20.f));
    EXPECT_EQ(h.collider->gameObject().name, "near") << "still where the frame began";
    EXPECT_FLOAT_EQ(h.distance, 1.5f);
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, vec3::forward, 20.f).size(), 2u);

    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, vec3::forward, h, 20.f));
    EXPECT_EQ(h.collider->gameObject().name, "far");
    EXPECT_FLOAT_EQ(h.distance, 0.75f);
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, vec3::forward, 20.f).size(), 1u);

    far->layer = 8; // layers are part of the snapshot too
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, vec3::forward, 20.f, 1 << 0));
    engine.Step(0.02f);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, vec3::forward, 20.f, 1 << 0));
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, vec3::forward, 20.f, 1 << 8));
    // The caster's own collider can be left out (the school's push ray).
    EXPECT_FALSE(engine.physics().raycast({0, 0, 0}, vec3::forward, h, 20.f, -1, far));
    EXPECT_TRUE(engine.physics().raycast({0, 0, 0}, vec3::forward, h, 20.f, -1, near));
}

// Colliders that have not moved keep their last snapshot; any change up the transform chain or
// to the shape's own parameters, after however long at rest or in motion, must still be seen.
TEST(BroadPhase, ResnapsScenerySnapshotsOnAnyChangeUpTheChain) {
    Engine engine;
    engine.CreateScene("s");
    RandomSource rnd(3);
    SceneObject* base = SceneObject::Create("base");
    SceneObject* other = SceneObject::Create("other");
    other->transform().localPosition = {4, 1, -3};
    SceneObject* mid = SceneObject::Create("mid", &base->transform());
    SceneObject* boxObj = SceneObject::Create("box", &mid->transform());
    boxObj->transform().localPosition = {1, 0, 2};
    auto* box = boxObj->AddComponent<BoxCollider>();
    SceneObject* ballObj = SceneObject::Create("ball", &mid->transform());
    ballObj->transform().localPosition = {-2, 1, 0};
    auto* ball = ballObj->AddComponent<SphereCollider>();
    for (int i = 0; i < 20; ++i) // company, so the grid is a real one
        SceneObject::Create("x")->AddComponent<SphereCollider>()->transform().localPosition = {
            rnd.Range(-8.f, 8.f), rnd.Range(-8.f, 8.f), rnd.Range(-8.f, 8.f)};
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"base moved", [&] { base->transform().localPosition.x += 0.75f; }},
        {"mid turned", [&] { mid->transform().localRotation = Euler(0.f, 40.f, 10.f); }},
        {"mid scaled",
         [&] {
             mid->transform().localScale = {1.5f, 1.f, 0.5f};
         }},
        {"box resized",
         [&] {
             box->size = {2.f, 0.5f, 1.f};
         }},
        {"box centre",
         [&] {
             box->center = {0.f, 0.5f, -0.5f};
         }},
        {"ball radius", [&] { ball->radius = 1.25f; }},
        {"ball centre",
         [&] {
             ball->center = {0.5f, 0.f, 0.f};
         }},
        {"reparented", [&] { mid->transform().SetParent(&other->transform(), false); }},
    };
    auto check = [&](const char* when) {
        for (int i = 0; i < 300; ++i) {
            Vector3 o(rnd.Range(-10.f, 10.f), rnd.Range(-10.f, 10.f), rnd.Range(-10.f, 10.f));
            Vector3 d = rnd.OnUnitSphere();
            RaycastHit a, b;
            bool fa = Physics::Raycast(o, d, a, 30.f), fb = Brute::nearest(o, d, 30.f, -1, b);
            ASSERT_EQ(fa, fb) << when << " ray " << i;
            if (fa) {
                EXPECT_EQ(a.collider, b.collider) << when << " ray " << i;
                EXPECT_EQ(a.distance, b.distance) << when << " ray " << i;
            }
        }
    };
    for (auto& c : cases) {
        for (int i = 0; i < 40; ++i) engine.Step(0.02f); // long at rest: snapshots reused
        c.change();
        engine.Step(0.02f);
        check(c.what);
    }
    // Moving every frame, then resting, then moving once more.
    for (int i = 0; i < 50; ++i) {
        base->transform().localPosition.z = static_cast<float>(i % 7) * 0.3f;
        engine.Step(0.02f);
        check("moving");
    }
    for (int i = 0; i < 40; ++i) engine.Step(0.02f);
    base->transform().localPosition.z += 1.f;
    engine.Step(0.02f);
    check("moved again after resting");
}

// Casts through a neighbourhood answer exactly as plain casts do: from the gathered colliders
// while they stay inside its ball, from the whole scene otherwise, and from the whole scene
// again once the handle is stale (another neighbourhood gathered, or a later frame).
TEST(BroadPhase, NeighbourhoodCastsAnswerAsPlainCasts) {
    Engine engine;
    engine.CreateScene("s");
    RandomSource rnd(21);
    SceneObject::Create("ground")->AddComponent<GroundCollider>()->extent = {12.f, 12.f};
    std::vector<SceneObject*> fish;
    for (int i = 0; i < 400; ++i) {
        SceneObject* o = SceneObject::Create(i % 4 ? "fish" : "rock");
        o->transform().localPosition = {rnd.Range(-6.f, 6.f), rnd.Range(0.f, 6.f), rnd.Range(-6.f, 6.f)};
        o->layer = i % 5 == 0 ? 8 : 0;
        if (i % 4) {
            o->AddComponent<SphereCollider>()->radius = rnd.Range(0.05f, 0.4f);
            fish.push_back(o);
        } else {
            o->transform().localRotation = rnd.RotationUniform();
            o->AddComponent<BoxCollider>()->size = {rnd.Range(0.2f, 2.f), rnd.Range(0.2f, 2.f),
                                                    rnd.Range(0.2f, 2.f)};
        }
    }
    const Physics& ph = engine.physics();
    auto same = [&](const Physics::Neighbourhood& near, const Vector3& o, const Vector3& d, float len,
                    int mask, const SceneObject* ignore, const char* what) {
        RaycastHit a, b;
        bool fa = ph.raycast(near, o, d, a, len, mask, ignore), fb = ph.raycast(o, d, b, len, mask, ignore);
        ASSERT_EQ(fa, fb) << what;
        if (!fa) return;
        EXPECT_EQ(a.collider, b.collider) << what;
        EXPECT_EQ(a.distance, b.distance) << what;
        EXPECT_EQ(a.point, b.point) << what;
        EXPECT_EQ(a.normal, b.normal) << what;
    };
    int hits = 0;
    for (int frame = 0; frame < 6; ++frame) {
        for (SceneObject* f : fish) f->transform().localPosition += rnd.OnUnitSphere() * 0.3f;
        engine.Step(0.02f);
        for (int n = 0; n < 60; ++n) {
            SceneObject* at = fish[static_cast<size_t>(rnd.Range(0, static_cast<int>(fish.size())))];
            Vector3 c = at->transform().position();
            float reach = rnd.Range(0.5f, 2.5f);
            Physics::Neighbourhood near = ph.gather(c, reach);
            for (int k = 0; k < 8; ++k) {
                Vector3 o = c + rnd.OnUnitSphere() * rnd.Range(0.f, reach * 0.3f);
                Vector3 d = rnd.OnUnitSphere();
                int mask = k == 7 ? (1 << 8) : -1;
                // Inside the ball, then reaching out of it.
                same(near, o, d, reach * 0.6f, mask, k % 3 ? nullptr : at, "inside");
                same(near, o, d, reach * 3.f, mask, nullptr, "beyond");
                RaycastHit h;
                hits += ph.raycast(near, o, d, h, reach * 0.6f, mask);
            }
            // Several casts at once, more than one pass holds: short and long ones, and a zero
            // direction, each with the plain cast's answer.
            constexpr int kFan = Physics::kMaxFan + 3;
            Physics::Cast fan[kFan];
            for (int k = 0; k < kFan; ++k)
                fan[k] = {k % 8 == 5 ? Vector3(0.f) : Vector3(rnd.OnUnitSphere()),
                          reach * (k % 8 == 2 ? 3.f : 0.9f)};
            const int mask = n % 2 ? -1 : (1 << 8);
            const SceneObject* ignore = n % 3 ? nullptr : at;
            RaycastHit got[kFan];
            unsigned bits = ph.raycast(near, c, fan, kFan, got, mask, ignore);
            for (int k = 0; k < kFan; ++k) {
                RaycastHit b;
                bool fb = ph.raycast(c, fan[k].direction, b, fan[k].maxDistance, mask, ignore);
                ASSERT_EQ((bits >> k) & 1u, fb ? 1u : 0u) << "fan cast " << k;
                if (!fb) continue;
                ++hits;
                EXPECT_EQ(got[k].collider, b.collider) << "fan cast " << k;
                EXPECT_EQ(got[k].distance, b.distance) << "fan cast " << k;
                EXPECT_EQ(got[k].point, b.point) << "fan cast " << k;
                EXPECT_EQ(got[k].normal, b.normal) << "fan cast " << k;
            }
        }
        // A stale handle: another neighbourhood was gathered since.
        Vector3 c = fish[0]->transform().position();
        Physics::Neighbourhood old = ph.gather(c, 1.f);
        ph.gather(c + Vector3(3.f, 0.f, 0.f), 1.f);
        for (int k = 0; k < 20; ++k) same(old, c, rnd.OnUnitSphere(), 0.9f, -1, nullptr, "stale");
    }
    EXPECT_GT(hits, 200) << "the table must exercise hits, not only misses";
    // Small neighbourhoods just off the faces and corners of the scenery's bounds, casting
    // toward it: whatever skips scenery far from the ball must not skip it here.
    int nearHits = 0;
    for (Collider* c : ph.colliders()) {
        if (!dynamic_cast<BoxCollider*>(c)) continue;
        Vector3 lo, hi;
        c->worldBounds(lo, hi);
        for (int k = 0; k < 6; ++k) {
            Vector3 at(rnd.Range(lo.x, hi.x), rnd.Range(lo.y, hi.y), rnd.Range(lo.z, hi.z));
            at[k % 3] = k < 3 ? lo[k % 3] - 0.02f : hi[k % 3] + 0.02f;
            Physics::Neighbourhood near = ph.gather(at, 0.3f);
            Vector3 toward = c->transform().position() - at;
            same(near, at, toward, 0.25f, -1, nullptr, "off the bounds");
            RaycastHit h;
            nearHits += ph.raycast(at, toward, h, 0.25f, -1);
        }
    }
    EXPECT_GT(nearHits, 20) << "casts off the bounds must reach the scenery";
    // A handle from an earlier frame, after everything moved.
    Vector3 c = fish[1]->transform().position();
    Physics::Neighbourhood near = ph.gather(c, 2.f);
    for (SceneObject* f : fish) f->transform().localPosition = c + rnd.OnUnitSphere() * 0.5f;
    engine.Step(0.02f);
    for (int k = 0; k < 50; ++k) same(near, c, rnd.OnUnitSphere(), 1.5f, -1, nullptr, "later frame");
}

// The three ways a cast is answered: plainly, through a neighbourhood gathered around its
// origin, and as a fan of one through the same neighbourhood.
struct ThreeCasts {
    bool plain, near, fan;
    RaycastHit plainHit, nearHit, fanHit;
    ThreeCasts(const Vector3& centre, float reach, const Vector3& origin, const Vector3& dir, float length) {
        const Physics& ph = Engine::current().physics();
        plain = ph.raycast(origin, dir, plainHit, length, -1);
        Physics::Neighbourhood n = ph.gather(centre, reach);
        near = ph.raycast(n, origin, dir, nearHit, length, -1);
        const Physics::Cast cast{dir, length};
        fan = ph.raycast(n, origin, &cast, 1, &fanHit, -1) == 1u;
    }
};

// Surfaces that a cast meets at exactly the same distance: the hit goes to the collider enabled
// first (re-enabling one makes it the later), not to the one the cast happens to meet first.
// The pairs sit where the casts visit them in different orders: the ground's own test, the
// grid of what kept still, the grid of what moved, a neighbourhood's moving spheres.
TEST(BroadPhase, EqualDistanceHitsGoToTheColliderEnabledFirst) {
    enum Kind { Ground, Box, Sphere };
    struct Case {
        const char* what;
        Kind first, second;
        bool firstMoves = false; // moved into place just before the cast: in the moving grid
        bool secondMoves = false;
        bool reenableFirst = false; // disabled and enabled again after the second
        bool firstWins = true;
    } cases[] = {
        {"ground met first, enabled second", Box, Ground},
        {"ground met first, enabled first", Ground, Box},
        {"ground met first, sphere enabled first", Sphere, Ground},
        {"ground re-enabled after the box", Ground, Box, false, false, true, false},
        {"box re-enabled after the ground", Box, Ground, false, false, true, false},
        {"moving sphere enabled first", Sphere, Sphere, true, false},
        {"moving sphere enabled second", Sphere, Sphere, false, true},
        {"moving box enabled first", Box, Sphere, true, false},
        {"moving sphere before a still box", Sphere, Box, true, false},
        {"still box re-enabled after a moving sphere", Box, Sphere, false, true, true, false},
    };
    for (const Case& c : cases) {
        Engine engine;
        engine.CreateScene("s");
        // Every surface's top is the plane y = 0.
        auto make = [](Kind k, const char* name, bool moves) {
            SceneObject* o = SceneObject::Create(name);
            o->transform().localPosition = {moves ? 3.f : 0.f, k == Ground ? 0.f : -0.5f, 0.f};
            if (k == Ground) o->AddComponent<GroundCollider>();
            if (k == Box) o->AddComponent<BoxCollider>();
            if (k == Sphere) o->AddComponent<SphereCollider>();
            return o;
        };
        SceneObject* first = make(c.first, "first", c.firstMoves);
        SceneObject* second = make(c.second, "second", c.secondMoves);
        // Company away from the cast, at rest and swimming, so that both grids are real ones
        // (a grid of one collider tests it one by one, before any grid).
        std::vector<SceneObject*> swimmers;
        for (int i = 0; i < 20; ++i) {
            SceneObject::Create("x")->AddComponent<SphereCollider>()->transform().localPosition = {
                5.f + static_cast<float>(i), 0.f, 0.f};
            swimmers.push_back(SceneObject::Create("x"));
            swimmers.back()->AddComponent<SphereCollider>()->transform().localPosition = {
                5.f + static_cast<float>(i), 3.f, 0.f};
        }
        if (c.reenableFirst) {
            first->components()[0]->setEnabled(false);
            first->components()[0]->setEnabled(true);
        }
        auto step = [&](int frame) {
            for (SceneObject* o : swimmers) o->transform().localPosition.z = frame % 2 ? 0.1f : 0.f;
            engine.Step(0.02f);
        };
        for (int i = 0; i < 10; ++i) step(i); // at rest long enough to count as scenery
        for (SceneObject* o : {first, second}) o->transform().localPosition.x = 0.f;
        step(10);

        const Vector3 origin(0.f, 0.5f, 0.f);
        for (SceneObject* o : {first, second}) {
            RaycastHit own;
            ASSERT_TRUE(o->GetComponent<Collider>()->raycast(origin, vec3::down, 1.f, own)) << c.what;
            ASSERT_EQ(own.distance, 0.5f) << c.what << ": not a tie";
        }
        const char* want = c.firstWins ? "first" : "second";
        ThreeCasts got(origin, 1.f, origin, vec3::down, 0.8f);
        ASSERT_TRUE(got.plain && got.near && got.fan) << c.what;
        EXPECT_EQ(got.plainHit.collider->gameObject().name, want) << c.what << ", plain cast";
        EXPECT_EQ(got.nearHit.collider->gameObject().name, want) << c.what << ", neighbourhood cast";
        EXPECT_EQ(got.fanHit.collider->gameObject().name, want) << c.what << ", fan cast";
    }
}

// Casts whose end lies a hair inside or outside the neighbourhood's reach (2, around the
// origin): inside, the gathered colliders answer; outside, a collider just beyond the reach,
// which the gathering left out, must still be hit.
TEST(BroadPhase, NeighbourhoodCastsAtTheEdgeOfTheReach) {
    struct Case {
        const char* what;
        float from, length; // the cast runs along +x from (from, 0, 0)
        bool sphere;        // the target: a sphere, or a thin wall
        float face;         // where along x the target's surface starts
        bool hit;
    } cases[] = {
        {"ends inside, just reaching the wall", 0.f, 1.99979f, false, 1.9997f, true},
        {"ends inside, just short of the wall", 0.f, 1.9996f, false, 1.9997f, false},
        {"ends inside, off centre, sphere", 0.5f, 1.4997f, true, 1.9996f, true},
        {"ends beyond, wall beyond the reach", 0.f, 2.00015f, false, 2.0001f, true},
        {"ends beyond, off centre, wall beyond the reach", 0.5f, 1.50015f, false, 2.0001f, true},
        {"ends beyond, sphere beyond the reach", 0.f, 2.00015f, true, 2.0001f, true},
        {"ends beyond, short of a wall further out", 0.f, 2.00015f, false, 2.0003f, false},
    };
    for (const Case& c : cases) {
        Engine engine;
        engine.CreateScene("s");
        SceneObject* target = SceneObject::Create("target");
        if (c.sphere) {
            target->AddComponent<SphereCollider>()->radius = 0.05f;
            target->transform().localPosition = {c.face + 0.05f, 0.f, 0.f};
        } else {
            target->AddComponent<BoxCollider>()->size = {0.01f, 1.f, 1.f};
            target->transform().localPosition = {c.face + 0.005f, 0.f, 0.f};
        }
        engine.Step(0.02f);
        ThreeCasts got(vec3::zero, 2.f, Vector3(c.from, 0.f, 0.f), vec3::right, c.length);
        EXPECT_EQ(got.plain, c.hit) << c.what << ", plain cast";
        EXPECT_EQ(got.near, c.hit) << c.what << ", neighbourhood cast";
        EXPECT_EQ(got.fan, c.hit) << c.what << ", fan cast";
    }
}

TEST(BroadPhase, NonAllocatingCastReusesTheCallersBuffer) {
    Engine engine;
    engine.CreateScene("s");
    for (int i = 0; i < 3; ++i)
        SceneObject::Create("b")->AddComponent<BoxCollider>()->transform().localPosition = {0, 0,
                                                                                            3.f * i + 3};
    std::vector<RaycastHit> buf(10);
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, vec3::forward, buf, 100.f), 3);
    EXPECT_EQ(buf.size(), 3u);
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, vec3::back, buf, 100.f), 0);
    EXPECT_TRUE(buf.empty());
}

// ---- animation and particles ----------------------------------------------------------------------

TEST(Animation, ParametersClipsCurvesAndParticles) {
    Engine engine;
    engine.CreateScene("s");
    SceneObject* o = SceneObject::Create("fish");
    auto* an = o->AddComponent<Animator>();
    EXPECT_EQ(an->GetInteger("State"), 0);
    an->SetInteger("State", 2);
    an->SetBool("Swim", true);
    an->SetFloat("Blend", 0.5f);
    EXPECT_EQ(an->GetInteger("State"), 2);
    EXPECT_TRUE(an->GetBool("Swim"));
    EXPECT_FALSE(an->GetBool("State")) << "kinds are kept apart";
    EXPECT_FLOAT_EQ(an->GetFloat("Blend"), 0.5f);

    auto* clips = o->AddComponent<Animation>();
    clips->AddClip("swim", 2.f).speed = 3.f;
    clips->AddClip("idle", 1.f);
    engine.Step(0.5f); // 1.5 s into swim, 0.5 s into idle
    engine.Step(0.5f); // swim wraps past its 2 s length
    EXPECT_NEAR((*clips)["swim"]->time, 1.f, 1e-5f);
    EXPECT_NEAR((*clips)["idle"]->time, 0.f, 1e-5f);
    EXPECT_EQ((*clips)["none"], nullptr);

    AnimationCurve c{{{0.f, 1.f}, {1.f, 3.f}}};
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 2.f);
    EXPECT_FLOAT_EQ(c.Evaluate(-1.f), 1.f);
    EXPECT_FLOAT_EQ(c.Evaluate(2.f), 3.f);

    auto* ps = o->AddComponent<ParticleSystem>();
    o->transform().localPosition = {1, 2, 3};
    ps->Emit(4);
    ps->Emit(0);
    EXPECT_EQ(ps->emittedCount(), 4);
    EXPECT_EQ(ps->emitCalls(), 1);
    EXPECT_EQ(ps->lastEmitPosition(), Vector3(1, 2, 3));
}

} // namespace

namespace {

// A sand bed of 10 x 10 m, 33 x 33 samples: a ridge along z at x = 0 up to 0.4 m, flat 0 at
// the edges.
GroundCollider* SandBed() {
    auto* g = SceneObject::Create("sand")->AddComponent<GroundCollider>();
    g->resolution = 33;
    g->size = {10.f, 10.f};
    for (int k = 0; k < 33; ++k)
        for (int i = 0; i < 33; ++i) g->heights.push_back(0.4f * (1.f - std::fabs(i - 16.f) / 16.f));
    return g;
}

} // namespace

TEST(HeightField, RaysAreMarchedOnlyAcrossTheFieldAndFindItsSurface) {
    Engine engine;
    engine.CreateScene("s");
    GroundCollider* sand = SandBed();
    // However a ray runs, the march covers at most the field's diagonal, in quarter cells.
    const float step = 10.f / 32.f * 0.25f;
    const int bound = static_cast<int>(std::sqrt(200.f) / step) + 2;
    struct Case {
        const char* name;
        Vector3 origin, dir;
        bool hits;
        Vector3 at; // where, when it hits
    } cases[] = {
        {"nearly level, out over the edge", {3.f, 0.3f, 0.f}, {1.f, -1e-6f, 0.3f}, false, {}},
        {"level, out over the edge", {2.f, 0.3f, -1.f}, {1.f, 0.f, 0.f}, false, {}},
        {"straight down onto the ridge", {0.f, 3.f, 2.f}, {0.f, -1.f, 0.f}, true, {0.f, 0.4f, 2.f}},
        {"down onto the flank", {2.5f, 3.f, 0.f}, {0.f, -1.f, 0.f}, true, {2.5f, 0.2f, 0.f}},
        {"level into the ridge", {-4.f, 0.2f, 1.f}, {1.f, 0.f, 0.f}, true, {-2.5f, 0.2f, 1.f}},
        {"from under the sand", {1.f, -1.f, 1.f}, {0.f, 1.f, 0.f}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit h;
        const bool hit = Physics::Raycast(c.origin, Normalized(c.dir), h, kInfinity);
        EXPECT_LE(sand->marchSteps, bound);
        ASSERT_EQ(hit, c.hits);
        if (!hit) continue;
        EXPECT_EQ(h.collider, sand);
        EXPECT_NEAR(h.point.x, c.at.x, 1e-3f);
        EXPECT_NEAR(h.point.y, c.at.y, 1e-3f);
        EXPECT_NEAR(h.point.z, c.at.z, 1e-3f);
    }
}
