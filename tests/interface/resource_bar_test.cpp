/*
 * Checks the texts of the resource bar, then a few behaviours of the interface as a whole: a
 * duplicate manager, the translation switch and the Space key. Tests that write yields straight
 * into spawned objects call TextUpdate themselves before reading the bar. Changes made through
 * GameManager::AddMoney need no such call, since they refresh the bar on their own.
 */
#include "interface/word_ids.h"
#include "interface_fixture.h"

using namespace aq;
using namespace aq::test;

namespace {

struct BarCase {
    const char* what;
    float bonus;
    int income;
    const char* kof;
    const char* perSecond;
};
// GoogleTest finds this overload by argument type and prints the case description instead of the
// raw bytes of the struct.
void PrintTo(const BarCase& c, std::ostream* os) {
    *os << c.what;
}

class BarTable : public InterfaceTest, public ::testing::WithParamInterface<BarCase> {};

// The same bonus and income on the money and the food side.
TEST_P(BarTable, MultipliersAreRoundedToTwoDecimalsAndScaleTheShownIncome) {
    const BarCase& c = GetParam();
    Build();
    // The row with zero income and zero bonus spawns nothing, so it covers the sums over no
    // objects at all.
    if (c.income != 0 || c.bonus != 0.f) {
        AquaObject* money = Spawn(PlantTemplate("Moss", 1));
        money->addMoney = c.income;
        money->addMoneyPrem = c.bonus;
        AquaObject* food = Spawn(PlantTemplate("Fern", 2));
        food->addFood = c.income;
        food->addFoodPrem = c.bonus;
    }
    im->TextUpdate();
    EXPECT_EQ(TextOf("Text (AddMoneyKof)"), c.kof);
    EXPECT_EQ(TextOf("Text (AddMoney)"), c.perSecond);
    EXPECT_EQ(TextOf("Text (AddFoodKof)"), c.kof);
    EXPECT_EQ(TextOf("Text (AddFood)"), c.perSecond);
}

// The income is scaled by the multiplier already rounded. With 0.135 the multiplier 1.135 becomes
// 1.14 and 100 gives 114, where the unrounded value would give 113. 1.125 is exact in binary, so
// it is a true tie and goes to 1.12. 3 x 1.1 = 3.3 is cut to 3, and 1500000000 x 1.5 = 2250000000
// is capped at the int maximum.
INSTANTIATE_TEST_SUITE_P(Bar, BarTable,
                         ::testing::Values(BarCase{"an empty aquarium", 0.f, 0, "x1", "+0/s"},
                                           BarCase{"a tie rounds to even", 0.125f, 100, "x1.12", "+112/s"},
                                           BarCase{"3.3 is truncated", 0.1f, 3, "x1.1", "+3/s"},
                                           BarCase{"0.135 rounds up", 0.135f, 100, "x1.14", "+114/s"},
                                           BarCase{"an income past the range shows the maximum", 0.5f,
                                                   1500000000, "x1.5", "+2147483647/s"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(InterfaceTest, TheBarShowsBalancesWithoutGroupingAndTheFishCountAgainstCapacity) {
    Build(GameSetup().Money(1500).Food(42).Almaze(7).MaxFish(10));
    AquaObject* guppy = FishTemplate("Guppy", 1);
    // Only the seven copies count towards 7/10; the template does not.
    for (int i = 0; i < 7; ++i) Spawn(guppy);
    im->TextUpdate();
    EXPECT_EQ(TextOf("Text (Money)"), "$1500");
    EXPECT_EQ(TextOf("Text (Food)"), "42");
    EXPECT_EQ(TextOf("Text (Almaze)"), "7");
    EXPECT_EQ(TextOf("Text (FishCount)"), "7/10");

    // Every balance change refreshes the bar through the registered interface.
    GameManager::AddMoney(-1500);
    EXPECT_EQ(TextOf("Text (Money)"), "$0");
    // The balance is not clamped at zero, and the minus sign stands after the currency mark.
    GameManager::AddMoney(-3);
    EXPECT_EQ(TextOf("Text (Money)"), "$-3");
}

TEST_F(InterfaceTest, TheShownMultiplierFollowsTheDeviceDecimalSeparator) {
    Build();
    Spawn(PlantTemplate("Moss", 1))->addMoneyPrem = 0.5f;
    NumberFormat::SetDecimalSeparator(',');
    im->TextUpdate();
    // The separator is shared state outside the scene, so it is put back at once for the tests
    // that follow.
    NumberFormat::SetDecimalSeparator('.');
    EXPECT_EQ(TextOf("Text (AddMoneyKof)"), "x1,5");
}

TEST_F(InterfaceTest, ASecondInterfaceRemovesItsOwnObjectAndTheFirstKeepsWorking) {
    Build(GameSetup().Money(10));
    SceneObject* extra = SceneObject::Create("Game2");
    extra->AddComponent<InterfaceManager>();
    // The Ref turns false once the object is destroyed, which the raw pointer cannot show. Removal
    // is checked only after the next frame.
    Ref<SceneObject> extraRef = extra;
    EXPECT_EQ(InterfaceManager::_single.get(), im);
    engine.Step(kFrame);
    EXPECT_FALSE(extraRef);
    GameManager::AddMoney(5);
    EXPECT_EQ(TextOf("Text (Money)"), "$15");
    EXPECT_EQ(InterfaceManager::_single.get(), im);
}

TEST_F(InterfaceTest, TranslateOffGivesNoneForEveryKey) {
    AquaObject* guppy = FishTemplate("Guppy", 1);
    Build(GameSetup().Fish({guppy}));
    EXPECT_EQ(im->GetTranslate("level"), "level");
    // The flag takes effect on the next lookup, with no need to rebuild the interface.
    im->translate = false;
    for (WordIDs k : {WordIDs::level, WordIDs::Free, WordIDs::Youbought, WordIDs::Error})
        EXPECT_EQ(im->GetTranslate(WordIDName(k)), "none") << WordIDName(k);
    // The shop's item names use the fixed placeholder of their own.
    im->BuyTextUpdate();
    EXPECT_EQ(im->buys[0]->nameTmp->text, "None");
}

TEST_F(InterfaceTest, ReleasingSpaceOpensTheAquariumList) {
    Build();
    EXPECT_FALSE(im->fishListGO->activeSelf());
    // The list opens on the release of the key, and the release is handled in the next frame.
    engine.input().releaseKey(KeyCode::Space);
    engine.Step(kFrame);
    EXPECT_TRUE(im->fishListGO->activeSelf());
}

} // namespace
