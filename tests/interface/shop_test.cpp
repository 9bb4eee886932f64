/*
 * Exercises the shop: prices and how they grow, item texts, which templates are offered and where,
 * and what a purchase charges, places and announces. A test makes templates, passes them through
 * GameSetup to Build, and the shop creates one BuyFish item for each template it offers. Buy
 * presses an item's button and its result tells only whether the press was accepted; whether
 * something was bought shows in the balances, in gm->aquas and in the item's clicks. Reload
 * replaces the items and their counters, so an item has to be looked up again afterwards and its
 * saved counter restored.
 */
#include "interface_fixture.h"

#include "platform/saturate.h"

using namespace aq;
using namespace aq::test;

namespace {

// ---- prices ------------------------------------------------------------------------------------

struct PriceCase {
    const char* what;
    // A price of zero means that currency is not asked for, and its part of the label is left out.
    // With both at zero the label is empty.
    int price;
    // Growth per purchase: the price factor starts at 1 and each purchase adds this share of it,
    // so 0.1 takes 100 to 110 and then to 121.
    float kofPrice;
    int priceAlmaze;
    float kofPriceAlmaze;
    std::vector<std::string> shown; // before the first, second and third purchase
    int moneyPaid, almazePaid;      // over the first two purchases
};
void PrintTo(const PriceCase& c, std::ostream* os) {
    *os << c.what;
}

class PriceTable : public InterfaceTest, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(PriceTable, PricesGrowPerPurchaseAndComeBackFromTheSavedCounter) {
    const PriceCase& c = GetParam();
    AquaObject* fern = PlantTemplate("Fern", 4, c.price, c.kofPrice);
    fern->priceAlmaze = c.priceAlmaze;
    fern->kofPriceAlmaze = c.kofPriceAlmaze;
    // 1000 and 100 cover two purchases in the dearest case, 210 money and 25 diamonds, so no case
    // here runs short.
    Build(GameSetup().Plants({fern}).Money(1000).Almaze(100));

    EXPECT_EQ(PriceOf(fern), c.shown[0]);
    ASSERT_TRUE(Buy(fern));
    EXPECT_EQ(PriceOf(fern), c.shown[1]);
    ASSERT_TRUE(Buy(fern));
    EXPECT_EQ(PriceOf(fern), c.shown[2]);
    EXPECT_EQ(GameManager::money, 1000 - c.moneyPaid);
    EXPECT_EQ(GameManager::almaze, 100 - c.almazePaid);
    EXPECT_EQ(gm->aquas.size(), 2u);

