// The resource shop: grants, rewarded grants through the stand-in videos, the offer tiles and
// the window with its two tabs.
#include "content/game_scenes.h"
#include "interface_fixture.h"
#include "offers/buy_resourse.h"
#include "offers/item_gem.h"
#include "platform/ads.h"
#include "platform/store.h"

using namespace aq;
using namespace aq::test;

namespace {

using R = GameManager::ResourceTipe;

// Checks what the resource shop pays, when it pays and what it tells the player. Open builds the
// interface, the offer windows and the grant component, and has to run before shop is used. Some
// grants are immediate, others wait for a video answered by engine.ads() or a purchase answered by
// engine.store(). Answer and Settle step frames until nothing is pending, after which balances and
// popups can be checked. The balances are static members of GameManager, so tests set them before
// measuring a change.
class ResourceShopTest : public InterfaceTest {
protected:
    void Open(GameSetup s = {}) {
        Build(s);
        Catalogue cat;
        cat.locations = {TipeLocations::River, TipeLocations::River, TipeLocations::Sea};
        BuildOfferWindows(*im, *canvas, cat);
        SceneObject* o = SceneObject::Create("Shop grants");
        shop = o->AddComponent<BuyResourse>();
    }
    // A tile as the shop holds one, created now (it works out its texts at creation).
    ItemGem* Tile(R resource, bool free, float kof) {
        // A template is filled in first and then cloned: the clone reads resource, free and kof
        // while it is created, so setting them on the returned tile would be too late for its
        // texts.
        SceneObject* o = CreateTemplate("Tile");
        ItemGem* g = o->AddComponent<ItemGem>();
        g->resultTmp = CreateWidget("Text (Result)", &o->transform())->AddComponent<Text>();
        g->infoTmp = CreateWidget("Text (Info)", &o->transform())->AddComponent<Text>();
        // A marker that shows whether the tile wrote its info line: a paid money tile leaves it, a
        // free tile replaces it.
        g->infoTmp->text = "scene text";
        g->bonusCol = Color{0.f, 1.f, 0.f, 1.f};
        g->resource = resource;
        g->free = free;
        g->kof = kof;
        g->buyResourse = shop;
        return Instantiate(*g);
    }
    // The money and food income and their premium factors, as the objects would add them.
    void Income(int money, float moneyKof, int food = 0, float foodKof = 0.f) {
        // The factor is added to one, so Income(10, 0.5f) counts as 1.5 x 10 = 15. Leaving out the
        // food arguments resets the food income to 0, and Income(0, 0.f) stops both kinds.
        gm->addMoneyOther = money;
        gm->addMoneyKofOther = moneyKof;
        gm->addFoodOther = food;
        gm->addFoodKofOther = foodKof;
    }
    // Frames until every purchase has been answered.
    void Settle() {
        // The limit of 1000 frames turns a purchase that is not answered into a failed assertion
        // instead of an endless loop.
        for (int i = 0; i < 1000 && engine.store().pending() > 0; ++i) engine.Step(kFrame);
        ASSERT_EQ(engine.store().pending(), 0);
    }
    // Frames until every requested video has been answered.
    void Answer() {
        // Bounded like Settle. A watched video has paid by the time this returns, so callers check
        // the balance straight away.
        for (int i = 0; i < 1000 && engine.ads().pending() > 0; ++i) engine.Step(kFrame);
        ASSERT_EQ(engine.ads().pending(), 0);
    }
    std::string PopupTitle() const { return Popup() ? TextOf("Title", PopupTr()) : "<no popup>"; }
    std::string PopupText() const { return Popup() ? TextOf("Text", PopupTr()) : "<no popup>"; }

