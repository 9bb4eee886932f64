#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/render.h"

#include <gtest/gtest.h>

using namespace aq;

namespace {

void expectNear(const Vector3& got, const Vector3& want, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

class CameraTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so the engine already exists when the objects
    // are created, although it is declared further down.
    CameraTest() {
        SceneObject* o = SceneObject::Create("Main Camera");
        o->tag = "MainCamera";
        camera = o->AddComponent<Camera>();
    }
    Engine engine;
    Camera* camera = nullptr;

    // The enabled state is set explicitly, so a test can create a camera switched off, fill in its
    // targets and offset, and only then let it compete for the view.
    VirtualCamera* vcam(const std::string& name, Vector3 at, bool enabled) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().setPosition(at);
        auto* v = o->AddComponent<VirtualCamera>();
        v->setEnabled(enabled);
        return v;
    }
};

TEST_F(CameraTest, TheCentreRayIsTheCameraForwardAndEdgesOpenByHalfTheFieldOfView) {
    camera->transform().setPosition({1, 2, 3});
    camera->transform().setEulerAngles({30, 45, 0});
    // This is the middle of a 1280 by 720 screen. The ray starts on the near clip plane, not at
    // the camera's own position.
    Ray centre = camera->ScreenPointToRay(Vector2(640, 360));
    expectNear(centre.direction, camera->transform().forward());
    expectNear(centre.origin, Vector3(1, 2, 3) + camera->transform().forward() * camera->nearClipPlane);
    EXPECT_EQ(Camera::main(), camera);

    camera->transform().setRotation(identityRotation());
    // Screen y grows upwards, so 720 is the top edge. The 30 degrees there are half of the
    // vertical field of view.
    Ray top = camera->ScreenPointToRay(Vector2(640, 720));
    EXPECT_NEAR(AngleBetween(top.direction, vec3::forward), 30.f, 1e-3f);
    EXPECT_GT(top.direction.y, 0.f);
    Ray right = camera->ScreenPointToRay(Vector2(1280, 360));
    EXPECT_GT(right.direction.x, 0.f);

    // A point along a ray maps back to the screen point it came from.
    Vector3 s = camera->WorldToScreenPoint(camera->ScreenPointToRay(Vector2(100, 600)).GetPoint(7.f));
    // The distance of 7 along the ray does not matter, because each point on one ray lands on the
    // same screen point.
    EXPECT_NEAR(s.x, 100.f, 1e-2f);
    EXPECT_NEAR(s.y, 600.f, 1e-2f);
}

