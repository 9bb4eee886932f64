// Quality levels and scene texts that follow the current language.
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/localization.h"
#include "platform/localized_text.h"
#include "platform/log.h"
#include "platform/quality.h"
#include "platform/render.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace aq;

namespace {

TEST(Quality, SixNamedLevelsTheLastTheDefaultAndTheLowestDrawLess) {
    const char* names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(QualitySettings::LevelName(i), names[i]);
    EXPECT_EQ(QualitySettings::LevelName(6), "");
    EXPECT_EQ(QualitySettings::LevelName(-1), "");
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 5);
    QualitySettings::SetQualityLevel(9);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 5);
    QualitySettings::SetQualityLevel(0);
    EXPECT_EQ(QualitySettings::Current().bubbleCount, 0);
    EXPECT_LT(QualitySettings::Current().resolutionScale, QualitySettings::Render(5).resolutionScale);
    QualitySettings::SetQualityLevel(5);
}

// What the renderer does with a frame at each level, for a 400 x 800 view of the default water.
TEST(Quality, EachLevelDrawsItsOwnSceneAndNoLevelDrawsLessThanTheOneBelow) {
    struct Row {
        int width, height, causticLayers;
        bool fog, shadows, shafts, sway;
        int bubbles, crowdOfTen;
    };
    const Row rows[] = {
        {160, 320, 0, false, false, false, false, 0, 3}, // Fastest: a sixth of the pixels, flat water
        {220, 440, 0, true, false, false, true, 0, 5},   // Fast
        {300, 600, 1, true, true, false, true, 40, 6},   // Simple
        {340, 680, 1, true, true, true, true, 120, 8},   // Good
        {400, 800, 1, true, true, true, true, 300, 10},  // Beautiful
        {400, 800, 2, true, true, true, true, 600, 10},  // Fantastic
    };
    const WaterLook water;
    ScenePass below;
    for (int level = 0; level < QualitySettings::kLevelCount; ++level) {
        SCOPED_TRACE(QualitySettings::LevelName(level));
        const Row& r = rows[level];
        const ScenePass p = PlanScenePass(QualitySettings::Render(level), water, 400, 800);
        EXPECT_EQ(p.width, r.width);
        EXPECT_EQ(p.height, r.height);
        EXPECT_EQ(p.causticLayers, r.causticLayers);
        EXPECT_FLOAT_EQ(p.causticStrength, r.causticLayers > 0 ? water.causticStrength : 0.f);
        EXPECT_FLOAT_EQ(p.fogDensity, r.fog ? water.fogDensity : 0.f);
        EXPECT_EQ(p.shadows, r.shadows);
        EXPECT_EQ(p.lightShafts, r.shafts);
        EXPECT_FLOAT_EQ(p.motionScale, r.sway ? 1.f : 0.f);
        EXPECT_EQ(p.bubbleCap, r.bubbles);
        EXPECT_EQ(QualitySettings::CrowdSize(10, level), r.crowdOfTen);
        if (level > 0) {
            // Levels must differ from their neighbours, and only upward.
            const bool more = p.width > below.width || p.causticLayers > below.causticLayers ||
                              p.fogDensity > below.fogDensity || p.shadows > below.shadows ||
                              p.lightShafts > below.lightShafts || p.motionScale > below.motionScale ||
                              p.bubbleCap > below.bubbleCap;
            EXPECT_TRUE(more);
            EXPECT_GE(p.width, below.width);
            EXPECT_GE(p.causticLayers, below.causticLayers);
            EXPECT_GE(p.bubbleCap, below.bubbleCap);
        }
        below = p;
    }
    // Out-of-range levels take the nearest; a crowd never vanishes nor grows past the location's.
    EXPECT_EQ(PlanScenePass(QualitySettings::Render(-3), water, 400, 800).width, 160);
    EXPECT_EQ(QualitySettings::CrowdSize(1, 0), 1);
    EXPECT_EQ(QualitySettings::CrowdSize(0, 5), 0);
    EXPECT_EQ(QualitySettings::CrowdSize(16, 99), 16);
    EXPECT_EQ(PlanScenePass(QualitySettings::Render(0), water, 1, 1).width, 1);
}

// A school's bubbles come from one system moved fish by fish within a frame: each emit keeps
// its own place, so no bubbles rise from the last fish's spot alone or where no fish swims.
TEST(Particles, EveryEmitKeepsItsPlaceAndTheRecordStaysBounded) {
    Engine engine;
    SceneObject* o = SceneObject::Create("Bubbles");
    ParticleSystem* p = o->AddComponent<ParticleSystem>();
    o->transform().setPosition(Vector3(1.f, 2.f, 3.f));
    p->Emit(2);
    p->Emit(0); // nothing emitted, nothing recorded
    o->transform().setPosition(Vector3(-4.f, 1.f, 0.f));
    p->Emit(3);
    auto e = p->TakeEmissions();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].position, Vector3(1.f, 2.f, 3.f));
    EXPECT_EQ(e[0].count, 2);
    EXPECT_EQ(e[1].position, Vector3(-4.f, 1.f, 0.f));
    EXPECT_EQ(e[1].count, 3);
    EXPECT_TRUE(p->TakeEmissions().empty());
    for (size_t i = 0; i < ParticleSystem::kEmissionsKept + 10; ++i) {
        o->transform().setPosition(Vector3(static_cast<float>(i), 0.f, 0.f));
        p->Emit(1);
    }
    e = p->TakeEmissions();
    ASSERT_EQ(e.size(), ParticleSystem::kEmissionsKept);
    EXPECT_FLOAT_EQ(e.back().position.x, static_cast<float>(ParticleSystem::kEmissionsKept + 9));
    EXPECT_EQ(p->emittedCount(), static_cast<long>(5 + ParticleSystem::kEmissionsKept + 10));
}

