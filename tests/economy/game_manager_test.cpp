/*
 * Checks the shared game state: timed income, balances, the single live instance, the list of
 * aquarium objects, merge partners and the creation of plants and fish. The balances are static
 * and can be used with no manager alive, while income, registry and creation need one from
 * MakeGame. Its first frame copies the starting balances and looks up the interface, input and
 * school, so a school has to exist before it and money set by hand has to come after it. Time
 * moves only through engine.Step and engine.Run, and destruction hooks run in the next step. Many
 * checks compare the bar's textUpdates before and after a call to count refreshes.
 */
#include "economy_fixture.h"

#include "platform/random.h"
#include "platform/saturate.h"

#include <memory>

using namespace aq;
using namespace aq::test;

namespace {

// The first tick is due waitResUpdate seconds after the first frame.
void RunToJustBeforeTick(Engine& e, float wait = 5.f) {
    // Stops one frame early, so that a single Step afterwards lands exactly on the tick.
    e.Run(wait - kFrame, kFrame);
}

// ---- income tick ----------------------------------------------------------------------------------

TEST_F(EconomyTest, IncomeTickPaysSumsTimesOnePlusRatesTruncated) {
    // Yields and rates are summed separately over the objects before they are multiplied: money is
    // (3 + 4) x (1 + 0.25 + 0.25) = 10.5 and food (2 + 5) x 1.1 = 7.7, both cut to whole numbers.
    GameManager* g = MakeGame();
    Plant(3, 2, 0.25f, 0.f);
    Plant(4, 5, 0.25f, 0.1f);
    RunToJustBeforeTick(engine);
    EXPECT_EQ(GameManager::money, 100) << "nothing is paid before the interval has passed";
    engine.Step(kFrame);
    EXPECT_EQ(GameManager::money, 110) << "(0.5 + 1) x 7 = 10.5, credited as 10";
    EXPECT_EQ(GameManager::food, 107) << "1.1 x 7 = 7.7";
    // Hunger plays no part: an unfed object pays the same.
    EXPECT_EQ(g->aquas.size(), 2u);
}

TEST_F(EconomyTest, IncomeTickRepeatsAndReadsTheIntervalAfresh) {
    GameManager* g = MakeGame();
    Plant(1);
    g->waitResUpdate = 2.f; // the running wait keeps its 5 s; the next run waits 2 s
    engine.Run(5.f, kFrame);
    EXPECT_EQ(GameManager::money, 101);
    // One frame short of the new 2 s wait, so nothing more is paid yet.
    engine.Run(2.f - kFrame, kFrame);
    EXPECT_EQ(GameManager::money, 101);
    engine.Step(kFrame);
    EXPECT_EQ(GameManager::money, 102);
    engine.Run(2.f, kFrame);
    EXPECT_EQ(GameManager::money, 103);
}

TEST_F(EconomyTest, EmptyAquariumStillRefreshesTheBarEveryTick) {
    GameManager* g = MakeGame();
    // No objects exist here, so every update counted comes from the tick itself.
    InterfaceManager* bar = Bar(g);
    const int before = bar->textUpdates;
    engine.Run(5.f, kFrame);
    EXPECT_EQ(GameManager::money, 100);
    EXPECT_EQ(GameManager::food, 100);
    // AddMoney(0) and AddFood(0) through the live interface, then the tick's own refresh.
    EXPECT_EQ(bar->textUpdates - before, 3);
}

// Ten seconds would cover two ticks. The balance can still be read because it is static and
// outlives the manager.
TEST_F(EconomyTest, IncomeStopsWithTheGameState) {
    GameManager* g = MakeGame();
    Plant(5);
    Destroy(&g->gameObject());
    engine.Run(10.f, kFrame);
    EXPECT_EQ(GameManager::money, 100);
}

TEST_F(EconomyTest, OtherLocationsOfTheSameKindArePaidThroughReload) {
    GameManager* g = MakeGame();
    auto loc = [](TipeLocations t, int m, int f, float mk, float fk) {
        auto d = std::make_shared<LocationData>();
        d->tipe = t;
        d->addMoney = m;
        d->addFood = f;
        d->addMoneyKof = mk;
        d->addFoodKof = fk;
        return d;
    };
    // The current record's own snapshot never counts: its objects are live and pay themselves.
    g->dataLocations = {loc(TipeLocations::Sea, 50, 50, 1.f, 1.f), loc(TipeLocations::River, 1000, 0, 0, 0),
                        loc(TipeLocations::Sea, 4, 6, 0.25f, 0.5f),
                        loc(TipeLocations::Sea, 3, 0, 0.25f, 0.f)};
    // Record 0 is a Sea location, so Reload switches tipeNow to Sea and skips the River record
    // with its 1000. Records 2 and 3 remain: money 4 + 3, food 6 + 0, rates 0.25 + 0.25 and 0.5 +
    // 0.
    g->locN = 0;
    g->Reload();
    EXPECT_EQ(g->tipeNow, TipeLocations::Sea);
    EXPECT_EQ(g->addMoneyOther, 7);
    EXPECT_EQ(g->addFoodOther, 6);
    EXPECT_FLOAT_EQ(g->addMoneyKofOther, 0.5f);
    EXPECT_FLOAT_EQ(g->addFoodKofOther, 0.5f);

    g->Reload(); // idempotent: the four fields are recomputed, not accumulated
    EXPECT_EQ(g->addMoneyOther, 7);
    EXPECT_EQ(g->addFoodOther, 6);
    EXPECT_FLOAT_EQ(g->addMoneyKofOther, 0.5f);

    // The live aquarium is empty, so this tick pays only what the other locations bring: 10.5 ->
    // 10 money and 9 food.
    RunToJustBeforeTick(engine);
    engine.Step(kFrame);
    EXPECT_EQ(GameManager::money, 110) << "1.5 x 7";
    EXPECT_EQ(GameManager::food, 109) << "1.5 x 6";

    int m = 0, f = 0;
    float mk = 0, fk = 0;
    Plant(2, 1, 0.1f, 0.f);
    // GetAddAll adds onto the variables passed in, and the last argument decides whether the other
    // locations join the live objects. Callers have to zero the variables first.
    g->GetAddAll(m, f, mk, fk, false);
    EXPECT_EQ(m, 2);
    EXPECT_FLOAT_EQ(mk, 0.1f);
    g->GetAddAll(m, f, mk, fk, true); // accumulators are not cleared
    EXPECT_EQ(m, 2 + 2 + 7);
    EXPECT_EQ(f, 1 + 1 + 6);
    EXPECT_FLOAT_EQ(mk, 0.1f + 0.1f + 0.5f);
}

TEST_F(EconomyTest, ReloadWithoutARecordForTheCurrentLocationPaysNothingFromElsewhere) {
    GameManager* g = MakeGame();
    // A leftover value shows that Reload clears the totals even when it finds no record.
    g->addMoneyOther = 9;
    g->locN = 2;
    // One record cannot serve index 2, so the lookup has to fail with a logged error.
    g->dataLocations = {std::make_shared<LocationData>()};
    g->Reload();
    EXPECT_EQ(g->addMoneyOther, 0);
    EXPECT_TRUE(Log::Contains("no record for location 2", LogLevel::Error));
}

// ---- balances -------------------------------------------------------------------------------------

struct Charge {
    int money, almaze, food; // balances before
    int getMoney, getAlmaze, getFood;
    bool ok;
};

// All three balances are checked before any is taken. With 100/4/100 and a charge of 10/5/0 only
// almaze is short, yet money keeps its 100. A charge equal to the balance succeeds and leaves 0.
TEST_F(EconomyTest, GetResourceIsAllOrNothing) {
    const Charge cases[] = {
        {9, 100, 100, 10, 0, 0, false}, {100, 100, 100, 0, 0, 0, true}, {10, 5, 3, 10, 5, 3, true},
        {100, 4, 100, 10, 5, 0, false}, {100, 100, 2, 10, 5, 3, false}, {100, 100, 100, 30, 20, 10, true},
    };
    for (const Charge& c : cases) {
        GameManager::money = c.money;
        GameManager::almaze = c.almaze;
        GameManager::food = c.food;
        SCOPED_TRACE(testing::Message()
                     << "balances " << c.money << "/" << c.almaze << "/" << c.food << " charge " << c.getMoney
                     << "/" << c.getAlmaze << "/" << c.getFood);
        EXPECT_EQ(GameManager::GetResource(c.getMoney, c.getAlmaze, c.getFood), c.ok);
        EXPECT_EQ(GameManager::money, c.ok ? c.money - c.getMoney : c.money);
        EXPECT_EQ(GameManager::almaze, c.ok ? c.almaze - c.getAlmaze : c.almaze);
        EXPECT_EQ(GameManager::food, c.ok ? c.food - c.getFood : c.food);
    }
}

// A refused charge changes neither the balance nor the bar, and a charge of exactly the balance is
// allowed.
TEST_F(EconomyTest, SingleBalanceChargesRefuseWhenShortAndRefreshWhenTaken) {
    GameManager* g = MakeGame();
    InterfaceManager* bar = Bar(g);
    GameManager::money = 9;
    int before = bar->textUpdates;
    EXPECT_FALSE(GameManager::GetMoney(10));
    EXPECT_EQ(GameManager::money, 9);
    EXPECT_EQ(bar->textUpdates, before);
    EXPECT_TRUE(GameManager::GetMoney(9));
    EXPECT_EQ(GameManager::money, 0);
    EXPECT_EQ(bar->textUpdates, before + 1);

    GameManager::almaze = 3;
    EXPECT_FALSE(GameManager::GetAlmaze(4));
    EXPECT_TRUE(GameManager::GetAlmaze(3));
    EXPECT_EQ(GameManager::almaze, 0);

    // Counted afresh, so refreshes from the almaze charges above do not enter the next checks.
    before = bar->textUpdates;
    GameManager::AddFood(-5, false);
    GameManager::AddAlmaze(7, false);
    EXPECT_EQ(bar->textUpdates, before) << "no refresh when upd is false";
    EXPECT_EQ(GameManager::food, 95);
    GameManager::AddMoney(1);
    EXPECT_EQ(bar->textUpdates, before + 1);
}

// MakeGame is left out on purpose: the static balances have to work while no manager or interface
// exists.
TEST_F(EconomyTest, BalancesChangeWithoutAnInterface) {
    GameManager::AddMoney(5);
    GameManager::AddFood(-200); // adding never refuses
    EXPECT_EQ(GameManager::money, 105);
    EXPECT_EQ(GameManager::food, -100);
}

// The first row would reach 3000000100, past the 32-bit maximum of 2147483647, so the sum has to
// stop there. The row 7 + -3 shows that ordinary sums are left alone.
TEST_F(EconomyTest, BalancesStopAtTheEndsOfTheRangeInsteadOfWrapping) {
    struct Case {
        int balance, add, want;
    } cases[] = {
        {1500000100, 1500000000, kIntMax},
        {kIntMax, 1, kIntMax},
        {-5, kIntMin, kIntMin},
        {kIntMin, -1, kIntMin},
        {7, -3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.balance << " + " << c.add);
        GameManager::money = GameManager::food = GameManager::almaze = c.balance;
        GameManager::AddMoney(c.add);
        GameManager::AddFood(c.add);
        GameManager::AddAlmaze(c.add);
        EXPECT_EQ(GameManager::money, c.want);
        EXPECT_EQ(GameManager::food, c.want);
        EXPECT_EQ(GameManager::almaze, c.want);
    }
    // Taking the most negative amount cannot be negated: it adds as much as fits.
    GameManager::money = GameManager::almaze = GameManager::food = 0;
    EXPECT_TRUE(GameManager::GetResource(kIntMin, kIntMin, kIntMin));
    EXPECT_EQ(GameManager::money, kIntMax);
    EXPECT_EQ(GameManager::almaze, kIntMax);
    EXPECT_EQ(GameManager::food, kIntMax);
}

TEST_F(EconomyTest, AHugeIncomeFillsTheBalanceToTheMaximum) {
    MakeGame();
    // Money earns 1500000001 on top of 1500000100 and passes the maximum. Food passes it twice
    // over, in the sum of two maximum yields and again through the factor 1.5.
    Plant(1500000000, kIntMax, 0.f, 0.5f);
    Plant(1, kIntMax); // the food sum itself would pass the range
    // Set after MakeGame, whose first frame would otherwise overwrite it with the starting
    // balance.
    GameManager::money = 1500000100;
    engine.Run(5.f, kFrame);
    EXPECT_EQ(GameManager::money, kIntMax);
    EXPECT_EQ(GameManager::food, kIntMax);
}

TEST_F(EconomyTest, FirstFrameCopiesStartingBalancesAndFindsPartners) {
    // This value has to vanish, since the first frame replaces it with the manager's own starting
    // money.
    GameManager::money = 7;
    GameManager* g = MakeGame(true, 250);
    EXPECT_EQ(GameManager::money, 250);
    EXPECT_EQ(GameManager::moneyStart, 250);
    EXPECT_EQ(GameManager::foodStart, 100);
    EXPECT_EQ(g->interfaceManager(), Bar(g));
    EXPECT_EQ(g->inputManager(), g->gameObject().GetComponent<InputManager>());
    EXPECT_EQ(g->school.get(), nullptr);
}

// ---- single instance ------------------------------------------------------------------------------

TEST_F(EconomyTest, ALiveEarlierGameStateWinsAndADestroyedOneCountsAsAbsent) {
    GameManager* first = MakeGame();
    GameManager::money = 500;
    // Woken but not stepped, so the claim on _single is checked before the duplicate's first
    // frame. Its starting money of 1 would show up in the balance if it were ever copied.
    GameManager* second = MakeGame(false, 1);
    // The Ref turns false once its object is destroyed, whereas the raw pointer could not be
    // tested after that.
    Ref<GameManager> secondRef(second);
    EXPECT_EQ(GameManager::_single.get(), first);
    engine.Step(kFrame);
    EXPECT_FALSE(secondRef) << "the duplicate removes its own scene object";
    EXPECT_EQ(GameManager::money, 500) << "the duplicate never resets the live balances";

    Destroy(&first->gameObject());
    // The step carries out the destruction, after which the slot counts as empty and a new manager
    // may take it.
    engine.Step(kFrame);
    EXPECT_FALSE(GameManager::_single);
    GameManager* third = MakeGame(true, 40);
    EXPECT_EQ(GameManager::_single.get(), third);
    EXPECT_EQ(GameManager::money, 40);
}

// ---- registry -------------------------------------------------------------------------------------

TEST_F(EconomyTest, ObjectsRegisterAtCreationAndOnlyFishCount) {
    // The list keeps the order of creation, and both kinds enter it, but only the fish raises
    // nowFish.
    GameManager* g = MakeGame();
    AquaObject* p = Plant();
    FishBehaviour* f = Fish();
    ASSERT_EQ(g->aquas.size(), 2u);
    EXPECT_EQ(g->aquas[0].get(), p);
    EXPECT_EQ(g->aquas[1].get(), f);
    EXPECT_EQ(g->nowFish, 1);
    EXPECT_EQ(f->hungerStart, 100) << "the full need is taken from hunger at creation";
    Destroy(&f->gameObject());
    engine.Step(kFrame);
    EXPECT_EQ(g->nowFish, 0);
    EXPECT_EQ(g->aquas.size(), 1u);
}

// List and count change at different moments: DestroyAllAqua empties the list at once, but the two
// old fish lower nowFish only in the next step. A fish loaded between them gives 2 + 1 = 3, then 3
// - 2 = 1, and its own entry has to survive the late hooks.
TEST_F(EconomyTest, DestroyAllThenLoadInTheSameFrameCountsFishUpThenDown) {
    GameManager* g = MakeGame();
    Fish();
    Fish();
    Plant();
    ASSERT_EQ(g->nowFish, 2);
    g->DestroyAllAqua();
    EXPECT_TRUE(g->aquas.empty());
    EXPECT_EQ(g->nowFish, 2) << "the count falls only when the destruction hooks run";
    FishBehaviour* loaded = Fish();
    EXPECT_EQ(g->nowFish, 3);
    engine.Step(kFrame);
    EXPECT_EQ(g->nowFish, 1);
    ASSERT_EQ(g->aquas.size(), 1u);
    EXPECT_EQ(g->aquas[0].get(), loaded);

    // A fish no longer in the list still lowers the count.
    FishBehaviour* stray = Fish();
    // Drops the fish from the list without touching nowFish, which is 2 at this point.
    g->aquas.pop_back();
    g->RemoveAqua(stray);
    EXPECT_EQ(g->nowFish, 1);
    // Removing a plant leaves the fish count as it is.
    g->RemoveAqua(Plant());
    EXPECT_EQ(g->nowFish, 1);
}

// The limit is reached at one fish, yet a plant still fits. AddMaxFish raises the limit by 5, from
// 1 to 6, and refreshes the bar once.
TEST_F(EconomyTest, CapacityBindsFishOnly) {
    GameManager* g = MakeGame();
    g->maxFish = 1;
    AquaObject* p = Plant();
    FishBehaviour* f = Fish();
    ASSERT_EQ(g->nowFish, g->maxFish);
    EXPECT_TRUE(g->isNotFull(p));
    EXPECT_FALSE(g->isNotFull(f));
    InterfaceManager* bar = Bar(g);
    const int before = bar->textUpdates;
    g->AddMaxFish();
    EXPECT_EQ(g->maxFish, 6);
    EXPECT_EQ(bar->textUpdates, before + 1);
    EXPECT_TRUE(g->isNotFull(f));
}

// ---- merge partner and selection -----------------------------------------------------------------

TEST_F(EconomyTest, MergePartnerHasTheSameTitleAndLevelAndTheLowestHunger) {
    GameManager* g = MakeGame();
    FishBehaviour* a = Fish("Guppy", 0, 10);
    FishBehaviour* b = Fish("Guppy", 0, 10);
    // This fish and the next have hunger 0, lower than any true candidate, so either would win if
    // level or title were ignored.
    Fish("Guppy", 1, 0);      // other level
    Fish("Neon tetra", 0, 0); // other title
    AquaObject* plant = Plant();
    EXPECT_EQ(g->FindSelect2(a), b);
    EXPECT_EQ(g->FindSelect2(b), a) << "ties go to the earlier one, but never to the fish itself";
    FishBehaviour* c = Fish("Guppy", 0, 10);
    EXPECT_EQ(g->FindSelect2(c), a) << "on equal hunger the earliest registered wins";
    FishBehaviour* hungry = Fish("Guppy", 0, 3);
    EXPECT_EQ(g->FindSelect2(a), hungry);
    // The cast selects the overload for the base type, which has to find the same partner for a
    // fish and none for a plant.
    EXPECT_EQ(g->FindSelect2(static_cast<AquaObject*>(a)), hungry);
    EXPECT_EQ(g->FindSelect2(plant), nullptr);
    // A bare nullptr would not say which overload is meant.
    EXPECT_EQ(g->FindSelect2(static_cast<FishBehaviour*>(nullptr)), nullptr);
}

TEST_F(EconomyTest, ALoneFishHasNoPartner) {
    GameManager* g = MakeGame();
    // Hunger 0 makes it the best match by value, so only the rule against choosing itself leaves
    // no partner.
    FishBehaviour* a = Fish("Guppy", 0, 0);
    EXPECT_EQ(g->FindSelect2(a), nullptr);
}

TEST_F(EconomyTest, SelectLastPicksTheLastFishInTheList) {
    GameManager* g = MakeGame();
    InputManager* in = g->inputManager().get();
    Plant();
    g->SetSelectLast();
    EXPECT_FALSE(in->selectNow) << "nothing without a fish";
    Fish();
    FishBehaviour* last = Fish();
    // A plant at the end of the list shows that the search passes over it to the last fish.
    Plant();
    g->SetSelectLast();
    EXPECT_EQ(in->selectNow.get(), last);
    EXPECT_TRUE(in->moveSelect);
}

// ---- creation ------------------------------------------------------------------------------------

TEST_F(EconomyTest, APlantIsDroppedOntoTheGroundBelowARandomPointNearTheSpawn) {
    GameManager* g = MakeGame();
    // The manager's turn of 90 degrees has to reappear as the heading of the new plant.
    g->transform().setRotation(Euler(Vector3(0.f, 90.f, 0.f)));
    MakeGround();
    SceneObject* t = CreateTemplate("Hornwort");
    auto* tmpl = t->AddComponent<AquaObject>();
    tmpl->addFood = 2;

    // The offset is drawn as a point in the sphere, then its scale in [0, 2].
    RandomSource probe = Random::source();
    // probe is a copy of the random source, so these draws predict the result without advancing
    // the game's own sequence. It has to be copied before CreateAquaObject and drawn from in the
    // same order, point first and scale second.
    const Vector3 dir = probe.InsideUnitSphere();
    const float r = probe.Range(0.f, 2.f);
    const Vector3 expected = g->point->position() + r * dir;

    AquaObject* made = g->CreateAquaObject(tmpl);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, tmpl);
    EXPECT_FLOAT_EQ(made->transform().position().x, expected.x);
    EXPECT_FLOAT_EQ(made->transform().position().z, expected.z);
    // The spawn point is at height 4, but the plant ends up on the ground at 0; only x and z
    // follow the random offset.
    EXPECT_FLOAT_EQ(made->transform().position().y, 0.f);
    EXPECT_NEAR(made->transform().eulerAngles().y, 90.f, 1e-3f);
    EXPECT_EQ(made->pref.get(), tmpl);
    ASSERT_EQ(g->aquas.size(), 1u);
    EXPECT_EQ(g->aquas[0].get(), made);
    EXPECT_TRUE(Log::Contains("Hornwort"));
    EXPECT_FALSE(Log::Contains("mimo"));
}

