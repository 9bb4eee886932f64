/*
 * Feeds simulated touches, keys and wheel motion into a small scene and checks selection,
 * dragging, zooming, camera switching, feeding and the orbit camera. The first fixture builds the
 * managers, cameras and ground, and its helpers turn world points into screen touches, so a touch
 * travels through the camera's ray to a collider. The second fixture holds a lone orbit camera on
 * its own engine, so its angles and distances can be compared with hand-computed values. Both rely
 * on a first frame to let components find their partners before a test acts.
 */
#include "../support/game_fixture.h"
#include "economy/fish_behaviour.h"
#include "economy/game_manager.h"
#include "interface/find_fish_butt.h"
#include "interface/input_manager.h"
#include "interface/interface_manager.h"
#include "interface/interface_scene.h"
#include "interface/smooth_camera_orbit.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace aq;

namespace {

// Zoom, easing and drift scale with frame time, so the expected values in these tests are computed
// from this step. Changing it changes how far each frame moves things.
constexpr float kDt = 0.02f;
// Layer numbers are bit positions: the masks in SetUp become 1 << 8 = 256 for taps and 1 << 9 =
// 512 for the ground. Keeping them apart stops a tap from hitting the ground and a drag from
// hitting the object being dragged.
constexpr int kAquaLayer = 8;
constexpr int kGroundLayer = 9;

// The game scene's managers on one object, a camera looking straight down at the ground from
// 10 units up, the general camera with its look-at target, the pair of look cameras and an
// orbit rig. The orbit sits on its own object here so that its easing does not move the rays.
struct InputTest : test::GameTest {
    InputTest() : GameTest(EngineConfig{}.seed, "game") {}

    // None of these pointers own anything: the objects belong to the scene, and SetUp fills the
    // pointers in before each test body.
    InputManager* input = nullptr;
    InterfaceManager* ui = nullptr;
    Camera* cam = nullptr;
    SmoothCameraOrbit* orbit = nullptr;
    VirtualCamera* general = nullptr;
    VirtualCamera* lookA = nullptr;
    VirtualCamera* lookB = nullptr;
    Transform* generalTarget = nullptr;
    SceneObject* ground = nullptr;

    void SetUp() override {
        engine.BuildInScene(*scene, [&] {
            SceneObject* c = SceneObject::Create("Main Camera");
            c->tag = "MainCamera";
            c->transform().localPosition = {0, 10, 0};
            // A pitch of 90 degrees points the camera straight down, so a move in x or z on the
            // ground is a plain move on the screen and an object's height hides nothing beside it.
            c->transform().localRotation = Euler(90, 0, 0);
            cam = c->AddComponent<Camera>();

            SceneObject* rig = SceneObject::Create("Orbit Rig");
            rig->transform().localPosition = {0, 5, -10};
            orbit = rig->AddComponent<SmoothCameraOrbit>();
            // Zero switches the idle drift off, so the angles change only when a test changes
            // them, however many frames it runs.
            orbit->autoRotate = 0.f;

            generalTarget = &SceneObject::Create("General Target")->transform();
            general = vcam("General Cam", {0, 30, -30});
            general->LookAt = generalTarget;
            lookA = vcam("Look Cam", {0, 0, 0});
            lookB = vcam("Look Cam 2", {0, 0, 0});
            // Both look cameras start switched off, as they are when the general camera has the
            // view.
            lookA->setEnabled(false);
            lookB->setEnabled(false);

            ground = SceneObject::Create("Ground");
            ground->layer = kGroundLayer;
            ground->AddComponent<GroundCollider>();

            const Managers m = AddManagers(*SceneObject::Create("Managers"));
            ui = m.im;
            input = m.in;
            input->observer = cam;
            input->ll.value = 1 << kAquaLayer;
            input->llGround.value = 1 << kGroundLayer;
            input->generalVcam = general;
            input->lookVcam = lookA;
            input->lookVcam2 = lookB;
            // The interface's widgets would take taps aimed at the scene; only their logic is
            // wanted here.
            BuildInterfaceWidgets(*ui)->GetComponent<Canvas>()->setEnabled(false);
        });
        // The input component looks up the orbit, the interface and the general target on its
        // first frame, so this step has to come after every reference above is set.
        engine.Step(kDt);
    }