    BuyResourse* shop = nullptr;
};

TEST_F(ResourceShopTest, ImmediateGrantsAddAndConfirmWithOneMessage) {
    struct Case {
        const char* what;
        std::function<void(BuyResourse&)> op;
        // Points at the static balance the row changes, so one loop can serve money, food and
        // diamonds.
        int* balance;
        int start, expected;
        const char* title;
        const char* text;
    };
    // Fractions are cut off, not rounded: 1001 x 0.5 = 500.5 pays 500 and gives 1501, and 30 x
    // 0.25 = 7.5 pays 7 and gives 37.
    const Case cases[] = {
        {"kof of money, truncated", [](BuyResourse& b) { b.AddMoneyKof(0.5f); }, &GameManager::money, 1001,
         1501, "MONEY", "You received $<color=yellow>500</color>"},
        {"kof of food", [](BuyResourse& b) { b.AddFoodKof(0.25f); }, &GameManager::food, 30, 37, "FOOD",
         "You received Food <color=yellow>7</color>"},
        {"diamonds", [](BuyResourse& b) { b.AddAlmaze(15); }, &GameManager::almaze, 1, 16, "DIAMOND",
         "You received Gems <color=yellow>15</color>"},
        {"a negative amount is applied as given", [](BuyResourse& b) { b.AddMoney(-40); },
         &GameManager::money, 100, 60, "MONEY", "You received $<color=yellow>-40</color>"},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *c.balance = c.start;
        c.op(*shop);
        EXPECT_EQ(*c.balance, c.expected);
        // Earlier rows leave their message open, so this relies on Popup() giving the newest one.
        EXPECT_EQ(Popup()->name, "PoupBuyInfo(Clone)");
        EXPECT_EQ(PopupTitle(), c.title);
        EXPECT_EQ(PopupText(), c.text);
        EXPECT_EQ(engine.ads().pending(), 0) << "no video for these";
    }
    // The last row took the money from 100 to 60.
    EXPECT_EQ(TextOf("Text (Money)"), "$60") << "the bar is refreshed";
}

TEST_F(ResourceShopTest, TheMessageTitleIsTheResourceWordInCapitalsInEveryLanguage) {
    Open();
    Localization::SetLanguage(Language::Russian);
    shop->MessBuyMoney(3);
    // Capitals are needed beyond ASCII: a conversion that knows just a to z would leave the
    // Russian word in lower case.
    EXPECT_EQ(PopupTitle(), "ДЕНЬГИ");
}

TEST_F(ResourceShopTest, OfferTilesAndTabsReadAsOffersInEveryLanguage) {
    struct Case {
        Language language;
        const char* gems;    // a diamond tile's headline
        const char* food;    // a free food tile's headline
        const char* freeTab; // the free tab's caption
    } cases[] = {
        {Language::English, "Gems 10", "Food 60", "Free"},
        {Language::Russian, "Алмазы 10", "Корм 60", "Бесплатно"},
        {Language::French, "Gemmes 10", "Nourriture 60", "Gratuit"},
        {Language::Spanish, "Gemas 10", "Comida 60", "Gratis"},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gems);
        Localization::SetLanguage(c.language);
        engine.Step(kFrame); // the interface takes the language's words
        ASSERT_TRUE(Press("ButtonGemsShop"));
        EXPECT_EQ(TextOf("Text (Result)", Find("Gems10", PopupTr())), c.gems);
        // There is no food income here, so the tile offers one minute of the plus one alone: 1 x
        // 60 = 60.
        EXPECT_EQ(TextOf("Text (Result)", Find("FreeFood1", PopupTr())), c.food);
        EXPECT_EQ(TextOf("Text", Find("FreeShopDisabled", PopupTr())), c.freeTab);
        im->CloseAllWin(true);
        // Destroyed at once, so that the next language is read from a newly built window and not
        // from this one's tiles.
        DestroyImmediate(Popup());
    }
    Localization::SetLanguage(Language::English);
}

TEST_F(ResourceShopTest, AWatchedVideoGrantsTheAmountFixedWhenItWasAskedFor) {
    Open();
    Income(10, 0.5f);
    GameManager::money = 0;
    shop->AddMoneyFreeKof(1.f); // trunc(60 x (1.5 x 10))
    Income(0, 3.f);             // a change of income while the video plays changes nothing (and no tick pays)
    EXPECT_EQ(GameManager::money, 0);
    EXPECT_EQ(Popup(), nullptr);
    Answer();
    // 60 x 15 = 900. Working it out again at the answer would use the new income and give 60 x (4
    // x 0) = 0.
    EXPECT_EQ(GameManager::money, 900);
    EXPECT_EQ(PopupText(), "You received $<color=yellow>900</color>");
}

TEST_F(ResourceShopTest, SeveralOutstandingVideosGrantTheirOwnAmountsOnce) {
    Open();
    Income(0, 0.f, 4, 0.f);
    GameManager::money = GameManager::food = 0;
    shop->AddMoneyFree(100);
    shop->AddFoodFreeKof(0.5f); // trunc(30 x (1 x 4)) = 120
    shop->AddMoneyFree(7);
    Income(0, 0.f); // no tick pays meanwhile
    Answer();
    // Half a minute more after the last answer, to catch a video that pays twice.
    engine.Run(30.f, kFrame);
    // 100 + 7: the two money requests keep separate amounts even though they were outstanding
    // together.
    EXPECT_EQ(GameManager::money, 107);
    EXPECT_EQ(GameManager::food, 120);
}