TEST_F(CameraTest, TheMostRecentlyEnabledVirtualCameraDrivesTheBrainWithABlend) {
    auto* brain = camera->gameObject().AddComponent<CameraBrain>();
    brain->blendTime = 1.f;
    SceneObject* target = SceneObject::Create("Target");
    target->transform().setPosition({0, 0, 10});

    // No virtual camera enabled: the camera is left to the game.
    camera->transform().setPosition({5, 5, 5});
    engine.Step(0.1f);
    expectNear(camera->transform().position(), {5, 5, 5});
    EXPECT_EQ(brain->activeCamera(), nullptr);

    VirtualCamera* general = vcam("General", {0, 0, 0}, true);
    general->LookAt = &target->transform();
    // Half of the one-second blend has passed, so the camera must have left (5, 5, 5) without
    // having reached the origin. The two distance checks leave the shape of the blend open.
    engine.Step(0.5f);
    Vector3 mid = camera->transform().position();
    EXPECT_TRUE(brain->isBlending());
    EXPECT_GT(Distance(mid, {5, 5, 5}), 0.1f);
    EXPECT_GT(Distance(mid, {0, 0, 0}), 0.1f);
    engine.Run(1.f, 0.1f);
    EXPECT_FALSE(brain->isBlending());
    expectNear(camera->transform().position(), {0, 0, 0});
    expectNear(camera->transform().forward(), {0, 0, 1});

    // A follow camera enabled later wins; its offset is taken in world axes by default.
    VirtualCamera* look = vcam("Look", {9, 9, 9}, false);
    look->Follow = &target->transform();
    look->LookAt = &target->transform();
    look->followOffset = {0, 0, 1.5f};
    // Enabled only after its targets and offset are set, and later than the general camera, so it
    // takes over. The target's z of 10 plus the offset of 1.5 gives 11.5, from where the camera
    // looks back along -z.
    look->setEnabled(true);
    engine.Run(2.f, 0.1f);
    EXPECT_EQ(brain->activeCamera(), look);
    expectNear(camera->transform().position(), {0, 0, 11.5f});
    expectNear(camera->transform().forward(), {0, 0, -1});

    // In the target's axes the offset turns with it; the camera follows a moving target.
    look->offsetSpace = VirtualCamera::OffsetSpace::Target;
    target->transform().setEulerAngles({0, 90, 0});
    target->transform().setPosition({0, 0, 20});
    // A yaw of 90 degrees turns the offset (0, 0, 1.5) into (1.5, 0, 0), and adding the target's
    // (0, 0, 20) gives the expected position. The active camera stays the same, so there is no
    // blend to wait for and one step is enough.
    engine.Step(0.1f);
    expectNear(camera->transform().position(), {1.5f, 0, 20});

    // Disabling it hands the view back to the general camera.
    look->setEnabled(false);
    engine.Run(2.f, 0.1f);
    EXPECT_EQ(brain->activeCamera(), general);
    expectNear(camera->transform().position(), {0, 0, 0});

    // Re-enabling the general camera makes it the most recent again, over an older one.
    VirtualCamera* other = vcam("Other", {3, 0, 0}, true);
    engine.Run(2.f, 0.1f);
    EXPECT_EQ(brain->activeCamera(), other);
    // Both calls fall between two steps, so the order of enabling must count even though no frame
    // saw the camera switched off.
    general->setEnabled(false);
    general->setEnabled(true);
    engine.Run(2.f, 0.1f);
    EXPECT_EQ(brain->activeCamera(), general);
    // One camera is withdrawn by disabling the component, the other by deactivating its object.
    // With none left, the position set by hand must survive the step.
    general->setEnabled(false);
    other->gameObject().SetActive(false);
    camera->transform().setPosition({7, 7, 7});
    engine.Step(0.1f);
    expectNear(camera->transform().position(), {7, 7, 7});
}

TEST_F(CameraTest, AViewOffsetStandsOnTheViewersSideInTheTargetsDrawnSizeAndTheAimHoldsItsHeight) {
    camera->gameObject().AddComponent<CameraBrain>()->blendTime = 0.f;
    SceneObject* fish = SceneObject::Create("Fish");
    fish->transform().setPosition({2, 1, 3});
    MeshRenderer* body = fish->AddComponent<MeshRenderer>();
    // The heading of the view when the follow starts, the drawn size (mesh times scale), where
    // (0, 0, 2) puts the camera from the fish, and the height on the screen the fish is held at.
    struct Case {
        float viewYaw;
        Vector3 size;
        float scale;
        Vector3 want;
        float aimHeight;
    } cases[] = {
        {0.f, {1, 1, 1.5f}, 1.f, {0, 0, -3}, 0.5f},       // looking down +Z: in front, toward -Z
        {90.f, {1, 1, 1.5f}, 2.f, {-6, 0, 0}, 0.75f},     // looking down +X, a fish twice as big
        {180.f, {0.5f, 2.f, 1.f}, 0.5f, {0, 0, 2}, 0.3f}, // the largest extent counts, here its height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewYaw);
        body->size = c.size;
        fish->transform().localScale = Vector3(c.scale);
        camera->transform().setEulerAngles({35.f, c.viewYaw, 0.f}); // pitch plays no part
        VirtualCamera* look = vcam("Look", {9, 9, 9}, false);
        look->Follow = &fish->transform();
        look->LookAt = &fish->transform();
        look->followOffset = {0, 0, 2};
        look->offsetSpace = VirtualCamera::OffsetSpace::View;
        look->offsetInTargetSize = true;
        look->aimHeight = c.aimHeight;
        look->setEnabled(true);
        engine.Step(0.1f);
        expectNear(camera->transform().position(), fish->transform().position() + c.want);
        const Vector3 seen = camera->WorldToScreenPoint(fish->transform().position());
        EXPECT_NEAR(seen.x / static_cast<float>(camera->pixelWidth()), 0.5f, 1e-3f);
        EXPECT_NEAR(seen.y / static_cast<float>(camera->pixelHeight()), c.aimHeight, 1e-3f);
        // The heading is kept from the start of the follow, not taken from the view it drives.
        fish->transform().setPosition(fish->transform().position() + Vector3(1, 0, 0));
        engine.Step(0.1f);
        expectNear(camera->transform().position(), fish->transform().position() + c.want);
        look->setEnabled(false);
    }
}