TEST_F(EconomyTest, APlantThatFindsNoGroundIsNotCreated) {
    GameManager* g = MakeGame();
    MakeGround(0); // ground on a layer outside llGround
    SceneObject* t = CreateTemplate("Kelp");
    auto* tmpl = t->AddComponent<AquaObject>();
    EXPECT_EQ(g->CreateAquaObject(tmpl), nullptr);
    EXPECT_TRUE(g->aquas.empty());
    // Guards the size() - 2 below, which would wrap round on a shorter log.
    ASSERT_GE(Log::lines().size(), 2u);
    const auto& lines = Log::lines();
    EXPECT_EQ(lines[lines.size() - 2].text, "mimo");
    EXPECT_EQ(lines.back().text, "Kelp") << "the template's name follows in both cases";
    EXPECT_EQ(g->CreateAquaObject(nullptr), nullptr);
}

// Adds a school to the economy fixture. MakeSchool has to run before Template, which writes to the
// school, and before MakeGame, whose first frame looks for it.
class SchoolTest : public EconomyTest {
protected:
    SchoolController* school = nullptr;
    // Gives the template both a SchoolChild, by whose title it is found, and the FishBehaviour
    // that is returned, then appends the member to the school's list. The order of calls decides
    // which of two equal titles comes last.
    AquaObject* Template(const std::string& title, int addMoney) {
        SceneObject* t = CreateTemplate(title);
        t->AddComponent<SchoolChild>()->title = title;
        auto* f = t->AddComponent<FishBehaviour>();
        f->addMoney = addMoney;
        school->_childPrefab.emplace_back(t->GetComponent<SchoolChild>());
        return f;
    }
    void MakeSchool() {
        SceneObject* o = SceneObject::Create("School");
        o->SetActive(false);
        school = o->AddComponent<SchoolController>();
        // Set while the object is inactive, so the school wakes with no fish of its own and any
        // roamer found later came from the test.
        school->_childAmount = 0;
        o->SetActive(true);
    }
};