TEST_F(ResourceShopTest, AVideoNotWatchedGrantsNothingAndShowsNoPopup) {
    Open();
    for (AdOutcome outcome : {AdOutcome::Skipped, AdOutcome::Unavailable}) {
        SCOPED_TRACE(AdOutcomeName(outcome));
        GameManager::money = 50;
        engine.ads().outcome = outcome;
        shop->AddMoneyFree(500);
        int asked = 0;
        // Called on the class without a shop object; the callback stands for the reward and must
        // not run unless the video was watched.
        BuyResourse::ShowReward([&] { ++asked; });
        Answer();
        EXPECT_EQ(GameManager::money, 50);
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(Popup(), nullptr);
        // One line for each of the two requests, the money grant and the bare ShowReward.
        EXPECT_EQ(Log::Count("Ad skipped -> no reward for you"), 2);
        // The game goes on: the next video, once one can be watched, pays.
        engine.ads().outcome = AdOutcome::Watched;
        shop->AddMoneyFree(5);
        Answer();
        EXPECT_EQ(GameManager::money, 55);
        // The paid video left a message, which would break the next round's check that no popup is
        // shown.
        if (SceneObject* p = Popup()) DestroyImmediate(p);
        // The next outcome counts its log lines from zero again.
        Log::Clear();
    }
}

TEST_F(ResourceShopTest, AVideoCoversTheScreenWithItsCountdownUntilSkipped) {
    Open(GameSetup().Money(10));
    Transform& overlay = engine.FindObject("AdOverlay")->transform();
    SceneObject& video = FindDeep(overlay, "Video")->gameObject();
    engine.Step(kFrame);
    EXPECT_FALSE(video.activeSelf());
    shop->AddMoneyFree(40);
    engine.Run(1.5f, kFrame); // on screen from the first of these frames: 3.75 s left
    EXPECT_TRUE(video.activeSelf());
    // The countdown rounds up, so 3.75 s reads as 4.
    EXPECT_EQ(TextOf("Text (Countdown)", &overlay), "4");
    const Vector2 shopButton = Get<RectTransform>("ButtonShop")->screenRect().center();
    // Asks what a press at the button's centre would hit, which tests the covering itself; Press
    // finds the widget by name and would not notice the overlay.
    EXPECT_NE(EventSystem::SelectableAt(shopButton), Get<Selectable>("ButtonShop"))
        << "nothing behind it takes a press";
    ASSERT_TRUE(Press("ButtonSkip", &overlay));
    engine.Step(kFrame);
    EXPECT_FALSE(video.activeSelf());
    EXPECT_EQ(GameManager::money, 10);
    EXPECT_TRUE(Log::Contains("Ad skipped -> no reward for you"));
}

TEST_F(ResourceShopTest, BackDuringAVideoSkipsItAndClosesNothingBehind) {
    Open(GameSetup().Money(10));
    ASSERT_TRUE(Press("ButtonFreeShop"));
    ASSERT_TRUE(Press("FreeMoney1", PopupTr()));
    engine.Step(kFrame);
    // Without a video on screen, Back would close the shop and the test would prove nothing.
    ASSERT_TRUE(engine.ads().showing());
    im->Back();
    engine.Step(kFrame);
    EXPECT_NE(Find("AlmazeShop(Clone)"), nullptr) << "the shop behind the video stays";
    // Lets the skipped request be answered before the balance is checked.
    Answer();
    EXPECT_EQ(GameManager::money, 10) << "skipped, so not paid";
    EXPECT_NE(Find("AlmazeShop(Clone)"), nullptr);
    im->Back();
    engine.Step(kFrame);
    EXPECT_EQ(Find("AlmazeShop(Clone)"), nullptr) << "with no video, back closes the shop";
}

