// The save record against the live game: what a snapshot writes, and what a load rebuilds.
#include "interface_fixture.h"
#include "persistence/save_load_manager.h"
#include "records/sl_data.h"

#include <gtest/gtest.h>

namespace aq::test {
namespace {

// Checks SLData against a running game: SaveStart copies objects, balances, shop counters and
// player ids into the record, and LoadStart puts them back. The fixture makes one fish and one
// plant template, and Build has to run before a test uses gm, because it puts the templates in the
// shop and sets the kinds of the three locations. Tests take a record from Fresh, then fill it by
// a snapshot or edit it by hand. After either call the game and the record share the same location
// objects, so a change made through one list shows in the other.
class SaveRecordGame : public InterfaceTest {
protected:
    SaveRecordGame() {
        guppy = FishTemplate("Guppy", 1);
        moss = PlantTemplate("Moss", 2);
    }
    void Build(GameSetup s = {}) {
        InterfaceTest::Build(s.Fish({guppy}).Plants({moss}));
        // Money and food have one slot per kind, River in slot 0 and Sea in slot 1, so locations 0
        // and 2 share their balances.
        gm->tipeLocations = {TipeLocations::River, TipeLocations::Sea, TipeLocations::River};
    }
    // A fresh record as the persistence component makes it: completed once.
    static SLData Fresh() {
        SLData d;
        d.Inst();
        return d;
    }
    AquaObject* PlantAt(Vector3 p) {
        AquaObject* a = gm->CreateAquaObject(moss);
        a->transform().setPosition(p);
        return a;
    }

