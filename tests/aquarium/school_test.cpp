/*
 * Checks the school controller, its members and the bubble emitter by stepping an engine with a
 * fixed frame time. The fixture starts a school without members and with three templates; tests
 * add members by title, then overwrite public fields to bring a member or the school into the
 * state they need. Two numbers run through the membership tests: the list of roamers and the
 * target amount, which the school brings together over later frames. Adding, removing and
 * destroying members must therefore move the target as well, or the school would undo the change.
 */
#include "aquarium/school_child.h"
#include "aquarium/school_controller.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace aq;

namespace {

// The timings below count in these steps: 1 s is 20 frames.
constexpr float kDt = 0.05f;

// Holds the engine and the current school. `school` points at the one built last, and tests that
// build twice destroy the first one themselves.
struct SchoolTest : ::testing::Test {
    Engine engine;
    SchoolController* school = nullptr;

    // The tag plays no part in the lookup by title; it marks which template a member was copied
    // from.
    SchoolChild* templ(const std::string& title, const std::string& tag = "Untagged") {
        SceneObject* t = CreateTemplate("fish-" + title);
        t->tag = tag;
        auto* c = t->AddComponent<SchoolChild>();
        c->title = title;
        return c;
    }
    // `setup` runs after the defaults and before the first step, so its settings are in place when
    // the school starts.
    void build(const std::function<void(SchoolController&)>& setup = {}) {
        Scene& s = engine.CreateScene("location");
        engine.BuildInScene(s, [&] {
            SceneObject* o = SceneObject::Create("School");
            school = o->AddComponent<SchoolController>();
            school->_childAmount = 0;
            // Two templates share the title "gold" and differ by tag, so a test can tell which one
            // was used.
            school->_childPrefab = {templ("gold", "first"), templ("gold", "second"), templ("guppy")};
            if (setup) setup(*school);
        });
        engine.Step(kDt); // the school starts (with no members of its own)
    }
    // Relies on new members being appended. The title must belong to a template: otherwise nothing
    // is added, and back() would give an older member or, on an empty list, be undefined.
    SchoolChild* add(const std::string& title, Vector3 at = {0, 0, 0}) {
        school->AddFish(title, 1, at);
        return school->_roamers.back().get();
    }
    // The member, still, with its waypoint `offset` away.
    SchoolChild* stillMember(Vector3 offset) {
        // With both limits at zero the member has no speed to pick, so its distance to the
        // waypoint stays at `offset`.
        school->_minSpeed = school->_maxSpeed = 0.f;
        SchoolChild* m = add("guppy");
        // The member takes its first step before the waypoint is set, and the offset is measured
        // from where it then stands.
        engine.Step(kDt);
        m->SetWaypoint(m->transform().position() + offset);
        return m;
    }
    // Positive when the nose points down: a forward.y of -0.5 gives 30 degrees. The clamp matters
    // because rounding can push the value just past 1, where asin returns NaN.
    static float pitch(const Transform& t) { return std::asin(Clamp(-t.forward().y, -1.f, 1.f)) * kRad2Deg; }
};

TEST_F(SchoolTest, AddingByASharedTitleUsesTheLaterTemplateAndRaisesTheTarget) {
    build();
    school->AddFish("gold", 2, {1, 2, 3});
    ASSERT_EQ(school->_roamers.size(), 2u);
    for (auto& r : school->_roamers) {
        EXPECT_EQ(r->gameObject().tag, "second");
        EXPECT_EQ(r->_spawner.get(), school);
        EXPECT_EQ(r->transform().position(), Vector3(1, 2, 3));
    }
    // The target started at 0 and rises by the number added, so the balance step does not take the
    // new fish away again.
    EXPECT_EQ(school->_childAmount, 2);
    EXPECT_EQ(school->AddFish("shark", 1, {}), nullptr);
    EXPECT_EQ(school->_roamers.size(), 2u) << "no template, no fish";
    EXPECT_EQ(school->_childAmount, 2);
}

TEST_F(SchoolTest, DestroyingAMemberLowersTheTargetSoTheBalanceStepAddsNothing) {
    build();
    for (int i = 0; i < 3; ++i) add("guppy");
    engine.Step(kDt);
    EXPECT_EQ(school->_activeChildren, 3);
    // Destroyed from outside, not through the school. If the target stayed at 3, the balance step
    // would soon add a replacement.
    Destroy(&school->_roamers[1]->gameObject());
    engine.Step(kDt);
    EXPECT_EQ(school->_childAmount, 2);
    EXPECT_EQ(school->_roamers.size(), 2u);
    EXPECT_EQ(school->_activeChildren, 2);
    // Ten more frames, enough for a wrong target to show, as balancing adds one member per frame.
    engine.Run(0.5f, kDt);
    EXPECT_EQ(school->_roamers.size(), 2u);
}

TEST_F(SchoolTest, BalanceStepClosesADifferenceOneMemberPerFrame) {
    build();
    add("guppy");
    engine.Step(kDt);
    // Only the target changes here; the list follows at one member per frame, from 1 to 2 to 3.
    school->_childAmount = 3;
    engine.Step(kDt);
    EXPECT_EQ(school->_roamers.size(), 2u);
    engine.Step(kDt);
    EXPECT_EQ(school->_roamers.size(), 3u);
    SchoolChild* last = school->_roamers.back().get();
    school->_childAmount = 2;
    engine.Step(kDt);
    EXPECT_EQ(school->_roamers.size(), 2u) << "the last member goes";
    EXPECT_EQ(school->_childAmount, 2) << "removing to balance keeps the target";
    // `last` may dangle by now, so it is compared as an address and not dereferenced.
    EXPECT_EQ(std::count_if(school->_roamers.begin(), school->_roamers.end(),
                            [&](auto& r) { return r.get() == last; }),
              0);
}

TEST_F(SchoolTest, RemovingByTitleTakesTheFirstMatchesAndLowersTheTarget) {
    build();
    for (auto t : {"gold", "guppy", "gold", "gold"}) add(t);
    // Of gold, guppy, gold, gold this takes the first and third, leaving guppy and the last gold,
    // and the target falls from 4 to 2.
    school->RemoveFish("gold", 2);
    engine.Step(kDt);
    ASSERT_EQ(school->_roamers.size(), 2u);
    EXPECT_EQ(school->_roamers[0]->title, "guppy");
    EXPECT_EQ(school->_roamers[1]->title, "gold");
    EXPECT_EQ(school->_childAmount, 2);
    school->RemoveFish("shark", 1);
    EXPECT_EQ(school->_childAmount, 2);
}

TEST_F(SchoolTest, MemberCloseToItsWaypointWandersAndMovesTheRoamingCentre) {
    build([](SchoolController& s) { s._childTriggerPos = true; });
    // 0.9 lies within the basic reach of 1, so the member counts as arrived on the next step.
    SchoolChild* m = stillMember({0.9f, 0, 0});
    // The -1 values lie below anything the checks accept, so passing them proves that new ones
    // were drawn. The counter starts above 0 to show that it is reset.
    m->_damping = -1.f;
    m->_targetSpeed = -1.f;
    m->_stuckCounter = 0.3f;
    Vector3 centre = school->_posBuffer, waypoint = m->_wayPoint;
    engine.Step(kDt);
    EXPECT_GE(m->_damping, 1.f) << "new damping at once";
    EXPECT_GE(m->_targetSpeed, 0.f);
    EXPECT_EQ(m->_stuckCounter, 0.f);
    EXPECT_NE(school->_posBuffer, centre);
    EXPECT_NE(m->_wayPoint, waypoint) << "the scheduled new waypoint came";
}

TEST_F(SchoolTest, StuckMemberWidensItsReachUntilItCountsAsArrived) {
    build();
    // The waypoint is 2 away and the reach starts at 1, so the counter has to grow by 1, which
    // takes 4 s at 0.25 per second.
    SchoolChild* m = stillMember({0, 0, 2});
    Vector3 waypoint = m->_wayPoint;
    engine.Run(1.f, kDt);
    EXPECT_NEAR(m->_stuckCounter, 0.25f, 1e-4f) << "0.25 x reach per second";
    engine.Run(2.9f, kDt); // reach is 1 + 0.975 < 2
    EXPECT_EQ(m->_wayPoint, waypoint);
    // Now at 4.1 s in total. The counter is cleared on arrival, at about 4 s, and has had time to
    // regain only a few hundredths.
    engine.Run(0.2f, kDt); // passes 2: arrived
    EXPECT_NE(m->_wayPoint, waypoint);
    EXPECT_LT(m->_stuckCounter, 0.1f);
}

TEST_F(SchoolTest, AvoidanceSteersOnlyWhenSwitchedOn) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "avoidance on" : "avoidance off");
        Engine* e = &engine;
        (void)e;
        build([&](SchoolController& s) { s._avoidance = on; });
        SchoolChild* m = add("guppy");
        engine.Step(kDt);
        Transform& t = m->transform();
        // Faces the member along +z, straight at the wall placed 0.3 ahead.
        t.setRotation(identityRotation());
        SceneObject* wall = SceneObject::Create("wall");
        wall->transform().localPosition = t.position() + Vector3(0, 0, 0.3f);
        wall->AddComponent<BoxCollider>()->size = {5, 5, 0.1f};
        // No step runs between placing the wall and casting the rays, so the physics side has to
        // be told of the new position here.
        Physics::SyncTransforms();
        float speed = m->_speed;
        EXPECT_EQ(m->Avoidance(), on);
        if (on) {
            EXPECT_LT(m->_speed, speed) << "the front ray brakes";
        }
        // Both rounds share one engine. The wall, the members and the school are destroyed, and a
        // step is run, so that nothing from the first round reaches the second.
        Destroy(wall);
        for (auto& r : school->_roamers) Destroy(&r->gameObject());
        Destroy(&school->gameObject());
        engine.Step(kDt);
    }
}

