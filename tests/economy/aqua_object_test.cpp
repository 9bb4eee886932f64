/*
 * Checks how a single aquarium object grows, eats, names itself and pays. Objects come from the
 * fixture's Plant and Fish helpers, which register them with the game state, so most tests call
 * MakeGame first. Upgrades and restores are compared on separate objects because both change
 * yields in place. Feeding and paying go through the static balances of GameManager, which start
 * at 100 here, and refreshes are counted on the interface bar.
 */
#include "economy_fixture.h"

#include "platform/saturate.h"

using namespace aq;
using namespace aq::test;

namespace {

// ---- upgrades and restore -------------------------------------------------------------------------

struct UpgradeCase {
    const char* what;
    bool fish;
    int addMoney;
    float kofUpg;
    int afterOne, afterTwo; // addMoney after one and two upgrades
    int restoredAtTwo;      // addMoney after SetData(2, ...) on a fresh copy
};

class UpgradeTable : public EconomyTest, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(UpgradeTable, UpgradesTruncateEveryStepWhileARestoreTruncatesOnce) {
    const UpgradeCase& c = GetParam();
    MakeGame();
    auto make = [&]() -> AquaObject* {
        AquaObject* a =
            c.fish ? static_cast<AquaObject*>(Fish("Guppy", 0, 100, c.addMoney)) : Plant(c.addMoney);
        a->kofUpg = c.kofUpg;
        return a;
    };
    AquaObject* a = make();
    a->Upgrade();
    EXPECT_EQ(a->addMoney, c.afterOne);
    EXPECT_EQ(a->level, 1);
    a->Upgrade();
    EXPECT_EQ(a->addMoney, c.afterTwo);
    EXPECT_EQ(a->level, 2);

