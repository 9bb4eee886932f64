// The location map in the game's own scenes: the entries' states, buying access, and moving
// between locations through the persistence component.
#include "flow_fixture.h"
#include "offers/location_buy.h"
#include "platform/localization.h"
#include "platform/ui.h"

namespace aq::test {
namespace {

// Drives the location map by pressing named widgets in a started guest game, then checks money,
// open flags, windows, log lines and the save. The helpers look widgets up again on each call,
// because windows come and go while a test runs. A move takes effect in two stages: the press
// changes gm->locN at once, while the scene load ends some frames later. Tests therefore note
// Loads() before stepping and run frames until the count grows. GameManager::money is static, so
// tests that depend on a balance set it first.
class MapTest : public FlowTest {
protected:
    void SetUp() override {
        slm_ = StartGame(RegistryTipe::Guest);
        ASSERT_NE(slm_, nullptr);
        gm = slm_->managerG();
        im = slm_->managerI();
        ASSERT_TRUE(gm && im);
        // Start-up lines are dropped, so that the log checks see what the test itself caused.
        Log::Clear();
    }
    Transform* Find(std::string_view name) const {
        SceneObject* canvas = engine.FindObject("Interface");
        return canvas ? FindDeep(canvas->transform(), name) : nullptr;
    }
    // Returns false for a missing widget, one without a Selectable and one that is not
    // interactable, so asserting on it also proves that the button can be used. A null under means
    // the whole canvas: a lookup passed here that found nothing widens the search.
    bool Press(std::string_view name, Transform* under = nullptr) {
        Transform* t = under ? FindDeep(*under, name) : Find(name);
        Selectable* s = t ? t->gameObject().GetComponent<Selectable>() : nullptr;
        if (!s || !s->IsInteractable()) return false;
        s->Press();
        return true;
    }
    Transform* Map() const { return Find("MapPref(Clone)"); }
    // Null while the map is closed, because entries are searched below the open map window.
    // Callers assert before dereferencing it.
    LocationBuy* Entry(int n) const {
        Transform* m = Map();
        Transform* e = m ? FindDeep(*m, "Location" + std::to_string(n)) : nullptr;
        return e ? e->gameObject().GetComponent<LocationBuy>() : nullptr;
    }
    static std::string Price(LocationBuy* e) {
        return e->transform().Find("Text (Price)")->gameObject().GetComponent<Text>()->text;
    }
    static bool Marked(LocationBuy* e) { return e->transform().Find("Icon")->gameObject().activeSelf(); }
    // The placeholder keeps a failed comparison readable when no window is open.
    std::string Top() const {
        SceneObject* p = im->popupOpener->currentPopup.get();
        return p ? p->name : "<none>";
    }
    // The target must be an open location other than the current one; otherwise no load follows
    // and the wait fails. A failed assertion leaves this helper, not the calling test.
    void Move(int to) {
        const int loads = Loads();
        ASSERT_TRUE(Press("ButtonMap"));
        ASSERT_TRUE(Press("Location" + std::to_string(to), Map()));
        ASSERT_TRUE(StepUntil(
            engine, [&] { return Loads() > loads; }, kFrame));
    }

