/*
 * Drives the game's buying dialogs, notifications and window closing through simulated presses,
 * and checks the texts, balances and open windows that result. Most tests begin with Open, which
 * builds a game with a chosen diamond balance and fish limit, then open a popup and press its
 * buttons by object name. Results are read back from the game's static balances, the popup on top
 * and the name of the last shop tab clicked. Where a window closes, a frame is run before the test
 * checks that it is gone.
 */
#include "interface/location_offer.h"
#include "interface_fixture.h"

using namespace aq;
using namespace aq::test;

namespace {

// A location on sale that counts the payments asked of it.
class CountingLocation : public LocationOffer {
    AQ_COMPONENT(CountingLocation)
public:
    // Neither override touches a balance, so a test sees which of the two payments a button asked
    // for and how often.
    void BuyMoney() override { ++buyMoneyCalls; }
    void BuyAlmaze() override { ++buyAlmazeCalls; }
    int buyMoneyCalls = 0;
    int buyAlmazeCalls = 0;
};

class DialogTest : public InterfaceTest {
protected:
    // Hooks a listener to both shop tabs, so a test can tell which tab the code under test
    // clicked. The tabs are dereferenced unchecked: renaming one in the widgets crashes the tests
    // here instead of failing an expectation.
    void Open(int almaze, int maxFish = 30) {
        Build(GameSetup().Almaze(almaze).MaxFish(maxFish));
        // The listeners outlive this loop, so they copy the pointer; it stays valid because it
        // points to a string literal.
        for (const char* tab : {"FreeShopDisabled", "GemsShopDisabled"})
            FindDeep(im->almazeShop->transform(), tab)
                ->gameObject()
                .GetComponent<Button>()
                ->onClick.AddListener([this, tab] { opened = tab; });
    }
    // The sprite name of the open popup's picture ("" for an empty slot).
    std::string Picture() const {
        const Image* i = Get<Image>("Image", PopupTr());
        return i && i->sprite ? i->sprite->name : "";
    }
    std::string opened;
};

// The balance equals the price, the lowest one that may buy: 5 - 5 leaves 0 diamonds and 30 + 5
// gives 35 places.
TEST_F(DialogTest, FiveDiamondsBuyFiveMoreFishPlaces) {
    Open(5);
    ASSERT_TRUE(Press("ButtonMaxFish"));
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->name, "PoupBuyError(Clone)");
    EXPECT_EQ(TextOf("Title", PopupTr()), "Room for fish");
    EXPECT_EQ(TextOf("Text", PopupTr()), "Buy room for more fish?");
    EXPECT_EQ(Picture(), "icon/fish");
    EXPECT_EQ(TextOf("Text", Find("ButtonBuy", PopupTr())), "Gems 5");
    EXPECT_EQ(TextOf("Text", Find("ButtonOk", PopupTr())), "Cancel");
    ASSERT_TRUE(Press("ButtonBuy", PopupTr()));
    EXPECT_EQ(gm->maxFish, 35);
    EXPECT_EQ(GameManager::almaze, 0);
    EXPECT_EQ(TextOf("Text (FishCount)"), "0/35");
    EXPECT_EQ(TextOf("Text (Almaze)"), "0");
    EXPECT_EQ(opened, "");
    // The dialog closes with the purchase, so it cannot be bought twice.
    engine.Step(kFrame);
    EXPECT_EQ(Popup(), nullptr);
}

// One diamond short of the price, so nothing is charged or granted. The test never presses a shop
// tab itself, so a recorded name proves that the refusal clicked it.
TEST_F(DialogTest, FourDiamondsLeadToTheDiamondTabOfTheResourceShop) {
    Open(4);
    ASSERT_TRUE(Press("ButtonMaxFish"));
    ASSERT_TRUE(Press("ButtonBuy", PopupTr()));
    EXPECT_EQ(gm->maxFish, 30);
    EXPECT_EQ(GameManager::almaze, 4);
    EXPECT_EQ(opened, "GemsShopDisabled");
    EXPECT_EQ(Popup()->name, "AlmazeShop(Clone)");
    EXPECT_FALSE(in->enabled()); // aquarium input rests while the resource shop is open
}

// The balance must be compared with the price at the press, not when the dialog opens: 5 - 3
// leaves 2, too few for 5.
TEST_F(DialogTest, DiamondsSpentWhileTheCapacityDialogIsOpenMakeItsPurchaseARefusal) {
    Open(5);
    ASSERT_TRUE(Press("ButtonMaxFish"));
    GameManager::AddAlmaze(-3); // a diamond-priced shop item bought behind the dialog
    ASSERT_TRUE(Press("ButtonBuy", PopupTr()));
    EXPECT_EQ(gm->maxFish, 30) << "no room is granted without payment";
    EXPECT_EQ(GameManager::almaze, 2);
    EXPECT_EQ(opened, "GemsShopDisabled");
}