    VirtualCamera* vcam(const std::string& name, Vector3 at) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().localPosition = at;
        return o->AddComponent<VirtualCamera>();
    }
    // Builds a tappable object: the collider catches the ray, and the component on the same object
    // is what gets selected. Pass FishBehaviour as the type to get a fish.
    template <class T = AquaObject>
    T* object(const std::string& name, Vector3 at, bool kinematic = false, bool notRot = true) {
        SceneObject* o = SceneObject::Create(name);
        // The object stays inactive until its layer, place and flags are set, so nothing that runs
        // on activation sees half-made settings.
        o->SetActive(false);
        o->layer = kAquaLayer;
        o->transform().localPosition = at;
        o->AddComponent<BoxCollider>();
        T* a = o->AddComponent<T>();
        a->isKinemtic = kinematic;
        a->notRot = notRot;
        o->SetActive(true);
        return a;
    }
    Vector2 screenOf(Vector3 world) const {
        Vector3 p = cam->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
    // Replaces the whole set of touches and runs one frame. The pointer follows the first finger
    // so that both describe the same place; with no touches it stays where it was.
    void frame(std::vector<Touch> touches) {
        engine.input().setTouches(touches);
        if (!touches.empty()) engine.input().setPointer(touches.front().position);
        engine.Step(kDt);
    }
    void touch(Vector2 at, TouchPhase phase, Vector2 delta = Vector2(0.f)) { frame({{0, at, delta, phase}}); }
    // Plays the complete gesture, so the finger is already lifted when this returns. Use touch()
    // instead to look at the state between press and release.
    void tap(Vector3 world) { TouchGestures::Play(engine, TouchGestures::Tap(screenOf(world)), kDt); }
};

// ---- touch properties ----------------------------------------------------------------------

TEST(TouchProperties, OnlyExactlyOneTouchCountsAndEachPhaseMapsToOneProperty) {
    Engine engine;
    struct Case {
        const char* what;
        std::vector<Touch> touches;
        bool down, on, hold;
        Vector2 moved;
    };
    // Movement is reported in units of 40 pixels: (80, -20) becomes (2, -0.5).
    const Vector2 d(80, -20);
    const std::vector<Case> cases = {
        {"no touch", {}, false, false, false, {0, 0}},
        {"began", {{0, {5, 5}, d, TouchPhase::Began}}, true, false, false, {2, -0.5f}},
        {"moved", {{0, {5, 5}, d, TouchPhase::Moved}}, false, false, true, {2, -0.5f}},
        {"stationary", {{0, {5, 5}, {0, 0}, TouchPhase::Stationary}}, false, false, true, {0, 0}},
        {"ended", {{0, {5, 5}, {0, 0}, TouchPhase::Ended}}, false, true, false, {0, 0}},
        {"cancelled", {{0, {5, 5}, {0, 0}, TouchPhase::Canceled}}, false, false, false, {0, 0}},
        {"two touches",
         {{0, {5, 5}, d, TouchPhase::Began}, {1, {9, 9}, d, TouchPhase::Ended}},
         false,
         false,
         false,
         {0, 0}},
    };
    // The properties read the current touches directly, so no frame is needed between cases. The
    // last case holds a began and an ended touch at once, yet reports neither, because a second
    // finger turns every property off.
    for (const Case& c : cases) {
        engine.input().setTouches(c.touches);
        EXPECT_EQ(InputManager::ClickDown(), c.down) << c.what;
        EXPECT_EQ(InputManager::ClickOn(), c.on) << c.what;
        EXPECT_EQ(InputManager::HoldOn(), c.hold) << c.what;
        EXPECT_EQ(InputManager::Moved(), c.moved) << c.what;
    }
}

// ---- first frame ---------------------------------------------------------------------------

TEST_F(InputTest, FirstFrameFindsItsPartnersAndRemembersTheGeneralTarget) {
    EXPECT_EQ(InputManager::_single.get(), input);
    EXPECT_EQ(input->cameraOrbit.get(), orbit);
    EXPECT_EQ(input->managerI.get(), ui);
    // The target is remembered because selecting an object clears the general camera's own
    // reference, and the return to that camera needs it back.
    EXPECT_EQ(input->camTarget.get(), generalTarget);
}

// ---- tap selection -------------------------------------------------------------------------

TEST_F(InputTest, TapSelectsAndClearsTheGeneralTargetWhileMisses) {
    AquaObject* rock = object("Rock", {-3, 0.5f, 0}, /*kinematic*/ true);
    AquaObject* plant = object("Plant", {3, 0.5f, 0});
    // Lies on the tap layer but has no aquarium component, so the ray hits it and the selection
    // still has to ignore it.
    SceneObject* bare = SceneObject::Create("Bare");
    bare->layer = kAquaLayer;
    bare->transform().localPosition = {0, 0.5f, 3};
    bare->AddComponent<BoxCollider>();

    tap({0, 0, -3});   // only the ground, which is not on the tap layers
    tap({0, 0.5f, 3}); // a collider without an aquarium object
    EXPECT_FALSE(input->selectNow);
    EXPECT_EQ(general->LookAt.get(), generalTarget) << "nothing was selected";

    // Selection happens when the finger lands, not when it lifts, which is why the checks come
    // before the release. The interface has to hold the same selection as the input.
    touch(screenOf({3, 0.5f, 0}), TouchPhase::Began);
    EXPECT_EQ(input->selectNow.get(), plant);
    EXPECT_EQ(ui->selectNow.get(), plant);
    EXPECT_TRUE(input->moveSelect) << "a tap on a movable object allows dragging";
    EXPECT_FALSE(general->LookAt);
    touch(screenOf({3, 0.5f, 0}), TouchPhase::Ended);
    EXPECT_FALSE(input->moveSelect) << "the release ends dragging";

    general->LookAt = generalTarget;
    touch(screenOf({-3, 0.5f, 0}), TouchPhase::Began);
    EXPECT_EQ(input->selectNow.get(), rock);
    EXPECT_FALSE(input->moveSelect) << "kinematic objects never drag";
    EXPECT_FALSE(general->LookAt);

    // The same object again: selected anew, so its target is cleared again.
    touch(screenOf({-3, 0.5f, 0}), TouchPhase::Ended);
    // Put back by hand, since otherwise the reference would still be empty from the previous tap
    // and a skipped second selection would go unnoticed.
    general->LookAt = generalTarget;
    touch(screenOf({-3, 0.5f, 0}), TouchPhase::Began);
    EXPECT_EQ(input->selectNow.get(), rock);
    EXPECT_EQ(ui->selectNow.get(), rock);
    EXPECT_FALSE(general->LookAt);
}

TEST_F(InputTest, TouchesOnAWidgetNeverReachTheScene) {
    AquaObject* plant = object("Plant", {3, 0.5f, 0});
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* panel = CreateWidget("Panel", &canvas->transform(), screenOf({3, 0.5f, 0}), {60, 60});
    panel->AddComponent<Image>();

    tap({3, 0.5f, 0});
    EXPECT_FALSE(input->selectNow);

    // The panel is hidden for the press and shown again for the release, so the touch begins in
    // the scene and ends over the interface.
    panel->SetActive(false);
    touch(screenOf({3, 0.5f, 0}), TouchPhase::Began);
    ASSERT_EQ(input->selectNow.get(), plant);
    ASSERT_TRUE(input->moveSelect);
    panel->SetActive(true);
    // A release in the scene would switch the orbit back on, so turning it off first makes a
    // wrongly handled release visible.
    orbit->setEnabled(false);
    touch(screenOf({3, 0.5f, 0}), TouchPhase::Ended);
    EXPECT_TRUE(input->moveSelect) << "a release over the interface is not a release in the scene";
    EXPECT_FALSE(orbit->enabled());
}

TEST_F(InputTest, CancelledTouchNeitherSelectsNorReleases) {
    AquaObject* plant = object("Plant", {3, 0.5f, 0});
    AquaObject* other = object("Other", {-3, 0.5f, 0});
    touch(screenOf({3, 0.5f, 0}), TouchPhase::Began);
    ASSERT_EQ(input->selectNow.get(), plant);
    ASSERT_TRUE(input->moveSelect);
    // Switched off by hand so that a release, which turns the orbit on, can be told apart from a
    // cancelled touch, which must leave it alone.
    orbit->setEnabled(false);

    touch(screenOf({3, 0.5f, 0}), TouchPhase::Canceled);
    EXPECT_TRUE(input->moveSelect);
    EXPECT_FALSE(orbit->enabled());

    frame({{0, screenOf({-3, 0.5f, 0}), {0, 0}, TouchPhase::Canceled}});
    EXPECT_EQ(input->selectNow.get(), plant) << "a cancelled touch over another object does not select it";

    // The press of this tap hits nothing selectable and so keeps the selection, while its lift
    // ends the drag left over from the cancelled touch.
    TouchGestures::Play(engine, TouchGestures::Tap(screenOf({0, 0, -3})), kDt); // a tap on bare ground
    EXPECT_FALSE(input->moveSelect) << "the next ended touch releases";
    EXPECT_TRUE(orbit->enabled());
    EXPECT_EQ(input->selectNow.get(), plant);
    (void)other;
}

TEST_F(InputTest, ReleaseHandsTheViewBackToTheOrbitUnlessTheSelectionIsKinematic) {
    struct Case {
        const char* what;
        int kind; // 0: nothing selected, 1: movable, 2: kinematic
        bool orbitAfter;
    };
    for (const Case& c :
         {Case{"nothing selected", 0, true}, Case{"movable", 1, true}, Case{"kinematic", 2, false}}) {
        AquaObject* a = nullptr;
        if (c.kind > 0) {
            a = object(c.what, {0, 0.5f, 0}, c.kind == 2);
            touch(screenOf({0, 0.5f, 0}), TouchPhase::Began);
            ASSERT_EQ(input->selectNow.get(), a) << c.what;
        }
        // Both states are forced so that each case starts alike, including the one with no
        // selection, where no tap could have set them.
        orbit->setEnabled(false);
        input->moveSelect = true;
        touch(screenOf({0, 0, -4}), TouchPhase::Ended);
        EXPECT_EQ(orbit->enabled(), c.orbitAfter) << c.what;
        EXPECT_FALSE(input->moveSelect) << c.what;
        if (a) {
            // Every object in this loop stands at the same spot, so one left behind could catch
            // the next case's tap. The interface and the input each hold the selection, so both
            // are cleared.
            DestroyImmediate(&a->gameObject());
            ui->Unselect();
            input->selectNow = nullptr;
        }
    }
}

// ---- dragging ------------------------------------------------------------------------------

TEST_F(InputTest, AStillFingerKeepsTheObjectAtTheGroundPointUnderIt) {
    AquaObject* plant = object("Plant", {0, 0.5f, 0});
    // Unlike frame(), this leaves the finger down between frames and lets the input work out its
    // phase, which is how a resting finger comes to be Stationary.
    engine.input().beginTouch(0, screenOf({0, 0.5f, 0}));
    engine.Step(kDt);
    ASSERT_TRUE(input->moveSelect);

    // The target is the ground point under the finger, so the object's origin lands at (2, 0, 1)
    // and its former height of 0.5 is not kept.
    engine.input().moveTouch(0, screenOf({2, 0, 1}));
    engine.Step(kDt);
    Vector3 p = plant->transform().position();
    EXPECT_NEAR(p.x, 2.f, 1e-3f);
    EXPECT_NEAR(p.y, 0.f, 1e-4f);
    EXPECT_NEAR(p.z, 1.f, 1e-3f);

    // Something else moves it (a push, the school); the resting finger puts it back.
    plant->transform().setPosition({-4, 3, 2});
    // Dragging must act on a Stationary touch as well as on a Moved one. Handling only movement
    // would leave the object at (-4, 3, 2).
    engine.Step(kDt); // the finger is left alone: Stationary
    ASSERT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_NEAR(Distance(plant->transform().position(), p), 0.f, 1e-4f);
    EXPECT_EQ(plant->transform().rotation(), identityRotation()) << "notRot keeps the rotation";
}

TEST_F(InputTest, DraggingStandsARotatableObjectOnTheGroundNormal) {
    // Turning about z leaves the forward axis lying in the slope, so the object can stand along
    // the normal and still keep its heading exactly.
    ground->transform().localRotation = Euler(0, 0, 30); // tilted about the z axis
    AquaObject* plant = object("Plant", {0, 0.5f, 0}, false, /*notRot*/ false);
    engine.input().beginTouch(0, screenOf({0, 0.5f, 0}));
    engine.Step(kDt);
    ASSERT_TRUE(input->moveSelect);
    engine.input().moveTouch(0, screenOf({0.5f, 0, 0.5f}));
    engine.Step(kDt);
    Transform& t = plant->transform();
    EXPECT_NEAR(AngleBetween(t.up(), Euler(0, 0, 30) * vec3::up), 0.f, 0.05f);
    EXPECT_NEAR(AngleBetween(t.forward(), vec3::forward), 0.f, 0.05f) << "the heading is kept";
}

TEST_F(InputTest, KinematicOrUndraggableSelectionsStayPut) {
    AquaObject* rock = object("Rock", {0, 0.5f, 0}, /*kinematic*/ true);
    engine.input().beginTouch(0, screenOf({0, 0.5f, 0}));
    engine.Step(kDt);
    ASSERT_EQ(input->selectNow.get(), rock);
    engine.input().moveTouch(0, screenOf({2, 0, 2}));
    engine.Step(kDt);
    // Compared exactly, not within a tolerance, because the position must not be written at all.
    // The finger still selects the rock when it lands; only the drag is refused.
    EXPECT_EQ(rock->transform().position(), Vector3(0, 0.5f, 0));
}

// ---- pinch zoom ----------------------------------------------------------------------------

TEST_F(InputTest, PinchZoomsByTheChangeOfSeparationAndAStillPinchChangesNothing) {
    Vector2 c(640, 360);
    float before = orbit->desiredDistance;
    // The fingers land at x = 540 and x = 740, a separation of 200 pixels. As long as they rest
    // the change is 0, so the distance must stay exactly equal.
    frame({{0, c - Vector2(100, 0), {0, 0}, TouchPhase::Began},
           {1, c + Vector2(100, 0), {0, 0}, TouchPhase::Began}});
    for (int i = 0; i < 3; ++i) engine.Step(kDt); // both fingers left alone: Stationary
    EXPECT_EQ(orbit->desiredDistance, before);

    // Spread by 100 pixels in one frame: factor (200 - 300) / 1000 brings the camera closer.
    frame({{0, c - Vector2(150, 0), {-50, 0}, TouchPhase::Moved},
           {1, c + Vector2(150, 0), {50, 0}, TouchPhase::Moved}});
    // The previous separation follows from the positions and deltas: 300 now, less 50 on each
    // side, is 200. With the factor -0.1 the distance shrinks by 0.02 * 0.1 * 40 = 8 percent, for
    // example from 5 to 4.6.
    float k = (200.f - 300.f) / 1000.f;
    float expected = before + kDt * k * 40.f * std::fabs(before);
    EXPECT_FLOAT_EQ(orbit->desiredDistance, expected);
    EXPECT_LT(orbit->desiredDistance, before);
}

TEST_F(InputTest, PinchZoomsEvenOverAWidgetAndTwoFingersNeitherSelectNorDrag) {
    AquaObject* plant = object("Plant", {0, 0.5f, 0});
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    CreateWidget("Bar", &canvas->transform(), {100, 100}, {80, 80})->AddComponent<Image>();
    float before = orbit->desiredDistance;
    // The first finger is on the bar and the second lands on the plant. Widgets block single
    // touches but not a pinch, and the second finger must not select because two touches never
    // count as a press.
    frame(
        {{0, {100, 100}, {0, 0}, TouchPhase::Began}, {1, screenOf({0, 0.5f, 0}), {0, 0}, TouchPhase::Began}});
    frame({{0, {90, 100}, {-10, 0}, TouchPhase::Moved},
           {1, screenOf({0, 0.5f, 0}), {0, 0}, TouchPhase::Moved}});
    EXPECT_FALSE(input->selectNow);
    EXPECT_NE(orbit->desiredDistance, before);
    (void)plant;
}

// ---- camera choreography -------------------------------------------------------------------

TEST_F(InputTest, ThreeFishInARowAlternateTheLookCameras) {
    FishBehaviour* f[3] = {object<FishBehaviour>("F1", {1, 1, 0}), object<FishBehaviour>("F2", {2, 1, 0}),
                           object<FishBehaviour>("F3", {3, 1, 0})};
    // One fish gets a different distance, so the offset check shows that the value comes from the
    // fish being followed and is not left from the previous one.
    f[1]->distForCam = 2.5f;
    VirtualCamera* expected[3] = {lookA, lookB, lookA};
    for (int i = 0; i < 3; ++i) {
        // The window closing returns to the general camera first, so the other look camera is
        // off by the time this one takes the fish.
        input->SetSelect(f[i], true);
        VirtualCamera* v = expected[i];
        // With the cameras taking turns, the one not expected must be off; if it stayed on, two
        // look cameras would compete for the view.
        VirtualCamera* idle = v == lookA ? lookB : lookA;
        EXPECT_TRUE(v->enabled()) << i;
        EXPECT_FALSE(idle->enabled()) << i;
        EXPECT_EQ(v->Follow.get(), &f[i]->transform()) << i;
        EXPECT_EQ(v->LookAt.get(), &f[i]->transform()) << i;
        EXPECT_EQ(v->followOffset, Vector3(0, 0, f[i]->distForCam)) << i;
        EXPECT_EQ(VirtualCamera::Live(), v) << i;
        EXPECT_FALSE(orbit->enabled()) << i;
        EXPECT_FALSE(general->LookAt) << i;
    }
    input->SetCam(nullptr, true, 1.5f);
    EXPECT_FALSE(lookA->enabled());
    EXPECT_FALSE(lookB->enabled());
    EXPECT_TRUE(orbit->enabled());

    // Without the return in between, the previous look camera stays enabled.
    input->SetCam(&f[0]->transform(), false, 1.5f);
    // The turn carries on from the loop, which ended on the first look camera. So fish 0 took the
    // second camera and fish 1 takes the first, which is live because it was switched on last.
    input->SetCam(&f[1]->transform(), false, 1.5f);
    EXPECT_TRUE(lookA->enabled());
    EXPECT_TRUE(lookB->enabled());
    EXPECT_EQ(VirtualCamera::Live(), lookA);
    EXPECT_EQ(lookB->Follow.get(), &f[0]->transform());
}

TEST_F(InputTest, TheGeneralTargetComesBackOnlyOnceTheCameraIsWithinATenth) {
    general->LookAt = nullptr;
    input->SetCam(nullptr, true, 1.5f);
    // The camera is about 36 units from the general one, at (0, 10, 0) against (0, 30, -30), so
    // the pending restore keeps waiting.
    for (int i = 0; i < 5; ++i) engine.Step(kDt);
    EXPECT_FALSE(general->LookAt) << "the camera is still far away";

    Vector3 g = general->transform().position();
    // The two offsets, 0.11 and 0.09, lie on either side of the 0.1 limit. Each needs a frame
    // afterwards, because the waiting restore checks the distance once per frame.
    cam->transform().setPosition(g + Vector3(0, 0, 0.11f));
    engine.Step(kDt);
    EXPECT_FALSE(general->LookAt);
    cam->transform().setPosition(g + Vector3(0, 0, 0.09f));
    engine.Step(kDt);
    EXPECT_EQ(general->LookAt.get(), generalTarget);

    // Already there: the first check happens at once, inside the call.
    general->LookAt = nullptr;
    // The camera is still 0.09 away from the previous step, and no frame runs before the check
    // below.
    input->SetCam(nullptr, true, 1.5f);
    EXPECT_EQ(general->LookAt.get(), generalTarget);
}

TEST_F(InputTest, FollowingAFishCancelsAPendingRestore) {
    FishBehaviour* fish = object<FishBehaviour>("Fish", {1, 1, 0});
    general->LookAt = nullptr;
    input->SetCam(nullptr, true, 1.5f);
    engine.Step(kDt);
    input->SetCam(&fish->transform(), false, 1.5f);
    // Puts the camera exactly where a pending restore would succeed, so the reference staying
    // empty proves that following the fish cancelled it.
    cam->transform().setPosition(general->transform().position());
    for (int i = 0; i < 3; ++i) engine.Step(kDt);
    EXPECT_FALSE(general->LookAt);
}

TEST_F(InputTest, AMovableObjectChosenWithoutATapSwingsTheOrbitToIt) {
    Transform* pivot = orbit->target.get();
    ASSERT_NE(pivot, nullptr);
    // A round position keeps the angles simple: each object below is 4 units away on the level and
    // 2 units above or below the pivot.
    pivot->setPosition({0, 2, 0});
    struct Case {
        const char* what;
        Vector3 at;
        float yaw, pitch;
    };
    // Pitch of the pivot's look plus 20; one above the pivot looks up, a negative pitch.
    const float down = std::atan2(2.f, 4.f) * kRad2Deg;
    // The angle is atan2(2, 4), about 26.57 degrees, so the pitch is 46.57 for an object below the
    // pivot and -6.57 for one above. Straight ahead is yaw 0, and the positive x side is yaw 90.
    const std::vector<Case> cases = {
        {"below, ahead", {0, 0, 4}, 0.f, down + 20.f},
        {"below, right", {4, 0, 0}, 90.f, down + 20.f},
        {"above, ahead", {0, 4, 4}, 0.f, -down + 20.f},
    };
    for (const Case& c : cases) {
        AquaObject* plant = object(c.what, c.at);
        general->LookAt = generalTarget;
        orbit->setEnabled(false);
        // False means the choice did not come from a tap, so no finger is down to drag with and
        // the view turns to the object instead.
        input->SetSelect(plant, false);
        EXPECT_EQ(input->selectNow.get(), plant) << c.what;
        EXPECT_FALSE(input->moveSelect) << c.what;
        EXPECT_TRUE(orbit->enabled()) << c.what;
        EXPECT_NEAR(orbit->xDeg, c.yaw, 0.01f) << c.what;
        EXPECT_NEAR(orbit->yDeg, c.pitch, 0.01f) << c.what;
        EXPECT_EQ(general->LookAt.get(), generalTarget) << c.what << ": the target is kept";
    }

    // A kinematic one is not swung to, and clears the target instead.
    AquaObject* rock = object("Rock", {0, 0, -4}, true);
    // Marker angles: the rock lies behind the pivot, half a turn from yaw 0, so a swing could not
    // leave the yaw at 11.
    orbit->SetAngles(11.f, 12.f);
    input->SetSelect(rock, false);
    EXPECT_EQ(orbit->xDeg, 11.f);
    EXPECT_FALSE(general->LookAt);
}

TEST_F(InputTest, CamActiveFullSuspendsAllTouchHandling) {
    AquaObject* plant = object("Plant", {0, 0.5f, 0});
    input->CamActiveFull(false);
    EXPECT_FALSE(input->enabled());
    EXPECT_FALSE(orbit->enabled());
    float before = orbit->desiredDistance;
    tap({0, 0.5f, 0});
    // Spreading from 100 to 400 pixels would zoom clearly if touches were still handled, so an
    // unchanged distance means the pinch was ignored.
    TouchGestures::Play(engine, TouchGestures::Pinch({640, 360}, 100, 400, 3), kDt);
    EXPECT_FALSE(input->selectNow);
    EXPECT_EQ(orbit->desiredDistance, before);

    input->CamActiveFull(true);
    EXPECT_TRUE(orbit->enabled());
    input->CamActive(false);
    EXPECT_TRUE(input->enabled()) << "CamActive leaves the component alone";
    tap({0, 0.5f, 0});
    EXPECT_EQ(input->selectNow.get(), plant);
}

// ---- feeding and the object button ---------------------------------------------------------

TEST_F(InputTest, NourishFeedsTheSelectionAndAlwaysRefreshes) {
    FishBehaviour* fish = object<FishBehaviour>("Fish", {0, 0.5f, 0});
    // The expected numbers rest on this value: the standard portion is 100 / 20 = 5, which takes
    // hunger to 95 and food from 50 to 45. The portion of 30 then leaves 65 and 15.
    ASSERT_EQ(fish->hungerStart, 100);
    GameManager::food = 50;
    int refreshes = ui->textUpdates;

    input->Nourish();
    EXPECT_EQ(ui->textUpdates, refreshes + 1) << "refreshed with nothing selected";
    EXPECT_EQ(GameManager::food, 50);

    input->SetSelect(fish, true);
    // Read again so that refreshes caused by selecting the fish are not counted as feeding.
    refreshes = ui->textUpdates;
    input->Nourish();
    EXPECT_EQ(fish->hunger, 95) << "the standard portion, hungerStart / 20";
    EXPECT_EQ(GameManager::food, 45);
    input->Nourish(30);
    EXPECT_EQ(fish->hunger, 65);
    EXPECT_EQ(GameManager::food, 15);
    EXPECT_EQ(ui->textUpdates, refreshes + 2);
    // Each portion eaten drops pellets above the fish; with no food left nothing is eaten
    // and nothing drops.
    EXPECT_EQ(engine.FindObjectsOfType<FoodDrop>().size(), 2u);
    // No frame has run since feeding, so the pellets are still where they were dropped and have
    // not begun to sink.
    for (FoodDrop* d : engine.FindObjectsOfType<FoodDrop>())
        for (const FoodDrop::Pellet& p : d->pellets) EXPECT_GT(p.position.y, fish->transform().position().y);
    GameManager::food = 0;
    input->Nourish();
    EXPECT_EQ(engine.FindObjectsOfType<FoodDrop>().size(), 2u);
}

TEST_F(InputTest, ObjectButtonSelectsItsObjectAsAFishOrNot) {
    FishBehaviour* fish = object<FishBehaviour>("Fish", {1, 0.5f, 0});
    AquaObject* plant = object("Plant", {-1, 0.5f, 0});
    SceneObject* b = SceneObject::Create("Find Button");
    auto* butt = b->AddComponent<FindFishButt>();
    butt->aqOb = fish;
    // The button finds the input component during its first frame, so it must not be clicked
    // before this step.
    engine.Step(kDt);
    ASSERT_EQ(butt->managerIn.get(), input);

    butt->Click();
    EXPECT_EQ(input->selectNow.get(), fish);
    EXPECT_TRUE(input->moveSelect) << "fish are selected as by a tap";

    orbit->setEnabled(false);
    // The same button is pointed at another object, which works because the object is read at each
    // click. Its type then decides how it is selected.
    butt->aqOb = plant;
    butt->Click();
    EXPECT_EQ(input->selectNow.get(), plant);
    EXPECT_FALSE(input->moveSelect);
    EXPECT_TRUE(orbit->enabled()) << "a plant swings the orbit to it";
}

// ---- orbit camera --------------------------------------------------------------------------

struct OrbitTest : ::testing::Test {
    Engine engine;
    SceneObject* camObj = nullptr;
    SmoothCameraOrbit* orbit = nullptr;

