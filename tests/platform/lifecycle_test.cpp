/*
 * Drives the engine frame by frame and checks what it did. A fixture owns an Engine and a list of
 * strings; Recorder components push "tag:event" lines into that list through a global pointer, so
 * a test can compare the exact order of hooks, routines and scheduled calls. Game time moves only
 * when a test calls Step or Run, which ties each check to a known frame. Further tests cover
 * settings, rotation math against double-precision references, ray casts, the log and seeded
 * random numbers.
 */
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/storage.h"
#include "platform/time.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace aq;

namespace {

// Points at the running fixture's record; while it is null, hooks are dropped instead of logged.
std::vector<std::string>* g_record = nullptr;

// Logs every hook it receives, and every run of its routines and scheduled calls, to prove
// the frame order.
class Recorder : public Component {
    AQ_COMPONENT(Recorder)
public:
    std::string tag;
    Ref<SceneObject> other; // remapped by Instantiate when it points inside the copy
    Ref<Recorder> sibling;
    std::function<void(Recorder&)> onUpdate;

    // Waits before it logs, so starting it records nothing. The loop has no exit: the routine
    // lasts until its component goes.
    Routine EveryFrame(std::string what) {
        for (;;) {
            co_await NextFrame();
            rec(what);
        }
    }
    Routine EveryEndOfFrame(std::string what) {
        for (;;) {
            co_await EndOfFrame();
            rec(what);
        }
    }
    // Logs once when started, once when resumed.
    Routine StartedThenResumed(std::string what) {
        rec(what + " started");
        co_await NextFrame();
        rec(what + " resumed");
    }
    // Invoke when `rate` is negative, InvokeRepeating otherwise.
    void Schedule(const std::string& name, float delay, float rate = -1.f) {
        // The name is captured by value because the call runs after Schedule has returned, when
        // the caller's string may be gone.
        auto call = [this, name] { rec(name); };
        if (rate < 0.f)
            Invoke(name, call, delay);
        else
            InvokeRepeating(name, call, delay, rate);
    }

protected:
    void rec(const std::string& h) {
        // The tag is read when the event happens. make() sets it after AddComponent, so hooks that
        // run inside AddComponent are logged without it, and tests clear the record before they
        // compare.
        if (g_record) g_record->push_back(tag + ":" + h);
    }
    void Awake() override { rec("Awake"); }
    void OnEnable() override { rec("OnEnable"); }
    void OnDisable() override { rec("OnDisable"); }
    void Start() override { rec("Start"); }
    void Update() override {
        // Logged before the callback, so that whatever the callback triggers appears after this
        // component's own Update line.
        rec("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { rec("LateUpdate"); }
    void OnDestroy() override { rec("OnDestroy"); }
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() { g_record = &record; }
    // This body runs before the members are destroyed, so a hook fired while the engine shuts down
    // finds a null pointer and leaves the record alone.
    ~EngineTest() override { g_record = nullptr; }
    std::vector<std::string> record;
    Engine engine;
    Recorder* make(const std::string& tag, bool active = true) {
        SceneObject* o = SceneObject::Create(tag);
        // Activity is set before the component is added; on an inactive object Awake then waits,
        // and the tag is in place by the time it runs.
        o->SetActive(active);
        auto* r = o->AddComponent<Recorder>();
        r->tag = tag;
        return r;
    }
};

TEST_F(EngineTest, HooksRunInFrameOrderAndDestructionIsDeferred) {
    Recorder* a = make("a");
    record.clear();
    engine.Step(0.1f);
    EXPECT_EQ(record, (std::vector<std::string>{"a:Start", "a:Update", "a:LateUpdate"}));

    // Taken while the object is alive, so that the checks at the end show the reference turning
    // null once the object is gone.
    Ref<Recorder> ref(a);
    record.clear();
    a->onUpdate = [](Recorder& r) { Destroy(&r.gameObject()); };
    engine.Step(0.1f);
    // The object lives through the frame; the destroyed hook comes last.
    EXPECT_EQ(record, (std::vector<std::string>{"a:Update", "a:LateUpdate", "a:OnDisable", "a:OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.get(), nullptr);
}

// One frame's whole sequence, and the next: a component created between frames starts first;
// a routine started in an update runs to its first wait at once and resumes only in the next
// frame; scheduled calls come before the frame's routines, the late hooks after them, then
// the end-of-frame routines, and a component destroyed during the frame lives through it and
// gets its destroyed hook last.
TEST_F(EngineTest, OneFrameRunsEveryPhaseInOrder) {
    Recorder* a = make("a");
    Recorder* b = make("b");
    // Uses up the first frame, and with it the Start hooks of a and b, so that c is the only one
    // left to start in the frame under test.
    engine.Step(0.1f);
    Recorder* c = make("c");
    a->StartCoroutine(a->EveryFrame("routine"));
    a->StartCoroutine(a->EveryEndOfFrame("end of frame"));
    a->Schedule("once", 0.f);
    // The repeat interval equals the step length, so this call fires once in each frame, while the
    // one above fires in the first of them only.
    a->Schedule("repeating", 0.f, 0.1f);
    b->onUpdate = [&](Recorder& r) {
        // The step above was frame 1, so the body runs in frame 2 alone. Without this guard the
        // next step would start a second routine and pass Destroy a component that is already
        // gone.
        if (engine.frameCount() != 2) return;
        r.StartCoroutine(r.StartedThenResumed("routine"));
        Destroy(c);
    };
    record.clear();
    engine.Step(0.1f);
    EXPECT_EQ(record,
              (std::vector<std::string>{"c:Start", "a:Update", "b:Update", "b:routine started", "c:Update",
                                        "a:once", "a:repeating", "a:routine", "a:LateUpdate", "b:LateUpdate",
                                        "c:LateUpdate", "a:end of frame", "c:OnDisable", "c:OnDestroy"}));
    record.clear();
    engine.Step(0.1f);
    // Neither c nor "once" appears any more, and the routine b started in the previous frame
    // resumes after a's, which was started earlier.
    EXPECT_EQ(record, (std::vector<std::string>{"a:Update", "b:Update", "a:repeating", "a:routine",
                                                "b:routine resumed", "a:LateUpdate", "b:LateUpdate",
                                                "a:end of frame"}));
}

// Has Recorder's hooks without declaring any itself.
class InheritingRecorder : public Recorder {
    AQ_COMPONENT(InheritingRecorder)
};

// Declares the late hook only.
class LateOnly : public Component {
    AQ_COMPONENT(LateOnly)
public:
    std::string tag;

protected:
    void LateUpdate() override {
        // Writes to the record directly, since this class does not derive from Recorder and has no
        // rec().
        if (g_record) g_record->push_back(tag + ":LateUpdate");
    }
};

TEST_F(EngineTest, PerFrameHooksReachEveryClassThatHasThemAndSeeActivationChangesAtOnce) {
    Recorder* a = make("a");
    SceneObject::Create("b")->AddComponent<InheritingRecorder>()->tag = "b";
    SceneObject* group = SceneObject::Create("group");
    SceneObject::Create("c", &group->transform())->AddComponent<LateOnly>()->tag = "c";
    SceneObject::Create("plain")->AddComponent<ParticleSystem>(); // no per-frame hooks
    auto* d = SceneObject::Create("d", &group->transform())->AddComponent<Recorder>();
    d->tag = "d";
    // Lets the Start hooks pass, so that the next frame holds per-frame hooks only.
    engine.Step(0.1f);
    record.clear();
    engine.Step(0.1f);
    EXPECT_EQ(record, (std::vector<std::string>{"a:Update", "b:Update", "d:Update", "a:LateUpdate",
                                                "b:LateUpdate", "c:LateUpdate", "d:LateUpdate"}));

    // Deactivating a parent during the pass takes its children out of the same pass.
    a->onUpdate = [group](Recorder&) { group->SetActive(false); };
    record.clear();
    engine.Step(0.1f);
    // Switching the group off logs d's OnDisable in the middle of a's Update. After that d gets no
    // Update, and neither c nor d a LateUpdate, while b, outside the group, carries on. LateOnly
    // logs no OnDisable, so c leaves no line of its own.
    EXPECT_EQ(record, (std::vector<std::string>{"a:Update", "d:OnDisable", "b:Update", "a:LateUpdate",
                                                "b:LateUpdate"}));
}

TEST_F(EngineTest, AwakeWaitsForFirstActivationSoFieldsCanBeSetFirst) {
    SceneObject* o = SceneObject::Create("late");
    o->SetActive(false);
    auto* r = o->AddComponent<Recorder>();
    r->tag = "late";
    // Had Awake run inside AddComponent, it would have left a line here.
    EXPECT_TRUE(record.empty());
    o->SetActive(true);
    EXPECT_EQ(record, (std::vector<std::string>{"late:Awake", "late:OnEnable"}));
    record.clear();
    o->SetActive(false);
    EXPECT_EQ(record, (std::vector<std::string>{"late:OnDisable"}));
    engine.Step(0.1f);
    // The one line is the OnDisable from before the step.
    EXPECT_EQ(record.size(), 1u); // nothing runs while inactive
}

TEST_F(EngineTest, InstantiateDeepCopiesAndRemapsInnerReferences) {
    SceneObject* outside = SceneObject::Create("outside");
    SceneObject* tmpl = CreateTemplate("T");
    SceneObject* child = SceneObject::Create("Child", &tmpl->transform());
    child->transform().localPosition = {0, 1, 0};
    auto* rootRec = tmpl->AddComponent<Recorder>();
    auto* childRec = child->AddComponent<Recorder>();
    rootRec->tag = "root";
    childRec->tag = "child";
    // Two references point inside the template, one to an object and one to a component, and must
    // move to the copy. The third, from the child, points outside and must stay as it is.
    rootRec->other = child;
    rootRec->sibling = childRec;
    childRec->other = outside;
    EXPECT_TRUE(record.empty()) << "templates are inert";

    // Instantiate is given a component and returns that component's counterpart in the new copy,
    // not the copied object.
    auto* copy = Instantiate(*rootRec, Vector3(5, 0, 0), identityRotation());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, rootRec);
    SceneObject* copyChild = &copy->transform().Find("Child")->gameObject();
    EXPECT_EQ(copy->other.get(), copyChild);
    EXPECT_EQ(copy->sibling.get(), copyChild->GetComponent<Recorder>());
    EXPECT_EQ(copyChild->GetComponent<Recorder>()->other.get(), outside) << "outside references stay";
    EXPECT_EQ(rootRec->other.get(), child) << "the template is untouched";
    // World position is the copy's place plus the child's local offset: (5, 0, 0) + (0, 1, 0) =
    // (5, 1, 0).
    EXPECT_FLOAT_EQ(copyChild->transform().position().y, 1.f);
    EXPECT_FLOAT_EQ(copyChild->transform().position().x, 5.f);
    // The tags are already in the lines, so the fields were copied before Awake ran; the parent
    // wakes and is enabled before its child.
    EXPECT_EQ(record,
              (std::vector<std::string>{"root:Awake", "root:OnEnable", "child:Awake", "child:OnEnable"}));
}

// Routines in game time.
class Waiter : public Component {
    AQ_COMPONENT(Waiter)
public:
    std::vector<double> marks;
    Routine Tick(float s) {
        for (;;) {
            co_await WaitForSeconds(s);
            marks.push_back(Time::timeAsDouble());
        }
    }
    // The routine keeps a reference to the caller's variable across its waits, so that variable
    // must outlive the routine. Started before the first step, it resumes in frames 1 and 2 and
    // stores 2.
    Routine Child(int& done) {
        co_await NextFrame();
        co_await NextFrame();
        done = static_cast<int>(Time::frameCount());
    }
    Routine Parent(int& childDone, int& parentDone) {
        co_await WaitFor(StartCoroutine(Child(childDone)));
        parentDone = static_cast<int>(Time::frameCount());
    }
};

TEST_F(EngineTest, RoutinesWaitOnGameTimeAndStopWithTheirComponent) {
    auto* w = SceneObject::Create("w")->AddComponent<Waiter>();
    // At half speed 18 steps of 0.1 s give 18 * 0.05 = 0.9 s of game time, just short of the first
    // mark.
    engine.timeScale = 0.5f;
    RoutineHandle tick = w->StartCoroutine(w->Tick(1.f));
    for (int i = 0; i < 18; ++i) engine.Step(0.1f); // 0.9 s of game time
    EXPECT_TRUE(w->marks.empty());
    engine.timeScale = 1.f;
    // At full speed one more step reaches 1.0 and ten after that reach 2.0. The run stops well
    // before 3.0, so there are exactly two marks.
    engine.Run(1.15f, 0.1f);
    ASSERT_EQ(w->marks.size(), 2u);
    EXPECT_NEAR(w->marks[0], 1.0, 1e-6);
    EXPECT_NEAR(w->marks[1], 2.0, 1e-6);
    Destroy(&w->gameObject());
    // Destruction waits for the end of a frame, so the routine is still alive until the next step.
    EXPECT_FALSE(tick->done());
    engine.Step(0.1f);
    EXPECT_TRUE(tick->done()) << "the routine goes with its component";
    // Runs past several more due times: a routine still scheduled would now write to the marks of
    // a destroyed component.
    engine.Run(3.f, 0.1f);
}

TEST_F(EngineTest, ARoutineCanWaitForAnother) {
    auto* w = SceneObject::Create("w")->AddComponent<Waiter>();
    int childDone = 0, parentDone = 0;
    w->StartCoroutine(w->Parent(childDone, parentDone));
    // Two steps would be enough. The extra ones make a late finish show up as a 3 or 4 instead of
    // an unset 0.
    for (int i = 0; i < 4; ++i) engine.Step(0.1f);
    EXPECT_EQ(childDone, 2);
    EXPECT_EQ(parentDone, 2) << "the waiting routine goes on in the frame the other one ends";
}

TEST_F(EngineTest, ScheduledCallsFireRepeatAndCancel) {
    auto* w = SceneObject::Create("w")->AddComponent<Waiter>();
    // The scheduled calls hold references to these locals, which end before the fixture's engine
    // does, so no call may fire after the test body.
    int once = 0, rep = 0;
    w->Invoke(
        "once", [&] { ++once; }, 0.25f);
    w->InvokeRepeating(
        "rep", [&] { ++rep; }, 0.f, 0.5f);
    engine.Run(1.0f, 0.1f);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(rep, 3); // due at 0, 0.5 and 1.0
    w->CancelInvoke("rep");
    EXPECT_FALSE(w->IsInvoking("rep"));
    // Left running, the repeat would have come due at 1.5, 2.0, 2.5 and 3.0 as well.
    engine.Run(2.0f, 0.1f);
    EXPECT_EQ(rep, 3);
}

TEST_F(EngineTest, ScenesLoadSynchronouslyNextFrameAndAsynchronouslyOverFrames) {
    engine.RegisterScene(0, "Menu", [](Scene&) { SceneObject::Create("MenuRoot"); });
    engine.RegisterScene(
        1, "Game", [](Scene&) { SceneObject::Create("GameRoot")->AddComponent<Recorder>()->tag = "g"; });
    // This only requests the load; the scene's build function runs within the next step, so its
    // root cannot be found yet.
    engine.LoadScene(0);
    EXPECT_EQ(SceneObject::Find("MenuRoot"), nullptr);
    engine.Step(0.1f);
    EXPECT_NE(SceneObject::Find("MenuRoot"), nullptr);
    SceneObject* keep = SceneObject::Create("Keep");
    engine.DontDestroyOnLoad(keep);

    // Additive loading leaves the menu scene in place, which is why two scenes are counted
    // afterwards.
    auto op = engine.LoadSceneAsync(1, LoadSceneMode::Additive);
    engine.Step(0.1f);
    EXPECT_FALSE(op->isDone());
    EXPECT_GT(op->progress(), 0.f);
    while (!op->isDone()) engine.Step(0.1f);
    EXPECT_NE(SceneObject::Find("GameRoot"), nullptr);
    EXPECT_EQ(engine.sceneCount(), 2);

    // Single replaces both loaded scenes with a fresh one. The kept object survives, but does not
    // add to the scene count.
    engine.LoadScene(1, LoadSceneMode::Single);
    engine.Step(0.1f);
    EXPECT_EQ(SceneObject::Find("MenuRoot"), nullptr);
    EXPECT_NE(SceneObject::Find("Keep"), nullptr) << "kept across scene changes";
    EXPECT_EQ(engine.sceneCount(), 1);
}

TEST(Storage, SettingsPersistAcrossEnginesInTheDataFolder) {
    // The process id keeps test runs going on at the same time out of each other's folder, and the
    // removal clears what an earlier run with the same id left behind.
    auto dir = std::filesystem::temp_directory_path() / ("aq-settings-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        // The inner scope destroys this engine before the second one is built, so the second can
        // learn the values only from the folder.
        Engine e({.dataDir = dir});
        Settings::SetInt("FOneBuy12", 1);
        Settings::SetFloat("Audio Vol", 0.25f);
    }
    {
        Engine e({.dataDir = dir});
        EXPECT_EQ(Settings::GetInt("FOneBuy12"), 1);
        EXPECT_FLOAT_EQ(Settings::GetFloat("Audio Vol"), 0.25f);
        // A key that was never set reads as zero.
        EXPECT_EQ(Settings::GetInt("Tutorial"), 0);
        EXPECT_TRUE(Files::WriteAllText(dir.string() + "/f", "abc"));
        EXPECT_EQ(*Files::ReadAllText(dir.string() + "/f"), "abc");
    }
    std::filesystem::remove_all(dir);
}

TEST(Math, EulerAnglesApplyZThenXThenY) {
    // Yaw 90 turns forward to the right; pitch 90 turns forward down.
    Vector3 f = Euler(0, 90, 0) * vec3::forward;
    EXPECT_NEAR(f.x, 1.f, 1e-5f);
    Vector3 d = Euler(90, 0, 0) * vec3::forward;
    EXPECT_NEAR(d.y, -1.f, 1e-5f);
    // Each pitch stays clear of straight up and down, where yaw and roll can no longer be told
    // apart, and the angles are written from 0 to 360: 350 must come back as 350, not as -10.
    for (Vector3 e : {Vector3(10, 20, 30), Vector3(350, 100, 5), Vector3(45, 270, 300)}) {
        Vector3 back = EulerAngles(Euler(e));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], e[i], 1e-3f) << e.x << "," << e.y << "," << e.z;
    }
    Quaternion l = LookRotation(Vector3(1, 0, 1));
    EXPECT_NEAR(EulerAngles(l).y, 45.f, 1e-3f);
}

// LookRotation with the world up against the rotation built from its basis in double
// precision: headings all round (behind included), steep pitches, near vertical, and a
// tilted up, which takes the general path.
TEST(Math, LookRotationTurnsForwardOntoTheDirection) {
    // Right is up x forward and the true up is forward x right; as matrix columns they are where
    // the x, y and z axes end up. It cannot serve a direction parallel to up, whose cross product
    // is zero, so those are checked separately below.
    auto reference = [](Vector3 d, Vector3 up) {
        glm::dvec3 f = glm::normalize(glm::dvec3(d)), r = glm::normalize(glm::cross(glm::dvec3(up), f));
        glm::dvec3 u = glm::cross(f, r);
        return glm::quat(glm::quat_cast(glm::dmat3(r, u, f)));
    };
    // The entries around (0, 0, -1) approach a half turn from both sides, and one has a negative
    // zero, where a sign mistake would flip the result.
    std::vector<Vector3> dirs = {{0, 0, 1},  {0, 0, -1},       {1, 0, 0},       {-1, 0, 0},
                                 {1, 0, 1},  {-0.001f, 0, -1}, {0.001f, 0, -1}, {-0.f, 0, -1},
                                 {3, -4, 5}, {0.01f, 1, 0},    {0, -1, 0.002f}, {-2, 7, -0.3f}};
    RandomSource rnd(3);
    for (int i = 0; i < 200; ++i)
        dirs.push_back(Vector3(rnd.Range(-1.f, 1.f), rnd.Range(-1.f, 1.f), rnd.Range(-1.f, 1.f)) * 10.f);
    for (Vector3 up : {vec3::up, Vector3(0.1f, 1.f, 0.f)})
        for (Vector3 d : dirs) {
            Quaternion got = LookRotation(d, up), want = reference(d, up);
            // q and -q are the same rotation, so the reference is brought to the same sign before
            // the components are compared.
            if (glm::dot(got, want) < 0.f) want = -want;
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(got[k], want[k], 2e-6f) << d.x << "," << d.y << "," << d.z;
        }
    // Straight up or down, and nothing at all: a rotation still comes back.
    EXPECT_NEAR(glm::length(LookRotation(vec3::up)), 1.f, 1e-6f);
    EXPECT_NEAR((LookRotation(vec3::down) * vec3::forward).y, -1.f, 1e-6f);
    EXPECT_EQ(LookRotation(vec3::zero), identityRotation());
}

// Slerp against the textbook formula in double precision: the shorter arc, the nearly
// parallel case, t clamped, and rotations far apart.
TEST(Math, SlerpFollowsTheShorterArc) {
    auto reference = [](Quaternion a, Quaternion b, double t) {
        t = std::clamp(t, 0.0, 1.0);
        double c = double(a.w) * b.w + double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
        // A negative dot product means b lies on the longer arc; negating it gives the same
        // rotation by the shorter way.
        double sign = c < 0 ? -1.0 : 1.0;
        c *= sign;
        double wa = 1.0 - t, wb = t;
        // Near c = 1 the sine of the angle goes to zero and the division breaks down, so the plain
        // linear weights stay. For yaw 0 and 90 at t = 0.5, c is 0.7071, th is 45 degrees and both
        // weights are sin(22.5) / sin(45) = 0.5412, which gives yaw 45.
        if (c < 1.0 - 1e-12) {
            double th = std::acos(std::min(c, 1.0));
            wa = std::sin((1.0 - t) * th) / std::sin(th);
            wb = std::sin(t * th) / std::sin(th);
        }
        double q[4] = {wa * a.w + sign * wb * b.w, wa * a.x + sign * wb * b.x, wa * a.y + sign * wb * b.y,
                       wa * a.z + sign * wb * b.z};
        double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        return Quaternion(float(q[0] / n), float(q[1] / n), float(q[2] / n), float(q[3] / n));
    };
    const Quaternion cases[][2] = {
        {Euler(0, 0, 0), Euler(0, 90, 0)},
        {Euler(10, 20, 30), Euler(-40, 200, 5)},
        {Euler(0, 0, 0), Euler(0, 179, 0)},              // nearly opposite headings
        {Euler(5, 5, 5), Euler(5.5f, 5.2f, 5)},          // close: the linear branch
        {Euler(0, 10, 0), Quaternion(-Euler(0, 80, 0))}, // the same rotation with the other sign
        {Euler(80, 0, 0), Euler(-80, 180, 0)},
    };
    for (const auto& c : cases)
        for (float t : {-0.5f, 0.f, 0.01f, 0.25f, 0.5f, 0.9f, 1.f, 2.f}) {
            Quaternion got = Slerp(c[0], c[1], t), want = reference(c[0], c[1], t);
            if (glm::dot(got, want) < 0.f) want = -want;
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << t;
        }
    // The ends are the ends (up to the sign of the shorter arc).
    Quaternion a = Euler(10, 20, 30), b = Euler(-40, 200, 5);
    // The absolute value accepts either sign of the quaternion, since both stand for the same
    // rotation.
    EXPECT_NEAR(std::fabs(glm::dot(Slerp(a, b, 0.f), a)), 1.f, 1e-6f);
    EXPECT_NEAR(std::fabs(glm::dot(Slerp(a, b, 1.f), b)), 1.f, 1e-6f);
}

TEST_F(EngineTest, RaysHitNearestAndAllWithinLayersAndLength) {
    LayerMask::SetLayerName(8, "Ground");
    SceneObject* g = SceneObject::Create("ground");
    g->layer = 8;
    g->AddComponent<GroundCollider>();
    SceneObject* box = SceneObject::Create("box");
    box->transform().localPosition = {0, 2, 0};
    box->AddComponent<BoxCollider>();
    SceneObject* ball = SceneObject::Create("ball");
    ball->transform().localPosition = {0, 5, 0};
    ball->AddComponent<SphereCollider>();

    RaycastHit hit;
    // The ball's top is at 5 + 0.5, which is 4.5 below the ray's start and nearer than the box and
    // the ground.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, vec3::down, hit));
    EXPECT_EQ(&hit.collider->gameObject(), ball);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    // The mask lets only layer 8 through, so the ray passes the ball and the box and reaches the
    // ground.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, vec3::down, hit, kInfinity, LayerMask::GetMask({"Ground"})));
    EXPECT_EQ(&hit.collider->gameObject(), g);
    EXPECT_NEAR(hit.point.y, 0.f, 1e-5f);
    EXPECT_EQ(Physics::RaycastAll({0, 10, 0}, vec3::down).size(), 3u);
    EXPECT_EQ(Physics::RaycastAll({0, 10, 0}, vec3::down, 7.f).size(), 1u) << "the box top is 7.5 away";
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, vec3::up, hit));
    Destroy(ball);
    // The ball is removed at the end of this frame; until then it would still be counted.
    engine.Step(0.1f);
    EXPECT_EQ(Physics::RaycastAll({0, 10, 0}, vec3::down).size(), 2u);
}

} // namespace

