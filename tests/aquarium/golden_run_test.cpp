// Golden runs: the school and the crowd in a seeded headless run with a fixed frame time, the
// whole state hashed bit for bit into one value. Any change to what they do, rounding
// included, changes the value.
//
// The constants are changed on purpose, in the commit that changes the behaviour, and that
// commit says why; a run that differs without such a reason is a fault.
#include "aquarium/fish.h"
#include "aquarium/school_child.h"
#include "aquarium/school_controller.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

using namespace aq;

namespace {

constexpr float kFrame = 1.f / 60.f;

// FNV-1a over the bit patterns of the values added, in order.
class StateHash {
public:
    template <class T> void add(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) h_ = (h_ ^ b) * 1099511628211ull;
    }
    void add(const Transform& t) {
        add(t.position());
        add(t.rotation());
        add(t.localScale);
    }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 14695981039346656037ull;
};

EngineConfig seeded(uint32_t seed) {
    EngineConfig c;
    c.seed = seed;
    return c;
}

// A walled tank with rocks, for the rays to find.
void buildTank(RandomSource& rnd) {
    SceneObject::Create("ground")->AddComponent<GroundCollider>()->extent = {15.f, 8.f};
    const struct {
        Vector3 at, size;
    } walls[] = {{{0, 6, 8.5f}, {31, 13, 1}},
                 {{0, 6, -8.5f}, {31, 13, 1}},
                 {{15.5f, 6, 0}, {1, 13, 17}},
                 {{-15.5f, 6, 0}, {1, 13, 17}}};
    for (const auto& w : walls) {
        SceneObject* o = SceneObject::Create("glass");
        o->transform().localPosition = w.at;
        o->AddComponent<BoxCollider>()->size = w.size;
    }
    for (int i = 0; i < 30; ++i) {
        SceneObject* o = SceneObject::Create("rock");
        o->transform().localPosition = {rnd.Range(-13.f, 13.f), rnd.Range(0.f, 4.f), rnd.Range(-7.f, 7.f)};
        o->transform().localRotation = rnd.RotationUniform();
        o->AddComponent<BoxCollider>()->size = {rnd.Range(0.5f, 2.5f), rnd.Range(0.5f, 2.f),
                                                rnd.Range(0.5f, 2.5f)};
    }
}

// 60 members steering round the rocks and each other, pushing off, and the roaming centre
// moving on its own, over 20 s.
TEST(GoldenRun, School) {
    Engine engine(seeded(2024));
    RandomSource rnd(7);
    SchoolController* school = nullptr;
    engine.BuildInScene(engine.CreateScene("tank"), [&] {
        buildTank(rnd);
        SceneObject* tpl = CreateTemplate("fish");
        tpl->AddComponent<SchoolChild>()->title = "fish";
        tpl->AddComponent<SphereCollider>()->radius = 0.1f;
        SceneObject::Create("Model", &tpl->transform())->AddComponent<Animator>();
        SceneObject* o = SceneObject::Create("school");
        o->transform().localPosition = {0, 5, 0};
        school = o->AddComponent<SchoolController>();
        school->_childPrefab = {tpl->GetComponent<SchoolChild>()};
        school->_childAmount = 60;
        school->_avoidance = true;
        school->_push = true;
        school->_pushDistance = 0.5f;
        school->_autoRandomPosition = true;
        school->_positionSphere = 10.f;
    });
    // The run must reach the paths that depend on what the rays find.
    int steered = 0, pushedOff = 0;
    for (int i = 0; i < 1200; ++i) {
        engine.Step(kFrame);
        for (const auto& r : school->_roamers) {
            steered += r->_rotateCounterL > 0.f || r->_rotateCounterR > 0.f;
            pushedOff += !r->_scan;
        }
    }
    EXPECT_GT(steered, 0);
    EXPECT_GT(pushedOff, 0);

    ASSERT_EQ(school->_roamers.size(), 60u);
    StateHash h;
    h.add(school->_posBuffer);
    h.add(school->_schoolSpeed);
    for (const auto& r : school->_roamers) {
        const SchoolChild& m = *r;
        h.add(m.transform());
        h.add(m._model->rotation());
        h.add(m._wayPoint);
        h.add(m._speed);
        h.add(m._targetSpeed);
        h.add(m._damping);
        h.add(m._stuckCounter);
        h.add(m._rotateCounterL);
        h.add(m._rotateCounterR);
    }
    EXPECT_EQ(h.value(), 0x6393e682bde09df9ull)
        << std::hex << "the school's run now hashes to 0x" << h.value();
}

// 40 crowd fish patrolling an area among rocks, turning at what their rays hit, pausing, and
// fleeing a player who swims through them, over 20 s.
TEST(GoldenRun, Crowd) {
    Engine engine(seeded(2024));
    RandomSource rnd(11);
    std::vector<Fish*> fish;
    SceneObject* player = nullptr;
    engine.BuildInScene(engine.CreateScene("tank"), [&] {
        buildTank(rnd);
        SceneObject* areaObj = SceneObject::Create("area");
        areaObj->transform().localPosition = {0, 5, 0};
        areaObj->layer = kIgnoreRaycastLayer;
        areaObj->AddComponent<BoxCollider>()->size = {24, 6, 12};
        auto* area = areaObj->AddComponent<FishArea>();
        area->speed = 3.f;
        area->raycastDistance = 2.f;
        for (int i = 0; i < 40; ++i) {
            SceneObject* f = SceneObject::Create("f" + std::to_string(i), &areaObj->transform());
            f->transform().localPosition = {rnd.Range(-10.f, 10.f), rnd.Range(-2.f, 2.f),
                                            rnd.Range(-5.f, 5.f)};
            f->AddComponent<Animator>();
            auto* trigger = f->AddComponent<SphereCollider>();
            trigger->isTrigger = true;
            trigger->radius = 1.f;
            fish.push_back(f->AddComponent<Fish>());
        }
        player = SceneObject::Create("diver");
        player->tag = "Player";
        player->transform().localPosition = {-14, 5, 0};
        player->AddComponent<SphereCollider>()->radius = 0.3f;
    });
    int fled = 0, stayed = 0;
    for (int i = 0; i < 1200; ++i) {
        // Across the tank and back, once every 10 s.
        float s = static_cast<float>(i % 600) / 300.f;
        player->transform().localPosition.x = -14.f + 28.f * (s < 1.f ? s : 2.f - s);
        engine.Step(kFrame);
        for (Fish* f : fish) {
            fled += f->state == FStates::SwimAway;
            stayed += f->state == FStates::Stay;
        }
    }
    EXPECT_GT(fled, 0);
    EXPECT_GT(stayed, 0);
    EXPECT_TRUE(Log::Contains("Change direction")) << "the fish rays must find something";

    StateHash h;
    for (Fish* f : fish) {
        h.add(f->transform());
        h.add(f->target);
        h.add(f->timer);
        h.add(f->state);
        h.add(f->animator->GetInteger("State"));
        h.add(f->playersAround.size());
    }
    EXPECT_EQ(h.value(), 0xac267be866a6f4f9ull)
        << std::hex << "the crowd's run now hashes to 0x" << h.value();
}

} // namespace