    // Creates the camera but runs no frame. The callback changes settings before the orbit's first
    // frame reads them, so a test must pass its pivot, distance or drift setting here and then
    // step the engine.
    void build(Vector3 at, Quaternion rot, const std::function<void(SmoothCameraOrbit&)>& set = {}) {
        Scene& s = engine.CreateScene("game");
        engine.BuildInScene(s, [&] {
            camObj = SceneObject::Create("Main Camera");
            camObj->transform().localPosition = at;
            camObj->transform().localRotation = rot;
            orbit = camObj->AddComponent<SmoothCameraOrbit>();
            // The default callback is empty, and calling an empty std::function throws, hence the
            // check.
            if (set) set(*orbit);
        });
    }
    Vector3 pos() const { return camObj->transform().position(); }
};

TEST_F(OrbitTest, FirstFrameMakesAPivotAheadAndReadsTheAnglesOffTheCamera) {
    build({1, 2, 3}, Euler(30, 0, 0), [](SmoothCameraOrbit& o) { o.autoRotate = 0.f; });
    engine.Step(kDt);
    Transform* pivot = orbit->target.get();
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->gameObject().name, "Cam Target");
    // The pivot goes 5 units along the view, the default distance. Pitched down by 30 degrees,
    // that leads from (1, 2, 3) to about (1, -0.5, 7.33), which makes the camera's own position
    // already correct.
    Vector3 ahead = Vector3(1, 2, 3) + Euler(30, 0, 0) * vec3::forward * 5.f;
    EXPECT_NEAR(Distance(pivot->position(), ahead), 0.f, 1e-4f);
    EXPECT_EQ(orbit->currentDistance, 5.f);
    EXPECT_EQ(orbit->desiredDistance, 5.f);
    EXPECT_NEAR(orbit->xDeg, 0.f, 1e-3f);
    EXPECT_NEAR(orbit->yDeg, 30.f, 1e-3f);
    EXPECT_NEAR(Distance(pos(), Vector3(1, 2, 3)), 0.f, 1e-3f) << "the camera stays where it was";
    EXPECT_NEAR(QuaternionAngle(camObj->transform().rotation(), Euler(30, 0, 0)), 0.f, 0.01f);
}

