// Destroying many objects at once: what survives keeps its order everywhere the engine lists
// it, and what goes takes its calls, routines and colliders with it and nothing else.
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/routine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace aq;

namespace {

std::vector<std::string>* g_gone = nullptr;

// A ball that ticks: a repeating call and a routine, both counted.
class Ball : public Component {
    AQ_COMPONENT(Ball)
public:
    int calls = 0, resumes = 0;

protected:
    void Start() override {
        InvokeRepeating(
            "tick", [this] { ++calls; }, 0.f, 0.1f);
        StartCoroutine(spin());
    }
    Routine spin() {
        for (;;) {
            co_await NextFrame();
            ++resumes;
        }
    }
    void OnDestroy() override {
        if (g_gone) g_gone->push_back(name());
    }
};

struct TeardownTest : ::testing::Test {
    Engine engine;
    std::vector<std::string> gone;
    TeardownTest() { g_gone = &gone; }
    ~TeardownTest() override { g_gone = nullptr; }

    // Every ball sits at the same place: a ray down onto it meets them all at one distance.
    Ball* ball(const std::string& name, Transform* parent = nullptr) {
        SceneObject* o = SceneObject::Create(name, parent);
        if (!parent) o->transform().localPosition = {0.f, 0.f, 0.f};
        o->AddComponent<SphereCollider>()->radius = 1.f;
        return o->AddComponent<Ball>();
    }
    static std::vector<std::string> names(const std::vector<Ball*>& balls) {
        std::vector<std::string> out;
        for (Ball* b : balls) out.push_back(b->name());
        return out;
    }
    std::string hitName() {
        RaycastHit hit;
        if (!Physics::Raycast({0.f, 10.f, 0.f}, {0.f, -1.f, 0.f}, hit)) return "";
        return hit.collider->gameObject().name;
    }
};

TEST_F(TeardownTest, SurvivorsKeepCreationOrderInLookupsCollidersAndEqualHits) {
    engine.CreateScene("s");
    std::vector<Ball*> balls;
    for (int i = 0; i < 8; ++i) balls.push_back(ball("b" + std::to_string(i)));
    Ball* child = ball("child", &balls[5]->transform());
    engine.Step(0.1f);
    ASSERT_EQ(hitName(), "b0");

    // The child queued after its parent (twice): it goes with the parent, once.
    for (int i : {0, 2, 5}) Destroy(&balls[static_cast<size_t>(i)]->gameObject());
    Destroy(&child->gameObject());
    Destroy(&balls[6]->gameObject());
    Destroy(&child->gameObject());
    engine.Step(0.1f);

    EXPECT_EQ(gone, (std::vector<std::string>{"b0", "b2", "b5", "child", "b6"}));
    const std::vector<std::string> left{"b1", "b3", "b4", "b7"};
    EXPECT_EQ(names(engine.FindObjectsOfType<Ball>()), left);
    std::vector<std::string> colliders, objects;
    for (Collider* c : engine.physics().colliders()) colliders.push_back(c->gameObject().name);
    for (SceneObject* o : engine.activeScene()->objects()) objects.push_back(o->name);
    EXPECT_EQ(colliders, left);
    EXPECT_EQ(objects, left);
    EXPECT_EQ(hitName(), "b1") << "an equally near hit goes to the collider enabled first";

    // New objects come after the survivors, and a collider disabled and enabled again goes last.
    ball("b8");
    balls[1]->GetComponent<SphereCollider>()->setEnabled(false);
    balls[1]->GetComponent<SphereCollider>()->setEnabled(true);
    engine.Step(0.1f);
    EXPECT_EQ(names(engine.FindObjectsOfType<Ball>()),
              (std::vector<std::string>{"b1", "b3", "b4", "b7", "b8"}));
    EXPECT_EQ(hitName(), "b3");
}

TEST_F(TeardownTest, DestroyedComponentsTakeOnlyTheirOwnCallsAndRoutines) {
    engine.CreateScene("s");
    Ball* keep = ball("keep");
    Ball* drop = ball("drop");
    Ball* other = ball("other");
    engine.Step(0.1f);
    engine.Step(0.1f);
    const int keepCalls = keep->calls, keepResumes = keep->resumes;
    ASSERT_GT(keepCalls, 0);
    ASSERT_GT(keepResumes, 0);

    Destroy(drop);
    Destroy(&other->gameObject());
    engine.Step(0.1f);
    EXPECT_EQ(gone, (std::vector<std::string>{"drop", "other"}));
    EXPECT_EQ(keep->GetComponent<Ball>(), keep);
    EXPECT_TRUE(keep->IsInvoking("tick"));
    engine.Step(0.1f);
    EXPECT_EQ(keep->calls, keepCalls + 2);
    EXPECT_EQ(keep->resumes, keepResumes + 2);

    // A component made now may reuse a destroyed one's memory: it inherits none of its calls.
    Ball* fresh = SceneObject::Create("fresh")->AddComponent<Ball>();
    EXPECT_FALSE(fresh->IsInvoking("tick"));
    keep->CancelInvoke("tick");
    EXPECT_FALSE(keep->IsInvoking("tick"));
    engine.Step(0.1f);
    EXPECT_EQ(keep->calls, keepCalls + 2);
    EXPECT_TRUE(fresh->IsInvoking("tick"));
}

TEST_F(TeardownTest, CopyOfALiveColliderIsAColliderOfItsOwn) {
    engine.CreateScene("s");
    Ball* original = ball("original");
    engine.Step(0.1f);
    SceneObject* copy = Instantiate(original->gameObject());
    copy->name = "copy";
    engine.Step(0.1f);
    EXPECT_EQ(engine.physics().colliders().size(), 2u);
    DestroyImmediate(&original->gameObject());
    EXPECT_EQ(hitName(), "copy");
    EXPECT_EQ(engine.physics().colliders().size(), 1u);
}

} // namespace