TEST_F(SchoolTest, PitchNeverExceedsFiftyDegrees) {
    for (float dy : {100.f, -100.f}) {
        build([](SchoolController& s) { s._avoidance = true; });
        SchoolChild* m = add("guppy");
        engine.Step(kDt);
        float worst = 0.f;
        for (int i = 0; i < 200; ++i) {
            // Moved along with the member every step, so it is never reached. The direction is
            // almost vertical, about 0.36 sideways to 100 up or down, far steeper than the limit.
            m->SetWaypoint(m->transform().position() + Vector3(0.3f, dy, 0.2f));
            engine.Step(kDt);
            worst = std::max(worst, std::fabs(pitch(m->transform())));
        }
        EXPECT_LE(worst, 50.f + 1e-3f) << dy;
        // Guards the check above, which a member that stayed level would also pass.
        EXPECT_GT(worst, 49.f) << "it does try to climb or dive";
        Destroy(&school->gameObject());
        Destroy(&m->gameObject());
        engine.Step(kDt);
    }
}

TEST_F(SchoolTest, MemberWithoutSchoolDisablesItselfWithTheLogLine) {
    build();
    // A school exists in this engine, but the member is not added through it and so has no
    // spawner. It is expected to switch itself off, not to join that school.
    SceneObject* lone = SceneObject::Create("lone");
    auto* c = lone->AddComponent<SchoolChild>();
    engine.Step(kDt);
    EXPECT_FALSE(c->enabled());
    EXPECT_TRUE(
        Log::Contains("lone found no school to swim in: lone (SchoolChild) disabled... Standalone fish not "
                      "supported, please use the SchoolController"));
}