TEST_F(OrbitTest, AGivenPivotIsKeptAndTheOffsetShiftsTheCamera) {
    SceneObject* p = nullptr;
    build({0, 0, -5}, identityRotation(), [&](SmoothCameraOrbit& o) {
        p = SceneObject::Create("Pivot");
        p->transform().localPosition = {0, 0, 4};
        o.target = &p->transform();
        o.targetOffset = {0, 1, 0};
        o.distance = 3.f;
    });
    engine.Step(kDt);
    EXPECT_EQ(orbit->target.get(), &p->transform());
    // The camera sits 3 units behind the pivot, at (0, 0, 1), and the offset is subtracted from
    // that, so a positive y offset lowers it to -1.
    EXPECT_NEAR(Distance(pos(), Vector3(0, -1, 1)), 0.f, 1e-4f);
}

TEST_F(OrbitTest, SetAnglesAndChangeDistance) {
    build({0, 0, 0}, identityRotation());
    // The distance change below is multiplied by the frame time, so a frame has to run first to
    // set it.
    engine.Step(kDt);
    orbit->SetAngles(40.f, 10.f);
    orbit->SetAngles(50.f, -999.f);
    EXPECT_EQ(orbit->xDeg, 50.f);
    EXPECT_EQ(orbit->yDeg, 10.f) << "-999 keeps the pitch";

    orbit->ChangeDistance(0.5f);
    // The step grows with the distance itself: 5 + 0.02 * 0.5 * 40 * 5 = 7. The huge changes after
    // it stop at the limits, 20 and 0.6.
    EXPECT_FLOAT_EQ(orbit->desiredDistance, 5.f + kDt * 0.5f * 40.f * 5.f);
    orbit->ChangeDistance(1000.f);
    EXPECT_EQ(orbit->desiredDistance, 20.f);
    orbit->ChangeDistance(-1000.f);
    EXPECT_EQ(orbit->desiredDistance, 0.6f);
}

