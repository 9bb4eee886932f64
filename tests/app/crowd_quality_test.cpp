// A location's crowd fish follow the quality level: the lower levels swim fewer, the rest wait
// out of sight without moving, and raising the level brings them back.
#include "aquarium/fish.h"
#include "content/location_look.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/quality.h"

#include <gtest/gtest.h>

namespace aq {
namespace {

// Dresses one location with a crowd of ten, then changes the static quality level and steps the
// engine before each count, so the same fish are checked going away and coming back.
TEST(CrowdQuality, EachLevelSwimsItsShareOfTheCrowd) {
    Engine engine;
    Scene& location = engine.CreateScene("Location0");
    engine.BuildInScene(location, [] { SceneObject::Create("Ground")->AddComponent<GroundCollider>(); });
    LocationLook look;
    look.crowd = 10;
    ASSERT_TRUE(DressScene(engine, location, look));
    FishArea* area = nullptr;
    engine.forEachLoadedObject([&](SceneObject& o) {
        if (!area) area = o.GetComponent<FishArea>();
        return true;
    });
    ASSERT_TRUE(area);
    auto swimming = [&] {
        int n = 0;
        // Fish put away stay in the list as inactive objects, so the list's size cannot tell how
        // many swim.
        for (const auto& f : area->fishes)
            if (f && f->gameObject().activeSelf()) ++n;
        return n;
    };
    engine.Step(0.02f);
    ASSERT_EQ(area->fishes.size(), 10u);
    EXPECT_EQ(swimming(), 10);

    for (int level : {0, 2, 3, 5}) {
        SCOPED_TRACE(QualitySettings::LevelName(level));
        QualitySettings::SetQualityLevel(level);
        engine.Step(0.02f);
        EXPECT_EQ(swimming(), QualitySettings::CrowdSize(10, level));
    }
    QualitySettings::SetQualityLevel(0);
    engine.Step(0.02f);
    // Takes the last fish as one that level 0 puts away; the assertion below stops the test if
    // that does not hold.
    Fish* resting = area->fishes.back().get();
    ASSERT_TRUE(resting && !resting->gameObject().activeSelf());
    const Vector3 before = resting->transform().position();
    // Twenty steps of 0.05 add up to one simulated second, time enough for a fish still swimming
    // to leave its spot.
    for (int i = 0; i < 20; ++i) engine.Step(0.05f);
    EXPECT_EQ(resting->transform().position(), before) << "a fish put away does not swim";
    QualitySettings::SetQualityLevel(5);
    engine.Step(0.02f);
    EXPECT_EQ(swimming(), 10);
}

} // namespace
} // namespace aq
