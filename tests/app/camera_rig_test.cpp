// The camera rig the window gives the game scene, driven by the input component as the
// selection panel drives it: the orbit steers the view while nothing is followed, a followed
// fish takes it, and closing the selection blends it back to the general camera, whose
// look-at target comes back once the view has arrived.
#include "content/location_look.h"
#include "interface/input_manager.h"
#include "interface/smooth_camera_orbit.h"
#include "platform/camera.h"
#include "platform/engine.h"

#include <gtest/gtest.h>

namespace aq {
namespace {

constexpr float kDt = 0.02f;

class CameraRigTest : public ::testing::Test {
protected:
    CameraRigTest() {
        Scene& game = engine.CreateScene("Game");
        engine.BuildInScene(game, [&] {
            input = SceneObject::Create("GameManager")->AddComponent<InputManager>();
            fish = &SceneObject::Create("Fish")->transform();
            fish->setPosition(Vector3(4.f, 3.f, 2.f));
        });
        EXPECT_TRUE(DressScene(engine, game, LocationLook{}));
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
    Vector3 View() const { return input->observer->transform().position(); }
    float FromGeneral() const { return Distance(View(), input->generalVcam->transform().position()); }

    Engine engine;
    InputManager* input = nullptr;
    Transform* fish = nullptr;
};

TEST_F(CameraRigTest, TheOrbitSteersTheGeneralCameraThatTheViewFollows) {
    ASSERT_TRUE(input->generalVcam && input->cameraOrbit && input->observer);
    EXPECT_EQ(VirtualCamera::Live(), input->generalVcam.get());
    ASSERT_TRUE(input->camTarget);
    EXPECT_EQ(input->generalVcam->LookAt.get(), input->camTarget.get());

    const Vector3 before = View();
    input->cameraOrbit->SetAngles(input->cameraOrbit->xDeg + 60.f);
    Frames(100);
    EXPECT_GT(Distance(View(), before), 5.f) << "the orbit turned the view";
    EXPECT_LT(FromGeneral(), 0.01f);
}

TEST_F(CameraRigTest, ClosingAFollowBlendsBackAndGivesTheTargetBackOnArrival) {
    // A tap selection clears the target, then the panel follows the fish without the orbit.
    input->generalVcam->LookAt = nullptr;
    input->SetCam(fish, false, 1.5f);
    Frames(100);
    EXPECT_LT(Distance(View(), fish->position() + Vector3(0.f, 0.f, 1.5f)), 0.01f);
    EXPECT_FALSE(input->cameraOrbit->enabled());

    input->SetCam(nullptr, true, 1.5f);
    EXPECT_TRUE(input->cameraOrbit->enabled());
    Frames(10);
    EXPECT_EQ(VirtualCamera::Live(), input->generalVcam.get());
    EXPECT_GT(FromGeneral(), 0.1f) << "still blending back";
    EXPECT_FALSE(input->generalVcam->LookAt) << "no target until the view has arrived";
    Frames(100);
    EXPECT_LE(FromGeneral(), 0.1f);
    EXPECT_EQ(input->generalVcam->LookAt.get(), input->camTarget.get());
}

} // namespace
} // namespace aq