TEST_F(ResourceShopTest, FreeTilesOfferMinutesOfTheIncomePlusOne) {
    struct Case {
        R resource;
        float kof;
        const char* result;
        const char* info;
    };
    // The info line starts with the current balance, then gives kof as a time: 2.5 minutes is 2m
    // 30s. Whole minutes drop the seconds but keep the space after the m.
    const Case cases[] = {
        {R::Money, 2.5f, "$1650", "<color=black>321 + </color>2m 30s"}, // 2.5 x (1 x 11 x 60)
        {R::Money, 3.f, "$1980", "<color=black>321 + </color>3m "},
        {R::Food, 1.f, "Food 60", "<color=black>45 + </color>1m "}, // no food income: the plus one alone
    };
    Open(GameSetup().Money(321).Food(45));
    Income(10, 0.f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        ItemGem* g = Tile(c.resource, true, c.kof);
        EXPECT_EQ(g->resultTmp->text, c.result);
        EXPECT_EQ(g->infoTmp->text, c.info);
        EXPECT_EQ(g->infoTmp->color, g->bonusCol);
    }
    ItemGem* g = Tile(R::Money, true, 2.5f);
    g->Click();
    EXPECT_EQ(GameManager::money, 321) << "a free tile waits for its video";
    // Stops the income so that no tick adds to the balance while the video runs; the amount asked
    // for is already fixed.
    Income(0, 0.f);
    Answer();
    // The tile pays the 1650 it shows, plus one included; 2.5 x 60 x 10 without it would be 1500.
    EXPECT_EQ(GameManager::money, 321 + 1650);
}

TEST_F(ResourceShopTest, PaidTilesShowTruncatedKofAndDiamondTilesNeedNoVideo) {
    Open(GameSetup().Money(1000).Almaze(3));
    ItemGem* money = Tile(R::Money, false, 2.5f);
    EXPECT_EQ(money->resultTmp->text, "$2") << "the tile shows trunc(kof)";
    EXPECT_EQ(money->infoTmp->text, "scene text");
    money->Click();
    // 1000 + trunc(1000 x 2.5) = 3500, so the grant depends on the balance at the click, unlike
    // the $2 on the tile.
    EXPECT_EQ(GameManager::money, 3500) << "but grants trunc(current x kof)";
    // The free flag makes no difference for diamonds: both tiles pay trunc(10.9) = 10 at the
    // click.
    for (bool free : {false, true}) {
        ItemGem* gems = Tile(R::Almaze, free, 10.9f);
        EXPECT_EQ(gems->resultTmp->text, "Gems 10");
        const int before = GameManager::almaze;
        gems->Click();
        EXPECT_EQ(GameManager::almaze, before + 10);
        EXPECT_EQ(engine.ads().pending(), 0);
    }
    // A value that matches no resource falls through: the tile shows the bare number and a click
    // leaves the money alone.
    ItemGem* none = Tile(static_cast<R>(7), false, 4.f);
    EXPECT_EQ(none->resultTmp->text, "4");
    none->Click();
    EXPECT_EQ(GameManager::money, 3500);
}

TEST_F(ResourceShopTest, TheWindowOpensAtATabAndItsCloseButtonGivesTheAquariumBack) {
    Open();
    ASSERT_TRUE(Press("ButtonFreeShop"));
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->name, "AlmazeShop(Clone)");
    EXPECT_TRUE(Shown("FreeShop", PopupTr()));
    EXPECT_FALSE(Shown("GemsShop", PopupTr()));
    EXPECT_FALSE(in->enabled());
    EXPECT_TRUE(Advertisement::isInitialized()) << "the shop initialises the videos";
    EXPECT_TRUE(engine.ads().consent());
    // The caption of the tab that is not selected is the button that switches to it.
    ASSERT_TRUE(Press("GemsShopDisabled", PopupTr()));
    EXPECT_TRUE(Shown("GemsShop", PopupTr()));
    EXPECT_FALSE(Shown("FreeShop", PopupTr()));
    ASSERT_TRUE(Press("ButtonClose", Find("AlmazeShop(Clone)")));
    engine.Step(kFrame);
    EXPECT_EQ(Find("AlmazeShop(Clone)"), nullptr);
    EXPECT_TRUE(in->enabled());
}

} // namespace