TEST(OrbitClampAngle, WrapsOnceThenLimits) {
    struct Case {
        float in, out;
    };
    // At most one full turn is taken off: 370 becomes 10, but 800 becomes 440 and is cut to 80. An
    // angle of 350 is within one turn, so it is not read as -10 and is cut to 80 too.
    for (Case c : {Case{10, 10}, Case{90, 80}, Case{-90, -80}, Case{370, 10}, Case{-370, -10}, Case{350, 80},
                   Case{800, 80}}) {
        EXPECT_EQ(SmoothCameraOrbit::ClampAngle(c.in, -80, 80), c.out) << c.in;
    }
}

TEST_F(OrbitTest, AHeldFingerTurnsAndResetsTheIdleDrift) {
    build({0, 0, -5}, identityRotation());
    engine.Step(kDt);
    // Both idle values are set away from 0, so the check after the drag shows that a held finger
    // really resets them.
    orbit->idleTimer = 3.f;
    orbit->idleSmooth = 0.5f;
    engine.input().beginTouch(0, {100, 100});
    engine.Step(kDt);
    float x = orbit->xDeg, y = orbit->yDeg;
    engine.input().moveTouch(0, {140, 180}); // (40, 80) pixels: Moved (1, 2)
    engine.Step(kDt);
    // One unit of movement turns the view 200 * 0.02 = 4 degrees, so the yaw gains 4 and the pitch
    // loses 8. Dragging upward lowers the pitch.
    EXPECT_FLOAT_EQ(orbit->xDeg, x + 1.f * 200.f * 0.02f);
    EXPECT_FLOAT_EQ(orbit->yDeg, y - 2.f * 200.f * 0.02f);
    EXPECT_EQ(orbit->idleTimer, 0.f);
    EXPECT_EQ(orbit->idleSmooth, 0.f);

    // A big upward stroke stops at the pitch limit.
    engine.input().moveTouch(0, {140, 180 + 2000});
    // The stroke is 50 units, worth 200 degrees, which would take the pitch from -8 to -208
    // without the limit.
    engine.Step(kDt);
    EXPECT_EQ(orbit->yDeg, -80.f);

    // Easing: the rotation moves toward (pitch, yaw, 0) by frame time x damping, not at once.
    Quaternion before = camObj->transform().rotation();
    // The angle still to go is measured before the frame. With a frame time of 0.02 and damping of
    // 5, one frame covers a tenth of it, so 90 percent must remain.
    float gap = QuaternionAngle(before, Euler(orbit->yDeg, orbit->xDeg, 0));
    engine.Step(kDt); // the finger rests: still holding
    float after = QuaternionAngle(camObj->transform().rotation(), Euler(orbit->yDeg, orbit->xDeg, 0));
    EXPECT_NEAR(after, gap * (1.f - kDt * 5.f), 0.05f);
    // The camera stays on its sphere round the pivot.
    EXPECT_NEAR(Distance(pos(), orbit->target->position()), orbit->currentDistance, 1e-3f);
}