    SaveLoadManager* slm_ = nullptr;
    GameManager* gm = nullptr;
    InterfaceManager* im = nullptr;
};

TEST_F(MapTest, EntriesShowTheCurrentLocationAndThePricesOfLockedOnes) {
    ASSERT_TRUE(Press("ButtonMap"));
    ASSERT_NE(Map(), nullptr);
    ASSERT_TRUE(Entry(0) && Entry(1) && Entry(2));
    EXPECT_TRUE(Marked(Entry(0)));
    EXPECT_EQ(Price(Entry(0)), "");
    EXPECT_FALSE(Marked(Entry(1)));
    EXPECT_EQ(Price(Entry(1)), "$25000");
    EXPECT_EQ(Price(Entry(2)), "$1000000");

    // The current entry: nothing at all, not even a dialog.
    ASSERT_TRUE(Press("Location0", Map()));
    EXPECT_EQ(Top(), "MapPref(Clone)");
    EXPECT_FALSE(Log::Contains("LoadLocationy"));

    // Short of money: nothing is charged and the free-reward tab of the resource shop opens.
    GameManager::money = 24999;
    // One short of the price of 25000, so this press meets the boundary from below; the exact
    // price is tried in a later test.
    ASSERT_TRUE(Press("Location1", Map()));
    EXPECT_EQ(Top(), "PoupBuyErrorLocate(Clone)");
    // The same button buys when the money is enough; here it leads to the shop instead.
    ASSERT_TRUE(Press("ButtonBuyMoney", Find("PoupBuyErrorLocate(Clone)")));
    EXPECT_EQ(GameManager::money, 24999);
    EXPECT_EQ(Top(), "AlmazeShop(Clone)");
    EXPECT_TRUE(Find("FreeShop")->gameObject().activeInHierarchy());
    EXPECT_FALSE(gm->dataLocations[1]->openMe);
    // The shop is already on top before this frame; the map and the dialog must be gone after it.
    engine.Step(kFrame);
    EXPECT_EQ(Map(), nullptr);
    EXPECT_EQ(Find("PoupBuyErrorLocate(Clone)"), nullptr);
}

TEST_F(MapTest, TheLocationDialogCancelsAndNeverOutlivesTheMap) {
    GameManager::money = 24999;
    // The underscore is needed: an enumerator called Map would hide the member function Map() used
    // below.
    enum Where { Dialog, Map_, Canvas };
    struct Case {
        const char* button;
        Where where;
        bool mapStays;
    } cases[] = {
        {"ButtonCancel", Dialog, true},
        {"ButtonClose", Map_, false}, // the map's own close
        {"ButtonShop", Canvas, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Cancelling leaves the map open for the next case, while the map's own close removes it,
        // so the last case has to open it again.
        if (!Map()) {
            ASSERT_TRUE(Press("ButtonMap"));
        }
        ASSERT_TRUE(Press("Location1", Map()));
        Transform* dialog = Find("PoupBuyErrorLocate(Clone)");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(
            FindDeep(*FindDeep(*dialog, "ButtonCancel"), "Text")->gameObject().GetComponent<Text>()->text,
            Localization::GetText("Cancel"));
        // The root decides which window's button is pressed; Canvas passes null and so searches
        // the whole interface.
        ASSERT_TRUE(Press(c.button, c.where == Dialog ? dialog : c.where == Map_ ? Map() : nullptr));
        engine.Step(kFrame);
        EXPECT_EQ(Find("PoupBuyErrorLocate(Clone)"), nullptr);
        EXPECT_EQ(Map() != nullptr, c.mapStays);
        EXPECT_EQ(GameManager::money, 24999);
    }
}

TEST_F(MapTest, TheExactPriceBuysAccessAndAMoveSavesRefreshesEveryEntryAndClosesWindows) {
    GameManager::money = 25000;
    ASSERT_TRUE(Press("ButtonMap"));
    ASSERT_TRUE(Press("Location1", Map()));
    ASSERT_TRUE(Press("ButtonBuyMoney", Find("PoupBuyErrorLocate(Clone)")));
    // 25000 - 25000 = 0: having exactly the price is enough.
    EXPECT_EQ(GameManager::money, 0);
    EXPECT_TRUE(Entry(1)->open);
    EXPECT_EQ(Price(Entry(1)), "");
    EXPECT_TRUE(gm->dataLocations[1]->openMe);
    // The purchase must reach the save data as well as the game's own record, or it would be lost
    // with the session.
    EXPECT_TRUE(slm_->slData().dataList[1]->openMe);
    EXPECT_EQ(gm->locN, 0) << "buying does not move";

    // The entry is open now, so the same press moves instead of showing the dialog.
    ASSERT_TRUE(Press("Location1", Map()));
    EXPECT_TRUE(Log::Contains("LoadLocationy 1"));
    EXPECT_TRUE(Log::Contains("Data Was Saved")) << "the location left is saved first";
    // No frame has passed yet: the location number and the marks change with the press, while the
    // map is still there to be read.
    EXPECT_EQ(gm->locN, 1);
    EXPECT_TRUE(Marked(Entry(1)));
    EXPECT_FALSE(Marked(Entry(0)));
    EXPECT_EQ(Price(Entry(2)), "$1000000");
    const int loads = Loads();
    ASSERT_TRUE(StepUntil(
        engine, [&] { return Loads() > loads; }, kFrame));
    EXPECT_EQ(Map(), nullptr) << "the move closes the windows";
    EXPECT_EQ(slm_->sceneNow, kFirstLocationScene + 1);
    EXPECT_EQ(engine.GetSceneByBuildIndex(kFirstLocationScene), nullptr);

    Move(0);
    EXPECT_EQ(gm->locN, 0);
    EXPECT_EQ(slm_->sceneNow, kFirstLocationScene);
    SLDataPtr saved = FromJson(SaveText());
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->dataList[1]->openMe) << "the access bought is saved";
}

TEST_F(MapTest, ASecondMoveWaitsUntilTheFirstHasLoaded) {
    // Opened directly, since the purchase is not under test here.
    gm->dataLocations[1]->openMe = true;
    const int loads = Loads();
    ASSERT_TRUE(Press("ButtonMap"));
    ASSERT_TRUE(Press("Location1", Map()));
    engine.Step(kFrame);
    // The objects of location 0 are alive until the load: a move now would save them as
    // location 1's.
    ASSERT_TRUE(Press("ButtonMap"));
    // The entry accepts the press, so Press returns true; the refusal shows in the warning and in
    // the absent load line.
    ASSERT_TRUE(Press("Location0", Map()));
    EXPECT_TRUE(Log::Contains("the last move is still loading", LogLevel::Warning));
    EXPECT_TRUE(Log::Contains("LoadLocationy 1"));
    EXPECT_FALSE(Log::Contains("LoadLocationy 0"));
    ASSERT_TRUE(StepUntil(
        engine, [&] { return Loads() > loads; }, kFrame));
    EXPECT_EQ(gm->locN, 1);
    Move(0); // once loaded, the map moves again
    EXPECT_EQ(gm->locN, 0);
}

TEST_F(MapTest, ASaveWhileAMoveLoadsWritesNothingIntoTheNewLocationsRecord) {
    ASSERT_FALSE(im->buyAquasFish.empty());
    // A live fish in location 0 gives a badly timed save something it could write into the wrong
    // record.
    ASSERT_NE(gm->CreateAquaObject(im->buyAquasFish.front().get()), nullptr);
    gm->dataLocations[1]->openMe = true;
    const int loads = Loads();
    ASSERT_TRUE(Press("ButtonMap"));
    ASSERT_TRUE(Press("Location1", Map()));
    engine.Step(kFrame);
    // An autosave or the quit save lands while location 0's fish is still live.
    slm_->SaveGameValues();
    EXPECT_TRUE(Log::Contains("nothing saved", LogLevel::Warning));
    ASSERT_TRUE(StepUntil(
        engine, [&] { return Loads() > loads; }, kFrame));
    EXPECT_EQ(gm->nowFish, 0) << "location 1 has no fish of its own";
    const auto& here = gm->dataLocations[1]->aquas;
    // A null list and an empty one both mean that no aquarium object leaked into location 1.
    EXPECT_TRUE(!here || here->empty());
    slm_->SaveGameValues(); // once loaded, saves go through again
    EXPECT_TRUE(Log::Contains("Data Was Saved"));
}

TEST_F(MapTest, PricesDecideWhatALockedEntryShowsAndWhetherItIsLocked) {
    struct Case {
        int money, almaze;
        bool open;
        const char* price;
        const char* coin; // the price tag's picture; "" when the tag is hidden
    };
    // With both prices 0 the entry is open. A money price above 0 wins over gems, as in 30 and 50,
    // which shows $30; 0 or -5 falls back to the gem price.
    const Case cases[] = {{0, 0, true, "", ""},
                          {0, 50, false, "Gems 50", "icon/diamond"},
                          {-5, 50, false, "Gems 50", "icon/diamond"},
                          {30, 50, false, "$30", "icon/money"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        SceneObject* o = CreateWidget("Entry", Find("Popups"));
        o->SetActive(false); // configured before it wakes, as a scene sets it
        CreateWidget("Icon", &o->transform());
        CreateWidget("Text (Price)", &o->transform())->AddComponent<Text>();
        SceneObject* tag = CreateWidget("Price", &o->transform());
        Image* coin = CreateWidget("Icon (Price)", &tag->transform())->AddComponent<Image>();
        LocationBuy* e = o->AddComponent<LocationBuy>();
        // Location 2 has not been bought, so an open entry owes that to its prices alone.
        e->locN = 2;
        e->priceMoney = c.money;
        e->priceAlmaze = c.almaze;
        o->SetActive(true);
        EXPECT_EQ(e->open, c.open);
        EXPECT_EQ(Price(e), c.price);
        EXPECT_EQ(tag->activeSelf(), *c.coin != '\0');
        if (*c.coin) {
            ASSERT_TRUE(coin->sprite);
            EXPECT_EQ(coin->sprite->name, c.coin);
        }
        EXPECT_FALSE(Marked(e));
        DestroyImmediate(o);
    }
    // Both prices 0: entered at one click although the location was never bought.
    SceneObject* o = CreateWidget("Entry", Find("Popups"));
    o->SetActive(false);
    // Prices stay at their defaults, and the icon and price widgets are left out, so the entry
    // must work without them.
    LocationBuy* e = o->AddComponent<LocationBuy>();
    e->locN = 2;
    o->SetActive(true);
    ASSERT_FALSE(gm->dataLocations[2]->openMe);
    const int loads = Loads();
    e->ClickMe();
    ASSERT_TRUE(StepUntil(
        engine, [&] { return Loads() > loads; }, kFrame));
    EXPECT_EQ(gm->locN, 2);
    EXPECT_EQ(gm->tipeNow, TipeLocations::Sea);
}

} // namespace
} // namespace aq::test
