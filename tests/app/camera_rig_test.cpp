// The camera rig the window gives the game scene, driven by the input component as the
// selection panel drives it: the orbit steers the view while nothing is followed, a followed
// fish takes it, and closing the selection blends it back to the general camera, whose
// look-at target comes back once the view has arrived.
#include "app/automation.h"
#include "content/catalogue.h"
#include "content/demo_location.h"
#include "content/location_look.h"
#include "economy/aqua_object.h"
#include "interface/input_manager.h"
#include "interface/smooth_camera_orbit.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
    // The fish draws nothing here, so the offset counts in world units, toward the viewer.
    EXPECT_LT(Distance(View(), fish->position() + Vector3(0.f, 0.f, -1.5f)), 0.01f);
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

// The dressed built-in location as the window shows it, in a phone's portrait frame.
class FramingTest : public ::testing::Test {
protected:
    FramingTest() {
        Screen::width = 720;
        Screen::height = 1280;
        CatalogueResult cat =
            LoadCatalogue(std::filesystem::path(AQ_SOURCE_DIR) / "assets" / "catalogue.json");
        EXPECT_TRUE(cat.ok) << cat.error;
        Scene& s = engine.CreateScene("Game");
        engine.SetActiveScene(&s);
        BuildDemoLocation(engine, s, cat.catalogue, 0);
        DressTemplates(engine);
        EXPECT_TRUE(DressScene(engine, s));
        Frames(2);
        input = InputManager::_single.get();
        driver = std::make_unique<AutomationDriver>(engine, AutomationDriver::Host{});
    }
    ~FramingTest() override {
        Screen::width = 1280;
        Screen::height = 720;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
    Camera& View() const { return *input->observer; }

    // The selection panel covers the lower half of a portrait screen: a selection is framed
    // above that, as a fraction of the height from the bottom.
    static constexpr float kClearOfPanel = 0.55f;
    struct Drawn {
        bool inFrame = true;
        float middleHeight = 0.f; // of the corners, as a fraction of the screen height
        std::string where;
    };
    // Where the corners of the box an object's mesh is drawn in land on the screen.
    Drawn OnScreen(const AquaObject& a) const {
        Drawn d;
        const MeshRenderer* r = a.GetComponent<MeshRenderer>();
        if (!r) return {false, 0.f, "no mesh"};
        const Transform& t = a.transform();
        for (int k = 0; k < 8; ++k) {
            const Vector3 corner((k & 1 ? 0.5f : -0.5f), (k & 2 ? 0.5f : -0.5f), (k & 4 ? 0.5f : -0.5f));
            const Vector3 p = View().WorldToScreenPoint(
                t.position() + t.rotation() * ((r->offset + corner * r->size) * t.lossyScale()));
            d.middleHeight += p.y / 1280.f / 8.f;
            if (p.z > View().nearClipPlane && p.x >= 0.f && p.x <= 720.f && p.y >= 0.f && p.y <= 1280.f)
                continue;
            d.inFrame = false;
            d.where +=
                " corner " + std::to_string(k) + " at " + std::to_string(p.x) + ", " + std::to_string(p.y);
        }
        return d;
    }

    Engine engine;
    InputManager* input = nullptr;
    std::unique_ptr<AutomationDriver> driver;
};

TEST_F(FramingTest, AFollowedFishIsSeenWholeFromTwoToThreeBodyLengthsAtAnyLevel) {
    ASSERT_TRUE(input && input->cameraOrbit);
    ASSERT_EQ(driver->Execute("click ButtonShop").rfind("{\"ok\":true", 0), 0u);
    const std::string bought =
        driver->Execute("click Interface/Shop/ContentFish/BuyButton/Button - Gradient With Shadow - Blue");
    ASSERT_EQ(bought.rfind("{\"ok\":true", 0), 0u) << bought;
    AquaObject* fish = input->selectNow.get();
    ASSERT_TRUE(fish && fish->isFish());
    MeshRenderer* body = fish->GetComponent<MeshRenderer>();
    ASSERT_TRUE(body);

    // Fresh from the shop, then merged up (drawn bigger), and picked again after the orbit
    // has turned the view round to the back of the tank.
    struct Case {
        int level;
        float orbitYaw;
    } cases[] = {{1, -1.f}, {6, -1.f}, {12, 160.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        if (c.level > 1) {
            fish->level = c.level;
            if (c.orbitYaw >= 0.f) {
                ASSERT_EQ(
                    driver->Execute("click Interface/SelectButtWindow/ButtonClose").rfind("{\"ok\":true", 0),
                    0u);
                input->cameraOrbit->SetAngles(c.orbitYaw);
                Frames(150);
            }
            input->SetSelect(fish, true); // a tap on it
        }
        Frames(90); // the blend in
        // Over a few seconds of swimming and turning, every corner of the drawn body stays
        // inside the frame, clear of the panel, and the view stays two to three body lengths off.
        for (int frame = 0; frame < 150; ++frame) {
            Frames(1);
            const Transform& t = fish->transform();
            const Vector3 extent = body->size * t.lossyScale();
            const float length = std::max({extent.x, extent.y, extent.z});
            const float away = Distance(View().transform().position(), t.position()) / length;
            ASSERT_GE(away, 2.f) << "frame " << frame;
            ASSERT_LE(away, 3.f) << "frame " << frame;
            const Drawn d = OnScreen(*fish);
            ASSERT_TRUE(d.inFrame) << "frame " << frame << ": " << d.where;
            ASSERT_GT(d.middleHeight, kClearOfPanel) << "frame " << frame;
        }
    }
}

TEST_F(FramingTest, ABoughtPlantIsBroughtIntoViewClearOfTheSelectionPanel) {
    // Turned away first, so the purchase has to swing the view round to it.
    input->cameraOrbit->SetAngles(200.f, 25.f);
    Frames(150);
    ASSERT_EQ(driver->Execute("click ButtonShop").rfind("{\"ok\":true", 0), 0u);
    const std::string bought =
        driver->Execute("click Interface/Shop/ContentGrass/BuyButton/Button - Gradient With Shadow - Blue");
    ASSERT_EQ(bought.rfind("{\"ok\":true", 0), 0u) << bought;
    AquaObject* plant = input->selectNow.get();
    ASSERT_TRUE(plant && !plant->isFish());
    Frames(150);
    const Drawn d = OnScreen(*plant);
    EXPECT_TRUE(d.inFrame) << d.where;
    EXPECT_GT(d.middleHeight, kClearOfPanel);

    // A tap on it keeps the view where it is; closing the panel then hands the view back to
    // the orbit and the tank's centre without a jump.
    input->SetSelect(plant, true);
    Frames(30);
    ASSERT_EQ(driver->Execute("click Interface/SelectButtWindow/ButtonClose").rfind("{\"ok\":true", 0), 0u);
    float turn = 0.f, move = 0.f;
    for (int i = 0; i < 150; ++i) {
        const Vector3 at = View().transform().position(), facing = View().transform().forward();
        Frames(1);
        turn = std::max(turn, AngleBetween(facing, View().transform().forward()));
        move = std::max(move, Distance(at, View().transform().position()));
    }
    EXPECT_LT(turn, 1.5f) << "degrees in one frame";
    EXPECT_LT(move, 0.3f) << "units in one frame";
    EXPECT_EQ(input->generalVcam->LookAt.get(), input->camTarget.get());
}

TEST_F(FramingTest, TheSandRunsToTheBottomOfTheFrameWhereverTheOrbitIsTurnedOrZoomed) {
    SmoothCameraOrbit* orbit = input->cameraOrbit.get();
    ASSERT_TRUE(orbit);
    const LayerMask ground{1 << kGroundLayer};
    for (float yaw = 0.f; yaw < 360.f; yaw += 45.f)
        for (int pitch : {orbit->yMinLimit, orbit->yMaxLimit})
            for (float distance : {orbit->minDistance, orbit->maxDistance}) {
                orbit->SetAngles(yaw, static_cast<float>(pitch));
                orbit->desiredDistance = distance;
                Frames(120);
                SCOPED_TRACE(testing::Message()
                             << "yaw " << yaw << " pitch " << pitch << " distance " << distance);
                ASSERT_NEAR(orbit->currentDistance, distance, 0.05f);
                // The bottom corners and the middle of the bottom edge all look onto the sand.
                for (float x : {0.f, 360.f, 720.f}) {
                    const Ray r = View().ScreenPointToRay(Vector2(x, 0.f));
                    RaycastHit hit;
                    EXPECT_TRUE(Physics::Raycast(r.origin, r.direction, hit, kInfinity, ground.value))
                        << "x " << x;
                }
            }
}

} // namespace
} // namespace aq