TEST_F(OrbitTest, IdleDriftStartsOnceTheDelayIsExceededAndGathersSpeed) {
    const float dt = 0.25f; // exact in binary, so the idle time meets the delay exactly
    build({0, 0, -5}, identityRotation());
    // Four steps of 0.25 make exactly 1, the default delay. The drift needs more than that, so
    // nothing may move yet.
    for (int i = 0; i < 4; ++i) engine.Step(dt);
    EXPECT_EQ(orbit->idleTimer, 1.f);
    EXPECT_EQ(orbit->xDeg, 0.f) << "no drift until the delay is exceeded";
    EXPECT_EQ(orbit->idleSmooth, 0.f);

    engine.Step(dt);
    // The speed feeds on itself: 0.25 * 0.005 = 0.00125 after the first drifting frame, then
    // 0.00125 + 0.25125 * 0.005 = 0.00250625. The yaw moves by 0.2 times that, so its second step
    // is about twice the first.
    float s1 = (dt + 0.f) * 0.005f;
    EXPECT_FLOAT_EQ(orbit->idleSmooth, s1);
    EXPECT_FLOAT_EQ(orbit->xDeg, 200.f * 0.001f * s1);
    float x1 = orbit->xDeg;
    engine.Step(dt);
    EXPECT_FLOAT_EQ(orbit->idleSmooth, s1 + (dt + s1) * 0.005f);
    EXPECT_GT(orbit->xDeg - x1, x1) << "the drift gathers speed";
}