// Records what game code reads from the input each frame.
class TouchRecorder : public Component {
    AQ_COMPONENT(TouchRecorder)
public:
    // Gets one entry per Update: the phases of the current touches joined by "+", or an empty
    // string for a frame without touches.
    std::vector<std::string> phases;
    // Sums the movement of finger 0 alone, so a second finger does not blur the total.
    Vector2 moved{0.f};
    std::vector<float> separations;

protected:
    void Update() override {
        // Indexed by the numeric value of the phase, so the names must stay in the order of the
        // enum.
        static const char* names[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
        std::string frame;
        for (const Touch& t : Input::touches()) {
            if (!frame.empty()) frame += "+";
            frame += names[static_cast<int>(t.phase)];
            if (t.fingerId == 0) moved += t.deltaPosition;
        }
        phases.push_back(frame);
        if (Input::touchCount() == 2)
            separations.push_back(glm::length(Input::GetTouch(0).position - Input::GetTouch(1).position));
    }
};

TEST_F(CameraTest, GestureHelpersProduceTheTouchPhasesFrameByFrame) {
    auto* rec = SceneObject::Create("Recorder")->AddComponent<TouchRecorder>();
    engine.Step(0.02f); // first-frame hooks
    // Drops the entry that the step above recorded, so the list starts with the tap.
    rec->phases.clear();

    TouchGestures::Play(engine, TouchGestures::Tap({10, 10}, 1), 0.02f);
    TouchGestures::Play(engine, TouchGestures::Drag({0, 0}, {30, 60}, 3), 0.02f);
    EXPECT_EQ(Input::mousePosition(), Vector2(30, 60)); // the pointer follows the first finger
    TouchGestures::Play(engine, TouchGestures::Cancelled({5, 5}), 0.02f);
    // One more frame after the cancel shows that no touch is left behind; it gives the final empty
    // entry.
    engine.Step(0.02f);
    EXPECT_EQ(rec->phases, (std::vector<std::string>{"Began", "Stationary", "Ended", "Began", "Moved",
                                                     "Moved", "Moved", "Ended", "Began", "Canceled", ""}));
    // The drag's three moves add up to its whole path, and neither the tap nor the cancelled touch
    // adds anything.
    EXPECT_EQ(rec->moved, Vector2(30, 60));

    TouchGestures::Play(engine, TouchGestures::Pinch({400, 300}, 100, 300, 2), 0.02f);
    // Two moves from 100 to 300 widen the gap by 100 each. The first frame shows 100, the moves
    // 200 and 300, and the frame that ends the touches still shows 300.
    EXPECT_EQ(rec->separations, (std::vector<float>{100, 200, 300, 300}));

    // Per-finger feeding: an untouched finger holds as Stationary until ended.
    rec->phases.clear();
    Input& in = engine.input();
    in.beginTouch(0, {1, 1});
    engine.Step(0.02f);
    engine.Step(0.02f);
    in.moveTouch(0, {4, 5});
    // The movement from (1, 1) to (4, 5) can be read at once, before any step.
    EXPECT_EQ(in.touches_[0].deltaPosition, Vector2(3, 4));
    engine.Step(0.02f);
    in.endTouch(0);
    engine.Step(0.02f);
    // The left button as a finger, for desktop play.
    in.pointerAsTouch(true, {2, 2});
    engine.Step(0.02f);
    in.pointerAsTouch(true, {2, 2});
    engine.Step(0.02f);
    // The calls pass the button's state, not its changes: the first true begins a touch, a
    // repeated true at the same place holds it, and false ends it.
    in.pointerAsTouch(false, {2, 2});
    engine.Step(0.02f);
    EXPECT_EQ(rec->phases, (std::vector<std::string>{"Began", "Stationary", "Moved", "Ended", "Began",
                                                     "Stationary", "Ended"}));
}

} // namespace