TEST_F(SchoolTest, AFishJoinsTheSchoolAtTheSpawnPointFromTheLastTemplateOfItsTitle) {
    MakeSchool();
    GameManager* g = MakeGame();
    ASSERT_EQ(g->school.get(), school);
    // After the game's first frame: the interface's shop build sets the school's templates.
    AquaObject* early = Template("Guppy", 1);
    AquaObject* late = Template("Guppy", 2);
    Template("Clownfish", 3);

    // Asks with the first Guppy template, but the title alone decides and the later one is used,
    // as its yield of 2 and pref show.
    AquaObject* made = g->CreateAquaObject(early);
    auto* fish = dynamic_cast<FishBehaviour*>(made);
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(fish->addMoney, 2);
    EXPECT_EQ(fish->pref.get(), late);
    EXPECT_EQ(fish->title(), "Guppy");
    // Unlike a plant, the fish stays at the height of the spawn point instead of being dropped to
    // the ground.
    EXPECT_FLOAT_EQ(fish->transform().position().y, g->point->position().y);
    EXPECT_EQ(g->nowFish, 1);
    EXPECT_EQ(school->_roamers.size(), 1u);

    SceneObject* orphan = CreateTemplate("Orphan");
    orphan->AddComponent<SchoolChild>()->title = "Seahorse";
    // The refusal must leave nowFish alone, as the check after it confirms.
    EXPECT_EQ(g->AddFish(orphan->AddComponent<FishBehaviour>()), nullptr) << "no school template has it";
    EXPECT_EQ(g->nowFish, 1);
}

// The fish has a valid title, so the missing school is the only reason for the null result.
TEST_F(SchoolTest, WithoutASchoolNoFishIsAdded) {
    GameManager* g = MakeGame();
    SceneObject* t = CreateTemplate("Guppy");
    t->AddComponent<SchoolChild>()->title = "Guppy";
    EXPECT_EQ(g->CreateAquaObject(t->AddComponent<FishBehaviour>()), nullptr);
    EXPECT_EQ(g->nowFish, 0);
}

} // namespace