TEST_F(OrbitTest, NoDriftWhenTheDelayIsZero) {
    build({0, 0, -5}, identityRotation(), [](SmoothCameraOrbit& o) { o.autoRotate = 0.f; });
    // These 200 frames last 4 seconds, well past the default delay of 1, so a delay of zero turns
    // the drift off and does not start it at once.
    for (int i = 0; i < 200; ++i) engine.Step(kDt);
    EXPECT_EQ(orbit->xDeg, 0.f);
    EXPECT_EQ(orbit->idleSmooth, 0.f);
}

TEST_F(OrbitTest, TheWheelZoomsAndTheDistanceEasesTowardTheDesiredOne) {
    build({0, 0, -5}, identityRotation(), [](SmoothCameraOrbit& o) { o.autoRotate = 0.f; });
    engine.Step(kDt);
    engine.input().addScroll(1.f); // "Mouse ScrollWheel" reads 0.1 per notch
    engine.Step(kDt);
    // The wanted distance jumps to 5 - 0.1 * 0.02 * 40 * 5 = 4.6 at once, while the actual
    // distance covers a tenth of the gap per frame and reads 4.96.
    float desired = 5.f - 0.1f * kDt * 40.f * 5.f;
    EXPECT_FLOAT_EQ(orbit->desiredDistance, desired);
    EXPECT_FLOAT_EQ(orbit->currentDistance, 5.f + (desired - 5.f) * (kDt * 5.f));
    EXPECT_NEAR(Distance(pos(), orbit->target->position()), orbit->currentDistance, 1e-4f);
    // The notch counts for one frame only; if it were read again here, the wanted distance would
    // keep falling and the camera would not settle at 4.6.
    for (int i = 0; i < 300; ++i) engine.Step(kDt);
    EXPECT_NEAR(orbit->currentDistance, desired, 1e-3f);
}