// Pellets sink from above the fish, ahead of it, and the drop is gone after its life.
TEST(Effects, FoodSinksAheadOfTheFishAndBurstsEndOnTheirOwn) {
    Engine engine;
    const Vector3 fish(2.f, 4.f, 0.f);
    SceneObject* drop = DropFood(fish, Vector3(1.f, 0.f, 0.f));
    SceneObject* burst = Sparkle(fish, Color::white, 1.f);
    FoodDrop* f = drop->GetComponent<FoodDrop>();
    ASSERT_FALSE(f->pellets.empty());
    float startY = 0.f;
    for (const auto& p : f->pellets) {
        EXPECT_GT(p.position.y, fish.y);
        EXPECT_GT(p.position.x, fish.x) << "ahead of the fish";
        startY += p.position.y;
    }
    for (int i = 0; i < 50; ++i) engine.Step(0.02f);
    float nowY = 0.f;
    for (const auto& p : f->pellets) nowY += p.position.y;
    EXPECT_LT(nowY, startY - 0.3f * static_cast<float>(f->pellets.size()));
    Ref<SceneObject> d = drop, b = burst;
    for (int i = 0; i < 150; ++i) engine.Step(0.02f);
    EXPECT_FALSE(d) << "the food is gone";
    EXPECT_FALSE(b) << "the burst is gone";
}

// Fish kinds the shop sells each have a palette colour of their own, bright against the water.
TEST(Palette, FishKindsAreBrightAndDistinct) {
    const char* kinds[] = {"fish/guppy",    "fish/neon_tetra", "fish/angelfish", "fish/discus",
                           "fish/cichlid",  "fish/arowana",    "fish/clownfish", "fish/blue_tang",
                           "fish/lionfish", "fish/seahorse",   "fish/manta_ray"};
    std::vector<Color> seen;
    for (const char* k : kinds) {
        SCOPED_TRACE(k);
        KindColors c;
        ASSERT_TRUE(FishPalette(k, c));
        EXPECT_EQ(NameColor(k), c.body) << "icons and meshes agree";
        EXPECT_GE(std::max({c.body.r, c.body.g, c.body.b}), 0.85f) << "bright";
        for (const Color& o : seen) {
            const float d = std::fabs(o.r - c.body.r) + std::fabs(o.g - c.body.g) + std::fabs(o.b - c.body.b);
            EXPECT_GT(d, 0.4f) << "too close to another kind";
        }
        seen.push_back(c.body);
    }
    KindColors unused;
    EXPECT_FALSE(FishPalette("plant/kelp", unused));
}

TEST(LocalizedText, ShowsItsKeyAndFollowsALanguageSwitchInTheSameFrame) {
    Engine engine;
    Localization::LoadText(R"({"English": {"Shop": "Shop"}, "Russian": {"Shop": "Магазин"}})");
    Localization::SetLanguage(Language::English);
    SceneObject* o = CreateWidget("Caption", nullptr);
    Text* t = o->AddComponent<Text>();
    o->AddComponent<LocalizedText>()->key = "Shop";
    engine.Step(0.1f);
    EXPECT_EQ(t->text, "Shop");
    Localization::SetLanguage(Language::Russian);
    engine.Step(0.1f);
    EXPECT_EQ(t->text, "Магазин");
    // An inactive label catches up when it is shown again.
    o->SetActive(false);
    // No Step runs between this switch and the check, so the new text has to come from
    // SetActive(true) itself, not from the next frame.
    Localization::SetLanguage(Language::English);
    o->SetActive(true);
    EXPECT_EQ(t->text, "Shop");
    // The language is static as well and outlives the local engine.
    Localization::Reset();
}

TEST(Localization, ANameShowsThroughTheKeyOfItsLettersOrAsItIs) {
    Engine engine;
    Localization::LoadText(
        R"({"English": {"Neontetra": "Neon tetra"}, "Russian": {"Neontetra": "Неоновая тетра"}})");
    Log::Clear();
    Localization::SetLanguage(Language::Russian);
    EXPECT_EQ(Localization::NameText("Neon tetra"), "Неоновая тетра");
    // A name from newer data than the table shows untranslated, and is no error.
    EXPECT_EQ(Localization::NameText("Blue tang"), "Blue tang");
    EXPECT_EQ(Localization::TextOr("Times", "x"), "x");
    EXPECT_FALSE(Log::Contains("Localization", LogLevel::Error));
}

} // namespace