TEST_F(SchoolTest, UpdateDivisorStepsMembersEveryOtherFrameWithTwiceTheTime) {
    build([](SchoolController& s) { s._updateDivisor = 2; });
    SchoolChild* m = add("guppy");
    engine.Step(kDt);
    EXPECT_EQ(m->_updateSeed, 1);
    std::vector<bool> moved;
    for (int i = 0; i < 4; ++i) {
        Vector3 p = m->transform().position();
        engine.Step(kDt);
        moved.push_back(p != m->transform().position());
    }
    // Two moves in four frames. Each uses 2 x 0.05 = 0.1 s, which makes up for the skipped frame.
    EXPECT_EQ(std::count(moved.begin(), moved.end(), true), 2);
    EXPECT_NE(moved[0], moved[1]) << "turns alternate";
    EXPECT_EQ(moved[0], moved[2]);
    EXPECT_FLOAT_EQ(school->_newDelta, 2 * kDt);
}

TEST_F(SchoolTest, MembersJoinTheGroupObjectOrTheSchool) {
    build([](SchoolController& s) { s._groupChildToNewTransform = true; });
    SchoolChild* m = add("guppy");
    ASSERT_TRUE(school->_groupTransform);
    EXPECT_EQ(school->_groupTransform->gameObject().name, "School Fish Container");
    EXPECT_EQ(m->transform().parent(), school->_groupTransform.get());
    // Both flags are now on, which tests their precedence. The change applies to the next member
    // added.
    school->_groupChildToSchool = true;
    EXPECT_EQ(add("guppy")->transform().parent(), &school->transform()) << "the school's own object wins";
}

TEST_F(SchoolTest, BubblesScaleWithSpeedWithinLimits) {
    build();
    SceneObject* o = SceneObject::Create("bubbles");
    auto* ps = o->AddComponent<ParticleSystem>();
    auto* b = o->AddComponent<SchoolBubbles>();
    engine.Step(kDt);
    struct Case {
        float amount;
        long emitted;
    } cases[] = {{3.f, 0}, {10.f, 2}, {100.f, 5}};
    // The emitted count is cumulative, so each case compares before and after. Going from 10 to
    // 100 raises the bubbles just from 2 to 5, which shows the upper limit, and 3 is too little
    // for one.
    for (auto c : cases) {
        long before = ps->emittedCount();
        b->EmitBubbles({1, 2, 3}, c.amount);
        EXPECT_EQ(ps->emittedCount() - before, c.emitted) << c.amount;
    }
    // Emitting moves the emitter's own object to the position passed in.
    EXPECT_EQ(o->transform().position(), Vector3(1, 2, 3));
}

} // namespace