TEST_F(DialogTest, AtTheMaximumTheCapacityDialogOnlyInforms) {
    // With 100 diamonds the price is no obstacle, so only the limit of 50 places can block the
    // purchase.
    Open(100, 50);
    ASSERT_TRUE(Press("ButtonMaxFish"));
    EXPECT_EQ(Popup()->name, "PoupBuyInfo(Clone)");
    EXPECT_EQ(TextOf("Title", PopupTr()), "Error");
    EXPECT_EQ(TextOf("Text", PopupTr()), "The tank has no more room to buy");
    EXPECT_EQ(Picture(), "icon/fish");
    ASSERT_NE(Find("ButtonBuy", PopupTr()), nullptr);
    EXPECT_FALSE(Find("ButtonBuy", PopupTr())->gameObject().activeInHierarchy())
        << "an information popup shows no button without a label or an action";
    // The result is ignored on purpose: what counts is that trying the hidden button changes
    // neither the limit nor the balance.
    Press("ButtonBuy", PopupTr());
    EXPECT_EQ(gm->maxFish, 50);
    EXPECT_EQ(GameManager::almaze, 100);
}

TEST_F(DialogTest, AGrantedActionRunsBeforeTheCharge) {
    Open(0);
    GameManager::money = 30;
    // Starts at a value no balance here takes, so an action that never ran cannot pass for one.
    // The action must see 30, and the charge of 20 then leaves 10.
    int moneyAtAction = -1;
    im->MessBuyDo2(
        nullptr, "T", "I", [&] { moneyAtAction = GameManager::money; }, true, true, 20);
    EXPECT_EQ(TextOf("Text", Find("ButtonBuy", PopupTr())), "$20");
    ASSERT_TRUE(Press("ButtonBuy", PopupTr()));
    EXPECT_EQ(moneyAtAction, 30);
    EXPECT_EQ(GameManager::money, 10);
}

TEST_F(DialogTest, TheFirstPurchaseInformationSpeaksThePlayersLanguage) {
    Open(0);
    // The language is switched after the interface is built but before the popup opens, so the
    // texts must be looked up on opening. The fish name is translated too.
    Localization::SetLanguage(Language::Russian);
    im->MessBuyDo(nullptr, "Guppy", false, true);
    EXPECT_EQ(TextOf("Title", PopupTr()), "Информация");
    EXPECT_EQ(TextOf("Text", PopupTr()), "Вы купили Гуппи");
    EXPECT_EQ(TextOf("Text", Find("ButtonOk", PopupTr())), "ОК");
}

TEST_F(DialogTest, NotificationsStaySilentUntilTheSettingIsOn) {
    Open(0);
    im->Notif("Buy", "m", false);
    EXPECT_TRUE(im->notification->launched.empty());
    Settings::SetInt("Notif", 1);
    im->Notif("Buy", "ok", false);
    im->Notif("Buy", "bad", true);
    // Must stop the test on failure, because the lines below index both entries. The call made
    // while the setting was off left no entry behind.
    ASSERT_EQ(im->notification->launched.size(), 2u);
    EXPECT_FALSE(im->notification->launched[0].nonClosing);
    EXPECT_TRUE(im->notification->launched[1].nonClosing);
    EXPECT_EQ(im->notification->launched[0].instance->name, "Notif(Clone)");
    EXPECT_EQ(im->notification->launched[1].instance->name, "NotifError(Clone)");
    // Runs one second past the display time, enough for an ordinary notification to expire. Closed
    // entries stay in the list, so both indices remain valid.
    engine.Run(im->notification->duration + 1.f, kFrame);
    EXPECT_FALSE(im->notification->launched[0].isOpen());
    EXPECT_TRUE(im->notification->launched[1].isOpen());
}