namespace {

TEST_F(ResourceShopTest, ADiamondPackIsDeliveredOnlyWhenTheStorePurchaseGoesThrough) {
    struct Case {
        PurchaseOutcome outcome;
        int got;
        const char* title;
        const char* text;
    };
    // Each outcome ends in a message, but diamonds come with Purchased alone.
    const Case cases[] = {
        {PurchaseOutcome::Purchased, 50, "DIAMOND", "You received Gems <color=yellow>50</color>"},
        {PurchaseOutcome::Cancelled, 0, "Purchase cancelled",
         "You cancelled the payment. Nothing was charged."},
        {PurchaseOutcome::Failed, 0, "Purchase failed",
         "The payment did not go through. Nothing was charged; please try again later."},
    };
    Open(GameSetup().Almaze(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(PurchaseOutcomeName(c.outcome));
        engine.store().outcome = c.outcome;
        ASSERT_TRUE(Press("ButtonGemsShop"));
        Transform* shopTr = PopupTr();
        EXPECT_EQ(TextOf("Text (Price)", Find("Gems50", shopTr)), "$3.99");
        ASSERT_TRUE(Press("Gems50", shopTr));
        // The payment sheet appears with the next frame, not with the press.
        engine.Step(kFrame);
        Transform& sheet = engine.FindObject("StoreOverlay")->transform();
        EXPECT_TRUE(Shown("Purchase", &sheet));
        EXPECT_EQ(TextOf("Text (Product)", &sheet), "50 diamonds");
        EXPECT_EQ(TextOf("Text (Price)", &sheet), "$3.99");
        EXPECT_EQ(GameManager::almaze, 3) << "nothing before the store answers";
        Settle();
        // One more frame after the answer, in which the sheet hides itself.
        engine.Step(kFrame);
        EXPECT_FALSE(Shown("Purchase", &sheet));
        EXPECT_EQ(GameManager::almaze, 3 + c.got);
        ASSERT_NE(Popup(), nullptr);
        EXPECT_EQ(PopupTitle(), c.title);
        EXPECT_EQ(PopupText(), c.text);
        const Image* picture = Get<Image>("Image", PopupTr());
        ASSERT_TRUE(picture && picture->sprite);
        // The diamond picture is expected for cancelled and failed payments too, not just for a
        // delivery.
        EXPECT_EQ(picture->sprite->name, "icon/diamond");
        // Puts the balance back, since each row expects to start from 3.
        GameManager::almaze = 3;
        im->CloseAllWin(true);
        engine.Step(kFrame);
    }
}

TEST_F(ResourceShopTest, APurchaseOutlivesTheShopAndTheBackKeyCancelsTheSheet) {
    Open(GameSetup().Almaze(0));
    ASSERT_TRUE(Press("ButtonGemsShop"));
    ASSERT_TRUE(Press("Gems10", PopupTr()));
    engine.Step(kFrame);
    // Delivery must not depend on the tile or window that started the purchase, or the player
    // would pay and get nothing.
    DestroyImmediate(Popup()); // the tile and its shop gone while the payment goes on
    Settle();
    EXPECT_EQ(GameManager::almaze, 10) << "paid for, so delivered";

    ASSERT_TRUE(Press("ButtonGemsShop"));
    ASSERT_TRUE(Press("Gems150", PopupTr()));
    engine.Step(kFrame);
    // Back cancels the payment and is used up by the sheet, so the shop below stays open.
    im->Back();
    EXPECT_NE(Find("AlmazeShop(Clone)"), nullptr) << "back takes the sheet first";
    Settle();
    // Still the 10 from the first purchase; delivering the cancelled pack would give 160.
    EXPECT_EQ(GameManager::almaze, 10);
    EXPECT_EQ(PopupTitle(), "Purchase cancelled");
}

TEST_F(ResourceShopTest, TheVideoShowsWhatItGrants) {
    Open(GameSetup().Money(10));
    shop->AddMoneyFree(40);
    engine.Step(kFrame);
    Transform& overlay = engine.FindObject("AdOverlay")->transform();
    EXPECT_EQ(TextOf("Text (Reward)", &overlay), "Watch to the end to receive $<color=yellow>40</color>");
    const Image* icon = Get<Image>("Icon (Reward)", &overlay);
    ASSERT_TRUE(icon && icon->sprite);
    EXPECT_EQ(icon->sprite->name, "icon/money");
    // The starting value is kept so that the check measures how far the bar moves in 2.5 s and not
    // where it began.
    const float start = Get<Image>("Progress", &overlay)->fillAmount;
    engine.Run(2.5f, kFrame);
    EXPECT_GT(Get<Image>("Progress", &overlay)->fillAmount, start + 0.4f);
    Answer();
    const Image* picture = Get<Image>("Image", PopupTr());
    ASSERT_TRUE(picture && picture->sprite) << "the confirmation has the resource's picture";
    EXPECT_EQ(picture->sprite->name, "icon/money");
}

} // namespace