TEST(LogTest, KeepsOnlyTheNewestLinesInALongRun) {
    // The log is shared by the whole process, so lines from other tests are cleared first, and
    // this test's own are cleared at the end.
    Log::Clear();
    for (int i = 0; i < 50000; ++i) Log::Info("line " + std::to_string(i));
    // An upper bound, not an exact size, so the log is free to drop old lines in batches.
    EXPECT_LE(Log::lines().size(), 20000u);
    EXPECT_EQ(Log::lines().back().text, "line 49999");
    EXPECT_NE(Log::lines().front().text, "line 0") << "the oldest lines went first";
    Log::Clear();
}

namespace {
// A seeded run must draw the same numbers under every compiler, so no draw may depend on the
// order in which a call's arguments are evaluated.
TEST(RandomTest, ASeededPointInTheUnitSphereIsTheSameUnderEveryCompiler) {
    RandomSource rnd(5);
    const Vector3 p = rnd.InsideUnitSphere();
    // The expected point is about 0.80 from the centre, so it does lie inside the sphere.
    EXPECT_NEAR(p.x, 0.1779f, 1e-4f);
    EXPECT_NEAR(p.y, -0.5195f, 1e-4f);
    EXPECT_NEAR(p.z, 0.5751f, 1e-4f);
}
} // namespace