    // Save the counter, rebuild the shop (a load does), restore it.
    const BuyFishData saved = Item(fern)->GetData();
    EXPECT_EQ(saved.aqObID, 4);
    EXPECT_EQ(saved.clicks, 2);
    im->Reload();
    // The new item starts with a counter of zero, so base prices show until the saved data is
    // applied.
    EXPECT_EQ(PriceOf(fern), c.shown[0]);
    Item(fern)->SetData(saved);
    // SetData is followed by BuyTextUpdate so that the label shows the restored price.
    im->BuyTextUpdate();
    EXPECT_EQ(PriceOf(fern), c.shown[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Shop, PriceTable,
    ::testing::Values(
        PriceCase{"money", 100, 0.1f, 0, 0.f, {"$100   ", "$110   ", "$121   "}, 210, 0},
        PriceCase{
            "diamonds, 22.5 truncated", 0, 0.f, 10, 0.5f, {"Gems 10   ", "Gems 15   ", "Gems 22   "}, 0, 25},
        PriceCase{"both",
                  100,
                  0.1f,
                  10,
                  0.5f,
                  {"$100   Gems 10   ", "$110   Gems 15   ", "$121   Gems 22   "},
                  210,
                  25},
        PriceCase{"free", 0, 0.1f, 0, 0.5f, {"", "", ""}, 0, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(InterfaceTest, ARestoredCounterOfZeroOrLessLeavesBasePrices) {
    AquaObject* fern = PlantTemplate("Fern", 4, 100, 0.1f);
    Build(GameSetup().Plants({fern}));
    // A counter of zero or below must keep the factor at exactly 1. A negative count may not make
    // the item cheaper than its base price.
    for (int clicks : {0, -3}) {
        Item(fern)->SetData({4, clicks});
        im->BuyTextUpdate();
        EXPECT_EQ(PriceOf(fern), "$100   ");
        EXPECT_FLOAT_EQ(Item(fern)->kofMoney, 1.f);
    }
}

TEST_F(InterfaceTest, APriceAtTheMaximumStaysThereIsShownAndIsNotBoughtOnCredit) {
    AquaObject* pearl = PlantTemplate("Pearl", 4, 2000000000, 0.1f);
    AquaObject* crown = PlantTemplate("Crown", 5, kIntMax, 0.1f);
    Build(GameSetup().Plants({pearl, crown}).Money(kIntMax));
    EXPECT_EQ(PriceOf(crown), "$2147483647   ");
    // The next price would be 2000000000 x 1.1 = 2.2e9, past what an int holds, so it stops at the
    // maximum.
    ASSERT_TRUE(Buy(pearl));
    EXPECT_EQ(PriceOf(pearl), "$2147483647   ") << "2.2e9 is past the range";
    EXPECT_EQ(Item(pearl)->moneyPrice(), kIntMax);
    EXPECT_EQ(GameManager::money, kIntMax - 2000000000);
    // The press is accepted although the balance of 147483647 cannot pay 2147483647. Only the
    // object count and the unchanged money show that nothing was bought.
    EXPECT_TRUE(Buy(crown));
    EXPECT_EQ(gm->aquas.size(), 1u) << "the balance is short of the maximum price";
    EXPECT_EQ(GameManager::money, kIntMax - 2000000000);
    // 1.1 to the power of 1000 is about 2.5e41, more than a float can hold, so the factor becomes
    // infinite. The price must still come out as the maximum.
    Item(pearl)->SetData({4, 1000});
    EXPECT_EQ(Item(pearl)->moneyPrice(), kIntMax);
}

// The restored price must equal the one reached purchase by purchase, to the last unit. At rate
// 0.1, 170 clicks still fit at about 1.09e9 and 200 do not. A rate of -0.5 halves the factor down
// to zero, and -2 flips its sign each time, so an odd count gives -100.
TEST_F(InterfaceTest, ARestoredCounterGivesThePricesOfAsManyPurchasesEvenNearTheTopOfTheRange) {
    struct Case {
        float rate;
        int price;
        int clicks;
        // Cases with kIntMax clicks carry their result, because the loop below would need
        // 2147483647 steps. They also mean that SetData cannot afford one step per click.
        int want; // -1: as many growth steps one by one give
    } cases[] = {
        {0.1f, 100, 2, -1},       {0.1f, 100, 170, -1},       {0.1f, 100, 200, -1},
        {0.1f, 100, 1000, -1},    {0.1f, 0, 1000, -1},        {1e-3f, 7, 30000, -1},
        {-0.5f, 100, 300, -1},    {-2.f, 100, 7, -1},         {0.1f, 100, kIntMax, kIntMax},
        {0.f, 100, kIntMax, 100}, {-2.f, 100, kIntMax, -100}, {-0.5f, 100, kIntMax, 0},
        {0.1f, 0, kIntMax, 0},
    };
    AquaObject* fern = PlantTemplate("Fern", 4, 100, 0.1f);
    Build(GameSetup().Plants({fern}));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "rate " << c.rate << " price " << c.price << " clicks " << c.clicks);
        // The template changes after Build, and the item is expected to follow its current values.
        // Both currencies get the same numbers, so one expected value checks both.
        fern->kofPrice = c.rate;
        fern->price = c.price;
        fern->kofPriceAlmaze = c.rate;
        fern->priceAlmaze = c.price;
        int want = c.want;
        if (want == -1) {
            float kof = 1.f;
            // The growth is repeated in float in the same form, so rounding adds up as it does
            // over real purchases. A closed power formula could differ in the last digits, and the
            // comparison is exact.
            for (int i = 0; i < c.clicks; ++i) kof = kof + kof * c.rate;
            want = SaturatedInt(kof * static_cast<float>(c.price));
        }
        // SetData has to keep the full counter even where the price stopped growing long before.
        Item(fern)->SetData({4, c.clicks});
        EXPECT_EQ(Item(fern)->clicks, c.clicks);
        EXPECT_EQ(Item(fern)->moneyPrice(), want);
        EXPECT_EQ(Item(fern)->almazePrice(), want);
    }
}

// ---- item texts --------------------------------------------------------------------------------

struct IncomeCase {
    const char* what;
    bool fish;
    int addFood, addMoney;
    float foodPrem, moneyPrem;
    float kofUpg;
    const char* shown;
};
void PrintTo(const IncomeCase& c, std::ostream* os) {
    *os << c.what;
}

class IncomeTable : public InterfaceTest, public ::testing::WithParamInterface<IncomeCase> {};

// One merge joins two fish, so the upgrade line shows income x kofUpg x 2. Plants improve without
// a second one and get no such line.
TEST_P(IncomeTable, AnItemShowsItsIncomeAndForFishTheIncomeAfterOneMerge) {
    const IncomeCase& c = GetParam();
    AquaObject* t = c.fish ? FishTemplate("Guppy", 1) : PlantTemplate("Fern", 2);
    t->addFood = c.addFood;
    t->addMoney = c.addMoney;
    t->addFoodPrem = c.foodPrem;
    t->addMoneyPrem = c.moneyPrem;
    t->kofUpg = c.kofUpg;
    GameSetup setup;
    (c.fish ? setup.fish : setup.plants).push_back(t);
    Build(setup);
    ASSERT_NE(Item(t), nullptr);
    EXPECT_EQ(Item(t)->incominTmp->text, c.shown);
    EXPECT_EQ(Item(t)->nameTmp->text, c.fish ? "Guppy" : "Fern");
}

// With a factor of 1.5, 3 money becomes 3 x 1.5 x 2 = 9, 2 food becomes 6 and a bonus of 10%
// becomes 30%. A money bonus hides the plain food as well as the plain money. In the last case
// 1500000000 x 3 = 4.5e9 is cut to the int maximum.
INSTANTIATE_TEST_SUITE_P(
    Shop, IncomeTable,
    ::testing::Values(
        IncomeCase{"fish upgrade 1.5 x 6", true, 0, 3, 0.f, 0.f, 1.5f, "$+3  \n\nUpgrade: $+9  "},
        IncomeCase{"food before money", true, 2, 3, 0.f, 0.f, 1.5f,
                   "Food +2  $+3  \n\nUpgrade: Food +6  $+9  "},
        IncomeCase{"a bonus replaces the plain income", true, 2, 3, 0.f, 0.1f, 1.5f,
                   "$+10%  \n\nUpgrade: $+30%  "},
        IncomeCase{"plants have no upgrade line", false, 2, 3, 0.f, 0.f, 1.5f, "Food +2  $+3  "},
        IncomeCase{"plant bonus", false, 0, 0, 0.25f, 0.f, 1.5f, "Food +25%  "},
        IncomeCase{"an upgraded income past the range shows the maximum", true, 0, 1500000000, 0.f, 0.f, 1.5f,
                   "$+1500000000  \n\nUpgrade: $+2147483647  "}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(InterfaceTest, ASoonItemIsDisabledWithTheGrayGradientWhateverTheCapacity) {
    AquaObject* soon = FishTemplate("Angelfish", 3);
    soon->soon = true;
    soon->addMoney = 5;
    Build(GameSetup().Fish({soon}));
    BuyFish* b = Item(soon);
    EXPECT_EQ(b->priceTmp->text, "Coming soon");
    // The template has an income of 5, yet an item that is coming soon shows none.
    EXPECT_EQ(b->incominTmp->text, "");
    EXPECT_FALSE(b->butt->interactable);
    EXPECT_EQ(b->gradButFon->color1, Color::white);
    EXPECT_EQ(b->gradButFon->color2, Color::gray);
    EXPECT_EQ(b->imgButFon->color, Color::gray);
    // Here the press itself is refused because the button is not interactable, unlike a purchase
    // that is merely too dear.
    EXPECT_FALSE(Buy(soon));
    EXPECT_EQ(gm->nowFish, 0);
}

TEST_F(InterfaceTest, AFullTankDisablesOnlyFishButtonsUntilTheNextShopRefresh) {
    AquaObject* guppy = FishTemplate("Guppy", 1, 10);
    AquaObject* fern = PlantTemplate("Fern", 2, 10);
    Build(GameSetup().Fish({guppy}).Plants({fern}).MaxFish(2));
    ASSERT_TRUE(Buy(guppy));
    ASSERT_TRUE(Buy(guppy));
    EXPECT_EQ(gm->nowFish, 2);
    EXPECT_FALSE(Item(guppy)->butt->interactable);
    for (const auto& img : Item(guppy)->imgs) EXPECT_EQ(img->color, Color::gray);
    EXPECT_TRUE(Item(fern)->butt->interactable);
    for (const auto& img : Item(fern)->imgs) EXPECT_EQ(img->color, Color::white);

    // Even called directly, a fish is not bought into a full tank.
    const int money = GameManager::money;
    // ClickBuy goes round the disabled button, so the purchase code needs its own check of the
    // capacity.
    Item(guppy)->ClickBuy();
    EXPECT_EQ(gm->nowFish, 2);
    EXPECT_EQ(GameManager::money, money);

    // More room refreshes the bar, not the shop.
    gm->AddMaxFish();
    // The capacity grew from 2 to 7 and there is room again, but the fish button stays disabled
    // until the shop texts are refreshed. Buying the fern does that.
    EXPECT_EQ(TextOf("Text (FishCount)"), "2/7");
    EXPECT_FALSE(Item(guppy)->butt->interactable);
    ASSERT_TRUE(Buy(fern));
    EXPECT_TRUE(Item(guppy)->butt->interactable);
}

TEST_F(InterfaceTest, AnItemNotOfferedHereLeavesItsSlotEmpty) {
    AquaObject* a = PlantTemplate("Fern", 1);
    AquaObject* seaOnly = PlantTemplate("Coral", 2);
    seaOnly->tipeLocations = {TipeLocations::Sea};
    AquaObject* c = PlantTemplate("Moss", 3);
    AquaObject* fishA = FishTemplate("Guppy", 4);
    AquaObject* fishB = FishTemplate("Tetra", 5);
    fishB->tipeLocations = {TipeLocations::Sea};
    Build(GameSetup().Fish({fishA, fishB}).Plants({a, seaOnly, c}).Kind(TipeLocations::River));

    EXPECT_EQ(im->buys.size(), 3u);
    EXPECT_EQ(Item(seaOnly), nullptr);
    EXPECT_EQ(Item(fishB), nullptr);
    // An item's place comes from its index in the template list, not from the number of items
    // shown. Moss has index 2, so it stands two steps from the start and Coral's slot at index 1
    // stays free.
    const float x0 = im->offStartShop.x, d = im->distShop;
    EXPECT_FLOAT_EQ(Item(a)->transform().localPosition.x, x0);
    EXPECT_FLOAT_EQ(Item(c)->transform().localPosition.x, x0 + 2.f * d);
    EXPECT_FLOAT_EQ(Item(c)->transform().localPosition.y, im->offStartShop.y);
    EXPECT_EQ(&Item(fishA)->transform().parent()->gameObject(), &im->contentShopFish->gameObject());
    EXPECT_EQ(&Item(a)->transform().parent()->gameObject(), &im->contentShopGrass->gameObject());
    // Fish first, each group in list order.
    EXPECT_EQ(im->buys[0].get(), Item(fishA));
    EXPECT_EQ(im->buys[1].get(), Item(a));
    // Only the fish offered here may join the school.
    ASSERT_EQ(school->_childPrefab.size(), 1u);
    EXPECT_EQ(school->_childPrefab[0]->title, "Guppy");
}

TEST_F(InterfaceTest, ATemplateListedTwiceIsReportedAndSkipped) {
    AquaObject* fern = PlantTemplate("Fern", 7);
    AquaObject* guppy = FishTemplate("Guppy", 8);
    // The check runs across both lists: guppy is already offered as a fish, so its entry among the
    // plants counts as a repeat. The first entry stays, and the index in the message is the
    // position in the list being read.
    Build(GameSetup().Fish({guppy}).Plants({fern, fern, guppy}));
    EXPECT_TRUE(Log::Contains("template 'Fern' (id 7) is listed again at buyAquasGrass[1]", LogLevel::Error));
    EXPECT_TRUE(
        Log::Contains("template 'Guppy' (id 8) is listed again at buyAquasGrass[2]", LogLevel::Error));
    EXPECT_EQ(im->buys.size(), 2u);
    EXPECT_EQ(im->buysDic.size(), 2u);
    EXPECT_TRUE(Buy(fern));
}

TEST_F(InterfaceTest, TemplatesAreFoundByIdFishFirst) {
    AquaObject* guppy = FishTemplate("Guppy", 5);
    AquaObject* fern = PlantTemplate("Fern", 5);
    AquaObject* moss = PlantTemplate("Moss", 6);
    Build(GameSetup().Fish({guppy}).Plants({fern, moss}));
    // Guppy and Fern share id 5 and the fish is returned. An unknown id gives null, which callers
    // have to expect.
    EXPECT_EQ(im->GetPrefAtID(5), guppy);
    EXPECT_EQ(im->GetPrefAtID(6), moss);
    EXPECT_EQ(im->GetPrefAtID(99), nullptr);
}

// ---- buying ------------------------------------------------------------------------------------

TEST_F(InterfaceTest, ABoughtFishJoinsTheSchoolIsAnnouncedAndSelected) {
    Settings::SetInt("Notif", 1);
    AquaObject* guppy = FishTemplate("Guppy", 1, 100);
    Build(GameSetup().Fish({guppy}).Money(300));
    // Switched after Build, so the title and message must be composed in the language set at the
    // time of the purchase.
    Localization::SetLanguage(Language::Russian);
    ASSERT_TRUE(Buy(guppy));
    EXPECT_EQ(gm->nowFish, 1);
    EXPECT_EQ(school->_roamers.size(), 1u);
    EXPECT_EQ(TextOf("Text (Money)"), "$200");
    EXPECT_EQ(TextOf("Text (FishCount)"), "1/30");
    EXPECT_FALSE(im->shopGO->activeSelf());
    ASSERT_EQ(im->notification->launched.size(), 1u);
    const LaunchedNotification& n = im->notification->launched.back();
    // The fish's name is shown in the player's language too.
    EXPECT_EQ(n.title, "Покупка");
    EXPECT_EQ(n.message, "Покупка Гуппи прошла успешно");
    EXPECT_FALSE(n.nonClosing);
    ASSERT_TRUE(im->selectNow);
    // The selection holds the spawned fish and not the template, so titles are compared instead of
    // pointers.
    EXPECT_EQ(im->selectNow->title(), "Guppy");
    EXPECT_TRUE(im->selectWindow->activeSelf());

    Localization::SetLanguage(Language::English);
    ASSERT_TRUE(Buy(guppy));
    ASSERT_EQ(im->notification->launched.size(), 2u);
    EXPECT_EQ(im->notification->launched.back().title, "Purchase");
    EXPECT_EQ(im->notification->launched.back().message, "Guppy bought");
}

struct ShortCase {
    const char* what;
    int price, priceAlmaze;
    const char* label;
    const char* tab;
};
void PrintTo(const ShortCase& c, std::ostream* os) {
    *os << c.what;
}

class ShortfallTable : public InterfaceTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortfallTable, AShortfallChargesNothingAndOffersTheMatchingShopTab) {
    const ShortCase& c = GetParam();
    AquaObject* fern = PlantTemplate("Fern", 1, c.price);
    fern->priceAlmaze = c.priceAlmaze;
    // The balances of 50 and 5 fall short in one currency per case: 60 money in the first, 6
    // diamonds in the second, where the 10 money could be paid.
    Build(GameSetup().Plants({fern}).Money(50).Almaze(5));
    std::string opened;
    // The listeners are added to im->almazeShop before it is opened. The popup is a clone of it,
    // so the clone has to carry them for opened to be set. The tab name is captured by value
    // because the loop variable changes.
    for (const char* tab : {"FreeShopDisabled", "GemsShopDisabled"})
        FindDeep(im->almazeShop->transform(), tab)
            ->gameObject()
            .GetComponent<Button>()
            ->onClick.AddListener([&opened, tab] { opened = tab; });

    ASSERT_TRUE(Buy(fern));
    EXPECT_EQ(GameManager::money, 50);
    EXPECT_EQ(GameManager::almaze, 5);
    EXPECT_TRUE(gm->aquas.empty());
    EXPECT_EQ(Item(fern)->clicks, 0);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->name, "PoupBuyError(Clone)");
    EXPECT_EQ(TextOf("Title", PopupTr()), "Error");
    EXPECT_EQ(TextOf("Text", PopupTr()), "Not enough resources to buy Fern");
    // The popup has a "Text" of its own, so the label is searched for under ButtonBuy.
    EXPECT_EQ(TextOf("Text", Find("ButtonBuy", PopupTr())), c.label);
    ASSERT_TRUE(Press("ButtonBuy", PopupTr()));
    EXPECT_EQ(opened, c.tab);
    // The shop takes the place of the error popup, so Popup() now finds the shop.
    EXPECT_EQ(Popup()->name, "AlmazeShop(Clone)");
}

INSTANTIATE_TEST_SUITE_P(Shop, ShortfallTable,
                         ::testing::Values(ShortCase{"money", 60, 0, "$ Free", "FreeShopDisabled"},
                                           ShortCase{"diamonds", 10, 6, "Gems ", "GemsShopDisabled"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(InterfaceTest, APurchaseThatFindsNoGroundIsRefundedAndReportedAsAnError) {
    Settings::SetInt("Notif", 1);
    AquaObject* fern = PlantTemplate("Fern", 1, 100);
    fern->priceAlmaze = 3;
    // Both prices can be paid here, so the lack of ground is the only reason for the failure.
    // Without the refund the balances would read 50 and 7.
    Build(GameSetup().Plants({fern}).Money(150).Almaze(10).Ground(false));
    ASSERT_TRUE(Buy(fern));
    EXPECT_EQ(GameManager::money, 150);
    EXPECT_EQ(GameManager::almaze, 10);
    // The counter has to stay at zero as well, or the failed attempt would raise the next price.
    EXPECT_EQ(Item(fern)->clicks, 0);
    EXPECT_EQ(PriceOf(fern), "$100   Gems 3   ");
    EXPECT_FALSE(im->selectNow);
    ASSERT_EQ(im->notification->launched.size(), 1u);
    const LaunchedNotification& n = im->notification->launched.back();
    EXPECT_EQ(n.title, "Purchase");
    // This toast is marked nonClosing, while the one for a successful purchase is not.
    EXPECT_TRUE(n.nonClosing);
    EXPECT_EQ(n.message, "Fern could not be placed; your resources were returned");
}

TEST_F(InterfaceTest, TheFirstPurchasePopupOpensOnlyAfterTheTutorialAndOncePerKind) {
    Settings::SetInt("Notif", 1);
    AquaObject* guppy = FishTemplate("Guppy", 12, 10);
    AquaObject* fern = PlantTemplate("Fern", 3, 10);
    Build(GameSetup().Fish({guppy}).Plants({fern}));
    auto toasts = [&] { return im->notification->launched.size(); };

    ASSERT_TRUE(Buy(guppy));
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(toasts(), 1u);
    // A purchase during the tutorial must not write the key. Otherwise the popup would count as
    // shown and never open later.
    EXPECT_FALSE(Settings::HasKey("FOneBuy12"));

    // One message per purchase: the popup, and no toast saying the same under it.
    Settings::SetInt("Tutorial", 1);
    ASSERT_TRUE(Buy(guppy));
    // The count stays at 1: the popup stands in for the toast on this purchase, and the toasts
    // return with the next one.
    EXPECT_EQ(toasts(), 1u);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->name, "PoupBuyInfo(Clone)");
    EXPECT_EQ(TextOf("Title", PopupTr()), "Info");
    EXPECT_EQ(TextOf("Text", PopupTr()), "You bought Guppy");
    EXPECT_EQ(Settings::GetInt("FOneBuy12"), 1);
    ASSERT_TRUE(Press("ButtonOk", PopupTr()));
    // Closing takes effect with the next frame, so one is stepped before Popup() is checked.
    engine.Step(kFrame);
    EXPECT_EQ(Popup(), nullptr);

    ASSERT_TRUE(Buy(guppy));
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(toasts(), 2u);

    // Plants have their own key; a rebuilt shop (as after a restart) remembers both.
    im->Reload();
    ASSERT_TRUE(Buy(fern));
    ASSERT_NE(Popup(), nullptr);
    // The key joins a prefix for the group with the template id: "FOneBuy12" for the fish,
    // "AOneBuy3" for the plant. A fish and a plant with the same id therefore do not share a key.
    EXPECT_EQ(Settings::GetInt("AOneBuy3"), 1);
    im->popupOpener->ClosePopup();
    engine.Step(kFrame);
    // The items are new but the keys live in Settings, so neither popup opens a second time.
    im->Reload();
    ASSERT_TRUE(Buy(guppy));
    ASSERT_TRUE(Buy(fern));
    EXPECT_EQ(Popup(), nullptr);
}

} // namespace