    // A fresh object is needed, since SetData scales the yield it finds and the first one has
    // already grown.
    AquaObject* restored = make();
    restored->SetData(2, 7);
    EXPECT_EQ(restored->addMoney, c.restoredAtTwo);
    EXPECT_EQ(restored->level, 2);
    EXPECT_EQ(restored->hunger, 7);
}

// A fish doubles as well at each level: 10 x 2 x 1.25 = 25, then 62.5 -> 62, and restored 10 x 4 x
// 1.5625 = 62.5 -> 62. The last row overflows at the first upgrade and has to stay at the maximum
// through the second.
INSTANTIATE_TEST_SUITE_P(
    Yields, UpgradeTable,
    ::testing::Values(UpgradeCase{"fish doubles before the factor", true, 10, 1.25f, 25, 62, 62},
                      UpgradeCase{"plant", false, 10, 1.25f, 12, 15, 15},
                      UpgradeCase{"a reload raises the plant's yield", false, 9, 1.25f, 11, 13, 14},
                      UpgradeCase{"fish with factor 1.5", true, 10, 1.5f, 30, 90, 90},
                      UpgradeCase{"plant with factor 1.5", false, 10, 1.5f, 15, 22, 22},
                      UpgradeCase{"a yield past the range stays at the maximum", true, 1500000000, 1.25f,
                                  kIntMax, kIntMax, kIntMax}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The full need grows by a fifth per level, 100 -> 120 -> 144. The bonus rates stay put here,
// whereas a restore scales them.
TEST_F(EconomyTest, EachUpgradeRaisesTheNeedAndKeepsTheBonusRates) {
    MakeGame();
    for (bool fish : {false, true}) {
        SCOPED_TRACE(fish ? "fish" : "plant");
        AquaObject* a = fish ? static_cast<AquaObject*>(Fish()) : Plant(0, 0, 0.2f, 0.1f);
        a->addMoneyPrem = 0.2f;
        a->addFoodPrem = 0.1f;
        EXPECT_EQ(a->hungerStart, 100);
        // Starting from zero proves that the upgrade refills hunger to the new need.
        a->hunger = 0;
        a->Upgrade();
        EXPECT_EQ(a->hungerStart, 120);
        EXPECT_EQ(a->hunger, 120);
        a->Upgrade();
        EXPECT_EQ(a->hungerStart, 144);
        EXPECT_FLOAT_EQ(a->addMoneyPrem, 0.2f);
        EXPECT_FLOAT_EQ(a->addFoodPrem, 0.1f);
    }
}

TEST_F(EconomyTest, TheBaseUpgradeDoublesForFishLikeTheFishOwnOverride) {
    MakeGame();
    FishBehaviour* a = Fish("Guppy", 0, 100, 10);
    FishBehaviour* b = Fish("Guppy", 0, 100, 10);
    // An odd yield shows the order of steps: doubling first gives 7.5 -> 7, while truncating 3 x
    // 1.25 to 3 before doubling would give 6.
    a->addFood = b->addFood = 3;
    // The qualified name bypasses virtual dispatch, so the base version runs on a real fish.
    a->AquaObject::Upgrade();
    b->Upgrade();
    EXPECT_EQ(a->addMoney, b->addMoney);
    EXPECT_EQ(a->addFood, b->addFood);
    EXPECT_EQ(a->addFood, 7); // 1.25 x 6 = 7.5
    EXPECT_EQ(a->hungerStart, b->hungerStart);
}

// Level 2 multiplies a fish's yields and rates by (2 x 1.25)^2 = 6.25, and its need by 1.2^2 =
// 1.44. Rates keep their fraction, so 0.1 becomes 0.625, while whole yields are cut.
TEST_F(EconomyTest, RestoringAFishScalesNeedYieldsAndBonusRates) {
    MakeGame();
    FishBehaviour* f = Fish("Guppy", 0, 100, 10);
    f->addFood = 1;
    f->addMoneyPrem = 0.1f;
    f->addFoodPrem = 0.04f;
    f->SetData(2, 7);
    EXPECT_EQ(f->hungerStart, 144);
    EXPECT_EQ(f->hunger, 7);
    EXPECT_EQ(f->addMoney, 62);
    EXPECT_EQ(f->addFood, 6); // 6.25 truncated
    EXPECT_FLOAT_EQ(f->addMoneyPrem, 0.625f);
    EXPECT_FLOAT_EQ(f->addFoodPrem, 0.25f);

    // At level 0 the scale is 1, so only hunger changes.
    AquaObject* p = Plant(10);
    p->SetData(0, 33);
    EXPECT_EQ(p->hungerStart, 100);
    EXPECT_EQ(p->addMoney, 10);
    EXPECT_EQ(p->hunger, 33);
}

// ---- feeding --------------------------------------------------------------------------------------

struct Meal {
    int hunger, food, offer;
    int hungerAfter, foodAfter;
};

// The amount eaten is the smallest of need, balance and offer. With hunger 5, food 2 and offer 5
// it is 2, which leaves hunger 3 and food 0.
TEST_F(EconomyTest, EatMeNeverTakesMoreThanTheNeedOrTheOffer) {
    MakeGame();
    const Meal meals[] = {
        {3, 100, 5, 0, 97}, {10, 100, 4, 6, 96}, {5, 2, 5, 3, 0}, {5, 5, 5, 0, 0}, {0, 10, 4, 0, 10},
    };
    for (const Meal& m : meals) {
        SCOPED_TRACE(testing::Message()
                     << "hunger " << m.hunger << " food " << m.food << " offer " << m.offer);
        AquaObject* a = Plant();
        a->hunger = m.hunger;
        // EatMe lowers the balance it is given, so a local keeps the game's own balances out of
        // the table.
        int balance = m.food;
        a->EatMe(balance, m.offer);
        EXPECT_EQ(a->hunger, m.hungerAfter);
        EXPECT_EQ(balance, m.foodAfter);
    }
}

TEST_F(EconomyTest, FishEatFoodPlantsAreFedMoneyAndFixedDecorationsNothing) {
    MakeGame();
    // A need of 3 against an offer of 5 takes 3, so food falls from 100 to 97 and money is
    // untouched.
    FishBehaviour* fish = Fish("Guppy", 0, 3);
    GameManager::Nourish(5, fish);
    EXPECT_EQ(fish->hunger, 0);
    EXPECT_EQ(GameManager::food, 97);
    EXPECT_EQ(GameManager::money, 100);

    FishBehaviour* second = Fish("Guppy", 0, 3);
    GameManager::food = 2;
    GameManager::Nourish(5, second);
    EXPECT_EQ(second->hunger, 1);
    EXPECT_EQ(GameManager::food, 0);

    AquaObject* plant = Plant();
    GameManager::Nourish(5, plant);
    EXPECT_EQ(plant->hunger, 95);
    EXPECT_EQ(GameManager::money, 95);

    AquaObject* decor = Plant();
    decor->upgradeble = false;
    GameManager::Nourish(5, decor);
    EXPECT_EQ(decor->hunger, 100);
    EXPECT_EQ(GameManager::money, 95);
    // Both overloads have to accept null without a crash.
    GameManager::Nourish(5, nullptr);
    GameManager::Nourish(nullptr);
}

// The portion comes from whole-number division of the need: 100 / 20 = 5, but anything below 20
// gives 0 and such a fish is not fed by this overload.
TEST_F(EconomyTest, TheStandardPortionIsOneTwentiethOfTheFullNeed) {
    MakeGame();
    FishBehaviour* big = Fish("Guppy", 0, 100);
    GameManager::Nourish(big);
    EXPECT_EQ(big->hunger, 95);
    EXPECT_EQ(GameManager::food, 95);

    FishBehaviour* small = Fish("Guppy", 0, 19);
    GameManager::Nourish(small);
    EXPECT_EQ(small->hunger, 19) << "19 / 20 offers nothing";
    EXPECT_EQ(GameManager::food, 95);
}

// ---- title ----------------------------------------------------------------------------------------

TEST_F(EconomyTest, FishTakeTheirTitleFromTheSchoolMemberAndLookItUpOnce) {
    MakeGame();
    SceneObject* o = SceneObject::Create("member");
    // The object stays inactive until both titles are set, so waking it already finds the member
    // beside the stale title.
    o->SetActive(false);
    o->AddComponent<SchoolChild>()->title = "Clownfish";
    auto* f = o->AddComponent<FishBehaviour>();
    f->setTitle("stale");
    o->SetActive(true);
    EXPECT_EQ(f->title(), "Clownfish");
    o->GetComponent<SchoolChild>()->title = "Blue tang";
    EXPECT_EQ(f->title(), "Blue tang") << "the member's title is copied on every read";

    AquaObject* plant = Plant();
    // This first read does the lookup and finds no member, which settles the result for later
    // reads.
    EXPECT_EQ(plant->title(), "Plant");
    plant->gameObject().AddComponent<SchoolChild>()->title = "late";
    EXPECT_EQ(plant->title(), "Plant") << "the member lookup is not retried";
}

TEST_F(EconomyTest, PayingOneObjectAddsItsYieldsWithRefreshes) {
    GameManager* g = MakeGame();
    AquaObject* p = Plant(4, 6);
    // Counted after the plant exists, so only the two refreshes of AddResource, one per balance,
    // are measured.
    const int before = Bar(g)->textUpdates;
    p->AddResource();
    EXPECT_EQ(GameManager::money, 104);
    EXPECT_EQ(GameManager::food, 106);
    EXPECT_EQ(Bar(g)->textUpdates - before, 2);
}

} // namespace