// An error notification stays until dismissed: by a click on it, or by Esc while it is the
// window on top (it is drawn over the popups); an ordinary one lets clicks through.
TEST_F(DialogTest, AnErrorNotificationIsDismissedByAClickOnItOrByBack) {
    Open(5);
    Settings::SetInt("Notif", 1);
    auto centre = [](const LaunchedNotification& n) {
        return n.instance->GetComponent<RectTransform>()->screenRect().center();
    };
    im->Notif("Buy", "ok", false);
    EXPECT_EQ(EventSystem::SelectableAt(centre(im->notification->launched[0])), nullptr);

    im->Notif("Error", "bad", true);
    ASSERT_TRUE(EventSystem::Click(centre(im->notification->launched[1])));
    engine.Step(kFrame);
    EXPECT_FALSE(im->notification->launched[1].isOpen());

    // This is entry 2, since the two earlier notifications keep their places. The popup is opened
    // after it, yet the notification must close first: drawing order decides, not opening order.
    im->Notif("Error", "bad again", true);
    ASSERT_TRUE(Press("ButtonMaxFish"));
    ASSERT_NE(Popup(), nullptr);
    EXPECT_TRUE(CloseTopmostWindow());
    engine.Step(kFrame);
    EXPECT_FALSE(im->notification->launched[2].isOpen());
    EXPECT_NE(Popup(), nullptr) << "the popup under it stays";
    EXPECT_TRUE(CloseTopmostWindow());
    engine.Step(kFrame);
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_FALSE(CloseTopmostWindow());
}

TEST_F(DialogTest, CloseAllWinClosesTheListOnlyWhenAsked) {
    Open(0);
    SceneObject* settings = CreateWidget("SettingsPanel", &canvas->transform());
    // The null comes first, so the loop over the windows has to skip it and still reach the
    // settings panel.
    im->closebleWindows = {nullptr, settings};
    im->ListAqua(true);
    im->CloseAllWin(false);
    EXPECT_TRUE(im->fishListGO->activeSelf());
    EXPECT_FALSE(settings->activeSelf());
    im->CloseAllWin(true);
    EXPECT_FALSE(im->fishListGO->activeSelf());
    EXPECT_TRUE(in->enabled());
}

TEST_F(DialogTest, CloseAllWinClosesAnOpenLocationMap) {
    Open(0);
    SceneObject* mapTemplate = CreateTemplate("MapPref");
    im->popupOpener->popupPrefab = mapTemplate;
    Ref<SceneObject> map = im->popupOpener->OpenPopup();
    im->CloseAllWin(true);
    engine.Step(kFrame);
    EXPECT_FALSE(map);
}

TEST_F(DialogTest, TheBackKeyClosesTheTopmostPopupThenEveryWindowUnlessItsHandlerTakesIt) {
    Open(0);
    // Releasing Escape is enough to count as a back press, and the frame lets it take effect.
    auto back = [&] {
        engine.input().releaseKey(KeyCode::Escape);
        engine.Step(kFrame);
    };
    ASSERT_TRUE(Press("ButtonShop"));
    im->MaxFishBuyOpen();
    Ref<SceneObject> first = Popup();
    im->MaxFishBuyOpen();
    Ref<SceneObject> second = Popup();

    int asked = 0;
    // Returning true uses up the press. The handler is asked before any window closes, so all four
    // presses count: one taken, two popups closed, then the shop.
    im->backHandler = [&] { return ++asked == 1; }; // takes the first press only
    back();
    EXPECT_TRUE(first && second) << "the handler took the press";
    back();
    EXPECT_TRUE(first);
    EXPECT_FALSE(second) << "the topmost popup goes first";
    back();
    EXPECT_FALSE(first);
    EXPECT_TRUE(im->shopGO->activeSelf());
    back();
    EXPECT_FALSE(im->shopGO->activeSelf());
    EXPECT_EQ(asked, 4);
}

TEST_F(DialogTest, TheLocationDialogOffersOnlyThePricesItHas) {
    Open(0);
    SceneObject* o = SceneObject::Create("Location2");
    auto* buy = o->AddComponent<CountingLocation>();
    // A price of 0 means the location is not sold for that currency: its button stays visible to
    // the lookup but has no label and cannot be pressed.
    buy->priceMoney = 0;
    buy->priceAlmaze = 30;
    im->MessBuyDoLocate("Reef", buy);
    EXPECT_EQ(Popup()->name, "PoupBuyErrorLocate(Clone)");
    EXPECT_EQ(TextOf("Text", PopupTr()), "Unlock the location Reef?");
    EXPECT_FALSE(Get<Button>("ButtonBuyMoney", PopupTr())->interactable);
    EXPECT_EQ(TextOf("Text", Find("ButtonBuyMoney", PopupTr())), "");
    EXPECT_EQ(TextOf("Text", Find("ButtonBuyAlmaze", PopupTr())), "Gems 30");
    EXPECT_FALSE(Press("ButtonBuyMoney", PopupTr()));
    ASSERT_TRUE(Press("ButtonBuyAlmaze", PopupTr()));
    EXPECT_EQ(buy->buyAlmazeCalls, 1);
    EXPECT_EQ(buy->buyMoneyCalls, 0);
}

} // namespace