    AquaObject* guppy = nullptr;
    AquaObject* moss = nullptr;
};

TEST_F(SaveRecordGame, ASnapshotSplitsFishFromPlantsAndRoundsPlacementsHalfToEven) {
    Build();
    ASSERT_TRUE(Buy(guppy));
    ASSERT_TRUE(Buy(guppy));
    // Only 1.25 is an exact tie, and it goes to the even digit, 1.2. As floats, 0.35 and -2.05 lie
    // slightly nearer zero than written, so they become 0.3 and -2.0 without being ties.
    AquaObject* plant = PlantAt(Vector3(1.25f, 0.35f, -2.05f));
    // The arguments are in the order w, x, y, z, so this sets w and y, which the snapshot stores
    // as 0.7 each.
    plant->transform().setRotation(Quaternion(0.7071068f, 0.f, 0.7071068f, 0.f));
    gm->aquas[0]->level = 2;
    gm->aquas[0]->hunger = 9;
    SaveLoadManager::idPlayerGP = "g-1";

    SLData d = Fresh();
    ASSERT_TRUE(d.SaveStart(gm, im, 42));
    const LocationData& loc = *d.dataList[0];
    ASSERT_EQ(loc.aquas->size(), 2u);
    ASSERT_EQ(loc.aquasStatic->size(), 1u);
    EXPECT_EQ(loc.aquas->at(0).prefID, 1);
    EXPECT_EQ(loc.aquas->at(0).level, 2);
    EXPECT_EQ(loc.aquas->at(0).hunger, 9);
    const AquaDataStatic& s = loc.aquasStatic->at(0);
    EXPECT_EQ(s.prefID, 2);
    EXPECT_EQ(s.px, 1.2);
    EXPECT_EQ(s.py, 0.3);
    EXPECT_EQ(s.pz, -2.0);
    EXPECT_EQ(s.rx, 0.0);
    EXPECT_EQ(s.ry, 0.7);
    EXPECT_EQ(s.rw, 0.7);
    EXPECT_EQ(loc.maxFish, gm->maxFish);
    ASSERT_EQ(loc.buyFishDatas.size(), 2u);
    EXPECT_EQ(loc.buyFishDatas[0].aqObID, 1);
    // Clicks count purchases, here the two calls of Buy. The plant was created directly through
    // the game manager and did not pass through the shop.
    EXPECT_EQ(loc.buyFishDatas[0].clicks, 2);
    EXPECT_EQ(d.ID, 42);
    // The array has a fixed order: two constant entries, then the GP, FB and GC ids. An id that
    // was never set is stored as NotSet.
    EXPECT_EQ(*d.ids, (std::vector<std::string>{"None", "Guest", "g-1", "NotSet", "NotSet"}));
    // The game state's list now holds the record's own location objects.
    ASSERT_EQ(gm->dataLocations.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(gm->dataLocations[i], d.dataList[i]);
    EXPECT_EQ(d.dataList[1]->tipe, TipeLocations::Sea);
}

TEST_F(SaveRecordGame, BalancesGoToTheSlotOfTheKindTheRecordHeldBeforeTheKindsAreRefreshed) {
    Build();
    gm->locN = 1; // a Sea location
    SLData d = Fresh();
    d.Inst();
    d.money = {500, 600};
    d.food = {50, 60};
    GameManager::money = 111;
    GameManager::food = 22;
    // Location 1's record still says River: this first snapshot fills slot 0 and then
    // learns the kind.
    ASSERT_TRUE(d.SaveStart(gm, im, 0));
    EXPECT_EQ(d.money, (std::vector<int>{111, 600}));
    EXPECT_EQ(d.dataList[1]->tipe, TipeLocations::Sea);
    // From now on the Sea slot is written and the River slot left alone.
    d.money[0] = 500;
    GameManager::money = 333;
    GameManager::food = 44;
    ASSERT_TRUE(d.SaveStart(gm, im, 0));
    EXPECT_EQ(d.money, (std::vector<int>{500, 333}));
    // Food slot 0 still holds the 22 from the first snapshot, as only the money slot was put back
    // to 500 in between.
    EXPECT_EQ(d.food, (std::vector<int>{22, 44}));
}

TEST_F(SaveRecordGame, ALoadRebuildsObjectsPlacementsBalancesAndShopCounters) {
    Build();
    ASSERT_TRUE(Buy(guppy));
    ASSERT_TRUE(Buy(guppy));
    AquaObject* plant = PlantAt(Vector3(4.f, 0.5f, -1.f));
    // Both parts have one decimal and form a unit quaternion (0.36 + 0.64 = 1), so the snapshot's
    // rounding loses nothing and the loaded rotation can be compared with this one.
    plant->transform().setRotation(Quaternion(0.6f, 0.f, 0.8f, 0.f));
    plant->level = 1;
    const int money = GameManager::money, food = GameManager::food;
    SLData d = Fresh();
    ASSERT_TRUE(d.SaveStart(gm, im, 0));
    const std::string price = PriceOf(guppy);

    gm->DestroyAllAqua();
    engine.Step(kFrame);
    // Balances, shop counter and open flag are set to wrong values after the snapshot, so a match
    // after the load can only come from LoadStart.
    GameManager::money = GameManager::food = 1;
    Item(guppy)->SetData(BuyFishData{1, 0});
    d.dataList[0]->openMe = false;
    Log::Clear();
    ASSERT_TRUE(d.LoadStart(gm, im));
    engine.Step(kFrame);

    ASSERT_EQ(gm->aquas.size(), 3u);
    EXPECT_EQ(gm->nowFish, 2);
    // The fish are rebuilt before the plants, which puts the plant at index 2. It is in aquas but
    // not in nowFish, which stays at 2.
    AquaObject* back = gm->aquas[2].get();
    EXPECT_FALSE(back->isFish());
    EXPECT_EQ(back->level, 1);
    EXPECT_FLOAT_EQ(back->transform().position().x, 4.f);
    EXPECT_FLOAT_EQ(back->transform().position().y, 0.5f);
    EXPECT_NEAR(back->transform().rotation().y, 0.8f, 1e-6f);
    EXPECT_EQ(GameManager::money, money);
    EXPECT_EQ(GameManager::food, food);
    EXPECT_EQ(Item(guppy)->clicks, 2);
    EXPECT_EQ(PriceOf(guppy), price);
    EXPECT_TRUE(d.dataList[0]->openMe);
    EXPECT_TRUE(Log::Contains("3", LogLevel::Info));
    ASSERT_EQ(gm->dataLocations.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(gm->dataLocations[i], d.dataList[i]);
}

TEST_F(SaveRecordGame, ALoadWithoutLoadResourceKeepsTheBalances) {
    Build();
    SLData d = Fresh();
    ASSERT_TRUE(d.SaveStart(gm, im, 0));
    // Both slots get the same wrong balance, so a load that wrongly took money would show
    // whichever kind is current.
    d.money = {5, 5};
    d.almaze = 5;
    gm->loadResource = false;
    GameManager::money = 900;
    GameManager::almaze = 90;
    ASSERT_TRUE(d.LoadStart(gm, im));
    EXPECT_EQ(GameManager::money, 900);
    EXPECT_EQ(GameManager::almaze, 90);
}

TEST_F(SaveRecordGame, SavedIdsFillOnlyTheIdsNotYetSet) {
    Build();
    SLData d = Fresh();
    // Entries 0 and 1 are not read back into an id. Entry 3 is dropped because the FB id already
    // has a value, while 2 and 4 replace NotSet.
    d.ids = std::vector<std::string>{"x", "y", "12345", "fb-7", "gc-9"};
    SaveLoadManager::idPlayerFB = "signed-in";
    ASSERT_TRUE(d.LoadStart(gm, im));
    EXPECT_EQ(SaveLoadManager::idPlayerGP, "12345");
    EXPECT_EQ(SaveLoadManager::idPlayerFB, "signed-in");
    EXPECT_EQ(SaveLoadManager::idPlayerGC, "gc-9");
    // A short array restores what it has.
    SaveLoadManager::idPlayerGP = SaveLoadManager::idPlayerGC = "NotSet";
    d.ids = std::vector<std::string>{"None", "Guest", "g"};
    ASSERT_TRUE(d.LoadStart(gm, im));
    EXPECT_EQ(SaveLoadManager::idPlayerGP, "g");
    EXPECT_EQ(SaveLoadManager::idPlayerGC, "NotSet");
}

TEST_F(SaveRecordGame, LocationsBeyondTheCountAreKeptInBothLists) {
    Build();
    SLData d = Fresh();
    // A fresh record has three locations, one for each kind set in Build, so these two become
    // indexes 3 and 4.
    for (int i = 0; i < 2; ++i) d.dataList.push_back(std::make_shared<LocationData>());
    d.dataList[4]->maxFish = 44;
    ASSERT_TRUE(d.LoadStart(gm, im));
    ASSERT_EQ(gm->dataLocations.size(), 5u);
    EXPECT_EQ(gm->dataLocations[4], d.dataList[4]);
    ASSERT_TRUE(d.SaveStart(gm, im, 0));
    EXPECT_EQ(d.dataList.size(), 5u);
    EXPECT_EQ(gm->dataLocations.size(), 5u);
    EXPECT_EQ(d.dataList[4]->maxFish, 44);
}

TEST_F(SaveRecordGame, AnElementThatCannotBeRestoredIsSkippedAndTheRestLoads) {
    Build(GameSetup{}.Ground(false)); // plants find no ground
    SLData d = Fresh();
    // The bad element comes first in the fish list and in the shop counters, so the good one after
    // it is reached only if the loop goes on past a failure. LoadStart still returns true.
    d.dataList[0]->aquas = std::vector<AquaData>{{99, 0, 0}, {1, 3, 4}};
    AquaDataStatic s;
    // Template 2 is in the shop, so this element fails for another reason than 99 does: without
    // ground it cannot be placed.
    s.prefID = 2;
    d.dataList[0]->aquasStatic = std::vector<AquaDataStatic>{s};
    d.dataList[0]->buyFishDatas = {{99, 5}, {1, 2}};
    Log::Clear();
    ASSERT_TRUE(d.LoadStart(gm, im));
    ASSERT_EQ(gm->aquas.size(), 1u);
    EXPECT_EQ(gm->aquas[0]->level, 3);
    EXPECT_TRUE(Log::Contains("template 99 is not in the shop"));
    EXPECT_TRUE(Log::Contains("template 2 could not be placed"));
    EXPECT_EQ(Item(guppy)->clicks, 2);
}

TEST_F(SaveRecordGame, ALocationWithoutARecordIsRefusedAndTheRecordKept) {
    Build();
    SLData d = Fresh();
    d.Inst();
    // Only indexes 0 to 2 have a record. The refusal comes before anything is written, so ID stays
    // at -1 instead of 5 and ids stays empty.
    gm->locN = 7;
    EXPECT_FALSE(d.SaveStart(gm, im, 5));
    EXPECT_EQ(d.ID, -1);
    EXPECT_FALSE(d.ids);
    EXPECT_FALSE(d.LoadStart(gm, im));
    EXPECT_FALSE(d.SaveStart(nullptr, im, 5));
    EXPECT_TRUE(Log::Contains("location 7 has no record", LogLevel::Error));
}

} // namespace
} // namespace aq::test
