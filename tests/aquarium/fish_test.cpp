/*
 * Checks how crowd fish patrol, pause, turn at obstacles and flee players, and how their area
 * fills and empties, by stepping an engine with a fixed frame time. The fixture builds one area
 * with fish as its children; the tests then set public fields, move colliders and step again.
 * Random choices are predicted: a test copies the shared random source before a step and draws
 * from the copy in the same order as the code under test. An extra, missing or reordered draw
 * there therefore breaks these expectations.
 */
#include "aquarium/fish.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"

#include <gtest/gtest.h>

using namespace aq;

namespace {

// At the speed of 10 these tests expect, one step covers 10 x 0.1 = 1 unit.
constexpr float kDt = 0.1f;

// An area away from the world origin whose box is off-centre, with fish under it, each
// carrying an animator and a trigger sphere.
struct CrowdTest : ::testing::Test {
    Engine engine;
    SceneObject* areaObj = nullptr;
    FishArea* area = nullptr;
    // Filled by build() in creation order, so fish[0] is "f0". The pointers do not own the fish
    // and dangle once the objects are destroyed.
    std::vector<Fish*> fish;

    // Meant to be called once per test: it appends to `fish` and replaces `areaObj` and `area`.
    // The fish get no position of their own, so they start at the area's origin, (100, 0, 0).
    void build(int n, bool animators = true) {
        Scene& s = engine.CreateScene("location");
        engine.BuildInScene(s, [&] {
            areaObj = SceneObject::Create("area");
            areaObj->transform().localPosition = {100, 0, 0};
            areaObj->layer = kIgnoreRaycastLayer; // the fish rays start inside it anyway
            auto* box = areaObj->AddComponent<BoxCollider>();
            box->size = {20, 4, 10};
            // The offset tells the two ways of taking bounds apart: around the origin x spans
            // -10..10, around this centre it spans -5..15.
            box->center = {5, 0, 0};
            area = areaObj->AddComponent<FishArea>();
            for (int i = 0; i < n; ++i) fish.push_back(addFish("f" + std::to_string(i), animators));
        });
    }
    Fish* addFish(const std::string& name, bool animator) {
        SceneObject* f = SceneObject::Create(name, &areaObj->transform());
        if (animator) f->AddComponent<Animator>();
        // The collider is set up while the object is inactive, so it is already a trigger of
        // radius 1 when the object becomes active.
        f->SetActive(false);
        f->AddComponent<SphereCollider>()->isTrigger = true;
        f->GetComponent<SphereCollider>()->radius = 1.f;
        f->SetActive(true);
        return f->AddComponent<Fish>();
    }
    // Places a box in world space. The default size is small beside the fish's trigger radius of
    // 1, so `at` decides whether the two overlap.
    SceneObject* collider(const std::string& name, const std::string& tag, Vector3 at,
                          Vector3 size = {0.2f, 0.2f, 0.2f}) {
        SceneObject* o = SceneObject::Create(name);
        o->tag = tag;
        o->transform().localPosition = at;
        o->AddComponent<BoxCollider>()->size = size;
        return o;
    }
    // What the area's random point draws from `r` (run-time bounds: the box size around the origin).
    static Vector3 point(RandomSource& r) {
        // Separate declarators are evaluated left to right, which fixes the draw order as x, y, z.
        // Drawn as constructor arguments, the order would be unspecified.
        float x = r.Range(-10.f, 10.f), y = r.Range(-2.f, 2.f), z = r.Range(-5.f, 5.f);
        return Vector3(100.f + x, y, z);
    }
    // Needs a fish built with an animator.
    int state(Fish* f) { return f->GetComponent<Animator>()->GetInteger("State"); }
};

TEST_F(CrowdTest, NewFishRePicksOnItsFirstStepFromTheBoxAroundTheAreasOrigin) {
    build(1);
    // Copied before the step, because the step advances the shared source.
    RandomSource r = Random::source();
    engine.Step(kDt); // first frame: collect and initialise, then the first step
    // Initialising draws a point of its own that the first step then replaces. It has to be drawn
    // here too, or the later values would be one point behind.
    Vector3 initial = point(r);
    (void)initial;
    Vector3 target = point(r);
    float timer = r.Range(0.f, 10.f);
    bool stay = r.Range(0.f, 1.f) > 0.9f;
    Fish* f = fish[0];
    EXPECT_EQ(f->target, target) << "the timer started at 0, so the first step re-picks";
    EXPECT_EQ(f->timer, timer);
    EXPECT_EQ(f->state, stay ? FStates::Stay : FStates::Patrol);
    EXPECT_EQ(area->min, Vector3(-10, -2, -5)) << "the collider's centre is ignored at run time";
    EXPECT_EQ(area->max, Vector3(10, 2, 5));
    EXPECT_EQ(state(f), 1);
    // Holds whichever way the stay draw went: the step that re-picks still swims at full speed, 1
    // unit from the area's origin.
    EXPECT_NEAR(Distance(f->transform().position(), Vector3(100, 0, 0)), 10.f * kDt, 1e-4f)
        << "advanced at speed";
}

TEST_F(CrowdTest, StayDriftsSlowlyAndReturnsToPatrolWhichRePicksNextStep) {
    build(1);
    engine.Step(kDt);
    Fish* f = fish[0];
    // Whether the fish goes back to patrol is a random draw, so several rounds are run, each
    // forcing the state and timer again.
    for (int round = 0; round < 6; ++round) {
        f->state = FStates::Stay;
        // Less than one step, so this step takes it to 0.05 - 0.1 = -0.05 and triggers the draw.
        f->timer = 0.05f;
        Vector3 before = f->transform().position();
        RandomSource r = Random::source();
        engine.Step(kDt);
        bool back = r.Range(0.f, 1.f) < 0.9f;
        // Staying moves at a twentieth of the speed: 1 / 20 = 0.05 units.
        EXPECT_NEAR(Distance(f->transform().position(), before), 10.f * kDt / 20.f, 1e-4f);
        EXPECT_EQ(state(f), 0) << "staying shows the idle state";
        ASSERT_EQ(f->state, back ? FStates::Patrol : FStates::Stay);
        if (!back) continue;
        Vector3 oldTarget = f->target;
        // Copied afresh, since the stay step has used up a draw from the shared source.
        r = Random::source();
        engine.Step(kDt);
        EXPECT_NE(f->target, oldTarget) << "timer still below 0: the first patrol step re-picks";
        EXPECT_EQ(f->target, point(r));
        EXPECT_EQ(f->timer, r.Range(0.f, 10.f));
        EXPECT_EQ(state(f), 1);
    }
}

TEST_F(CrowdTest, EveryLookAheadHitExceptTheFishsOwnColliderRePicks) {
    build(1);
    // The fish's own box sits right ahead of it and must not count.
    auto* own = fish[0]->gameObject().AddComponent<BoxCollider>();
    // At z = 2 it lies nearer than both walls, so counting it would raise the log count below to
    // 3.
    own->center = {0, 0, 2};
    // Both walls are 40 units wide and high and stand across the fish's forward axis, one behind
    // the other, so one ray passes through both.
    collider("wall1", "Untagged", {100, 0, 5}, {40, 40, 0.5f});
    collider("wall2", "Untagged", {100, 0, 8}, {40, 40, 0.5f});
    RandomSource r = Random::source();
    engine.Step(kDt);
    EXPECT_EQ(Log::Count("Change direction"), 2);
    point(r); // initialise
    point(r); // first wall
    // Each hit draws a point and then a timer. No stay draw follows the first wall's timer, unlike
    // the re-pick by timer in the first test.
    r.Range(0.f, 10.f);
    Vector3 last = point(r);
    float timer = r.Range(0.f, 10.f);
    EXPECT_EQ(fish[0]->target, last) << "the last hit's re-pick stands";
    EXPECT_EQ(fish[0]->timer, timer);
}

TEST_F(CrowdTest, TwoPlayersOnOppositeSidesCancelAndOnlyTheLastLeaveEndsTheFlight) {
    build(1);
    // Without speed the fish stays where it is, so the offsets of the players placed around it
    // hold through the test.
    area->speed = 0.f;
    engine.Step(kDt);
    Fish* f = fish[0];
    f->state = FStates::Patrol;
    // Far longer than the test, so a re-pick cannot come from the timer running out.
    f->timer = 100.f;
    Vector3 at = f->transform().position();
    Vector3 heading = f->transform().forward();
    // The players stand at +0.5 and -0.5 on x, so the directions away from them add up to zero.
    SceneObject* a = collider("a", "Player", at + Vector3(0.5f, 0, 0));
    SceneObject* b = collider("b", "Player", at - Vector3(0.5f, 0, 0));
    engine.Step(kDt);
    ASSERT_EQ(f->state, FStates::SwimAway);
    EXPECT_EQ(f->playersAround.size(), 2u);
    EXPECT_EQ(state(f), 1);
    EXPECT_NEAR(Distance(f->transform().forward(), heading), 0.f, 1e-5f)
        << "a zero flee goal keeps the heading";

    // 50 units is far outside the trigger radius of 1. With b left at -0.5 on x, away from it is
    // +x.
    a->transform().localPosition += Vector3(50, 0, 0);
    engine.Step(kDt);
    EXPECT_EQ(f->state, FStates::SwimAway) << "one player is still around";
    EXPECT_NEAR(Distance(f->transform().forward(), Vector3(1, 0, 0)), 0.f, 1e-4f) << "turned away from b";

    Vector3 target = f->target;
    float timer = f->timer;
    b->transform().localPosition += Vector3(50, 0, 0);
    engine.Step(kDt);
    EXPECT_EQ(f->state, FStates::Patrol);
    EXPECT_NE(f->target, target) << "a fresh patrol point";
    EXPECT_FLOAT_EQ(f->timer, timer - kDt) << "the leave left the timer alone";
}

TEST_F(CrowdTest, CollidersWithOtherTagsAreIgnored) {
    build(1);
    engine.Step(kDt);
    Fish* f = fish[0];
    FStates before = f->state;
    // Both boxes are put on the fish's own position, so it is the tag and not the distance that
    // keeps them out.
    collider("rock", "Untagged", f->transform().position());
    collider("enemy", "Enemy", f->transform().position());
    engine.Step(kDt);
    EXPECT_EQ(f->state, before);
    EXPECT_TRUE(f->playersAround.empty());
}

// No leave event would come for a destroyed player: without one the fish would flee from a
// ghost forever, and the fish after it must keep moving too.
TEST_F(CrowdTest, DestroyedPlayerInsideIsDroppedAndTheCrowdKeepsMoving) {
    build(2);
    area->speed = 0.f;
    engine.Step(kDt);
    Fish* f = fish[0];
    SceneObject* p = collider("p", "Player", f->transform().position());
    engine.Step(kDt);
    ASSERT_EQ(f->state, FStates::SwimAway);
    Destroy(p);
    engine.Step(kDt);
    EXPECT_TRUE(f->playersAround.empty());
    EXPECT_EQ(f->state, FStates::Patrol);

    // A player added by hand, whose object goes without any collider: dropped on the next step.
    SceneObject* ghost = SceneObject::Create("ghost");
    // Added directly, so no trigger contact stands behind this entry and no leave event can remove
    // it. The state is set by hand for the same reason.
    f->AddPlayer(&ghost->transform());
    f->state = FStates::SwimAway;
    Destroy(ghost);
    engine.Step(kDt); // gone at the end of this frame
    engine.Step(kDt);
    EXPECT_TRUE(f->playersAround.empty());
    EXPECT_EQ(f->state, FStates::Patrol);

    // A patrol step now covers 1 unit and a stay step 0.05, so the 0.5 below separates real
    // swimming from drifting.
    area->speed = 10.f;
    Vector3 p0 = fish[0]->transform().position(), p1 = fish[1]->transform().position();
    engine.Step(kDt);
    EXPECT_GT(Distance(fish[0]->transform().position(), p0), 0.5f);
    EXPECT_GT(Distance(fish[1]->transform().position(), p1), 0.5f);
}

TEST_F(CrowdTest, FishWithoutAnimatorLogsOnceAndStillSwims) {
    build(1, false);
    Vector3 p0 = fish[0]->transform().position();
    // Ten steps, so an error logged per step would be counted ten times.
    engine.Run(1.f, kDt);
    EXPECT_GT(Distance(fish[0]->transform().position(), p0), 1.f);
    int errors = 0;
    for (auto& l : Log::lines())
        if (l.level == LogLevel::Error && l.text.find("no animation controller") != std::string::npos)
            ++errors;
    EXPECT_EQ(errors, 1);
}

TEST_F(CrowdTest, LoweringCountFromFiveToThreeDestroysTheFirstTwoAndScattersTheRest) {
    build(5);
    SceneObject* tpl = CreateTemplate("tpl");
    tpl->AddComponent<Fish>();
    area->fishPrefabs.push_back(tpl);
    // Written straight to the field, so that setCount(3) sees a drop of two from the five fish
    // already there.
    area->count = 5;
    area->setCount(3);
    std::vector<std::string> names;
    for (auto& f : area->fishes) names.push_back(f->gameObject().name);
    EXPECT_EQ(names, (std::vector<std::string>{"f2", "f3", "f4"}));
    EXPECT_EQ(area->min, Vector3(-5, -2, -5)) << "populating takes the collider's centre";
    EXPECT_EQ(area->max, Vector3(15, 2, 5));
    for (auto& f : area->fishes) {
        // Taken relative to the area's origin, because min and max are offsets from it.
        Vector3 l = f->transform().position() - Vector3(100, 0, 0);
        EXPECT_TRUE(l.x >= -5 && l.x <= 15 && l.y >= -2 && l.y <= 2 && l.z >= -5 && l.z <= 5);
    }
    EXPECT_FALSE(areaObj->transform().hasChanged);

    Vector3 kept = area->fishes[0]->transform().position();
    area->setCount(3);
    EXPECT_EQ(area->fishes[0]->transform().position(), kept) << "the same value does nothing";
    // Growing by one needs the template registered above, as there is no other source for a new
    // fish.
    area->setCount(4);
    EXPECT_EQ(area->fishes.size(), 4u);
    // No step follows, so the children have to be gone by the time the call returns.
    area->RemoveFishes();
    EXPECT_TRUE(area->gameObject().GetComponentsInChildren<Fish>().empty());
}

} // namespace
