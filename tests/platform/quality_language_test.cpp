// Quality levels and scene texts that follow the current language.
#include "platform/engine.h"
#include "platform/localization.h"
#include "platform/localized_text.h"
#include "platform/log.h"
#include "platform/quality.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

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
    EXPECT_FALSE(QualitySettings::Current().bubbles);
    EXPECT_LT(QualitySettings::Current().resolutionScale, QualitySettings::Render(5).resolutionScale);
    QualitySettings::SetQualityLevel(5);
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
    Localization::SetLanguage(Language::English);
    o->SetActive(true);
    EXPECT_EQ(t->text, "Shop");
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