TEST_F(OrbitTest, AMiddleDragWithLeftAltAndLeftControlZoomsAsTheWheelDoes) {
    // After the full combination, each case leaves out one of the three inputs, so each is shown
    // to be required.
    struct Case {
        bool middle, alt, control;
        bool zooms;
    } cases[] = {{true, true, true, true},
                 {false, true, true, false},
                 {true, false, true, false},
                 {true, true, false, false}};
    build({0, 0, -5}, identityRotation(), [](SmoothCameraOrbit& o) { o.autoRotate = 0.f; });
    engine.Step(kDt);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "middle " << c.middle << " alt " << c.alt << " control " << c.control);
        // Restores the distance the expected value is computed from; without it, the zoom of the
        // first case would carry over into the next.
        orbit->desiredDistance = 5.f;
        Input& in = engine.input();
        in.setMouseButton(2, c.middle);
        in.setKeyDown(KeyCode::LeftAlt, c.alt);
        in.setKeyDown(KeyCode::LeftControl, c.control);
        in.setMouseMotion({0.f, 0.1f}); // upward, as far as one wheel notch reads
        engine.Step(kDt);
        EXPECT_FLOAT_EQ(orbit->desiredDistance, c.zooms ? 5.f - 0.1f * kDt * 40.f * 5.f : 5.f);
    }
}

} // namespace
