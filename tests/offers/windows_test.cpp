// The game's windows and dialogs in its own scenes, as a player meets them: each one has a close
// that can be seen and works, a dialog goes with the window it was opened from, the resource
// shop shows its chosen tab, and the controls that once were bare symbols carry captions.
#include "economy/game_manager.h"
#include "flow_fixture.h"
#include "interface/interface_manager.h"
#include "platform/localization.h"
#include "platform/storage.h"
#include "platform/ui.h"

#include <functional>

namespace aq::test {
namespace {

// Public: the cases' tables drive the fixture through a reference.
class WindowsTest : public FlowTest {
public:
    // Starts the game as a guest and keeps its managers. A failed ASSERT here makes GoogleTest
    // skip the test body, so the tests can use gm and im without checking them.
    void SetUp() override {
        SaveLoadManager* s = StartGame(RegistryTipe::Guest);
        ASSERT_NE(s, nullptr);
        gm = s->managerG();
        im = s->managerI();
        ASSERT_TRUE(gm && im);
        // Static, so it is not reset by building a new fixture. Setting it after the start
        // replaces whatever start-up left there, and every test begins from the same balance.
        GameManager::almaze = 0;
    }
    // Searches below `under`, or below the whole interface when `under` is null. A nested call
    // such as Find("Location1", Find("MapPref(Clone)")) therefore widens to the whole interface if
    // the inner search finds nothing.
    Transform* Find(std::string_view name, Transform* under = nullptr) const {
        if (under) return FindDeep(*under, name);
        SceneObject* canvas = engine.FindObject("Interface");
        return canvas ? FindDeep(canvas->transform(), name) : nullptr;
    }
    // Being found is not enough: an object whose parent is switched off counts as not shown.
    bool Shown(std::string_view name, Transform* under = nullptr) const {
        Transform* t = Find(name, under);
        return t && t->gameObject().activeInHierarchy();
    }
    // Returns false and presses nothing when the object is absent, has no Selectable or is not
    // interactable. After a press about 200 frames pass (2 s at 0.01 s each), so callers see the
    // settled result, not the first frame.
    bool Press(std::string_view name, Transform* under = nullptr) {
        Transform* t = Find(name, under);
        Selectable* s = t ? t->gameObject().GetComponent<Selectable>() : nullptr;
        if (!s || !s->IsInteractable()) return false;
        s->Press();
        engine.Run(2.f, kFrame); // the store stand-in answers the purchase
        return true;
    }
    // A null transform, a missing "Text" child and a child without a Text component all give "",
    // so one check for an empty caption covers them too.
    std::string Caption(Transform* t) const {
        Transform* c = t ? FindDeep(*t, "Text") : nullptr;
        Text* text = c ? c->gameObject().GetComponent<Text>() : nullptr;
        return text ? text->text : "";
    }
    // The first shop item of a row, by its buy button.
    bool BuyFirst(const char* row) {
        Transform* content = Find(row);
        Transform* item = content ? FindDeep(*content, "Button - Gradient With Shadow - Blue") : nullptr;
        Selectable* b = item ? item->gameObject().GetComponent<Selectable>() : nullptr;
        if (!b || !b->IsInteractable()) return false;
        // Unlike Press, this runs no frames. The caller steps the engine itself and so looks at
        // the game right after the purchase.
        b->Press();
        return true;
    }
    // engine is protected in FlowTest, and C++ does not let a test's lambdas reach it through a
    // WindowsTest&, so the case tables need this public way to advance a frame.
    void Step() { engine.Step(kFrame); }
    // ASSERT_TRUE returns only from the function it stands in. On failure this helper ends early
    // and the calling test goes on, with the failure recorded.
    void OpenSettings() {
        ASSERT_TRUE(Press("ButtonSettings"));
        engine.Step(kFrame);
        ASSERT_TRUE(Shown("SettingWindow(Clone)"));
    }
    // The last shown object of that name under the interface (a message opens over its shop).
    SceneObject* Open(std::string_view name) const {
        SceneObject* found = nullptr;
        engine.FindObject("Interface")->walk([&](SceneObject& o) {
            if (!o.activeInHierarchy()) return false;
            // Each match overwrites the one before, so the last in walk order is returned, or null
            // when nothing shown has that name.
            if (o.name == name) found = &o;
            return true;
        });
        return found;
    }
    bool PressFirstTile(const char* panel) {
        // The search is held to the resource shop, and a panel that has no tiles yet gives false
        // instead of reaching for a first child.
        Transform* p = Find(panel, Find("AlmazeShop(Clone)"));
        if (!p || p->children().empty()) return false;
        Selectable* s = p->children().front()->gameObject().GetComponent<Selectable>();
        if (!s || !s->IsInteractable()) return false;
        s->Press();
        engine.Run(2.f, kFrame); // the store stand-in answers the purchase
        return true;
    }
    void BuyAFish() {
        // Enough money for the purchase to go through; with 0 the same steps lead to the shortfall
        // dialog, as the case tables below rely on.
        GameManager::money = 100000;
        ASSERT_TRUE(Press("ButtonShop"));
        ASSERT_TRUE(BuyFirst("ContentFish"));
        engine.Step(kFrame);
        // Part of what the helper promises: it ends with the bought fish's selection window open.
        ASSERT_TRUE(Shown("SelectButtWindow"));
    }
    bool InScreen(Transform* t) const {
        const RectTransform* rt = t->gameObject().GetComponent<RectTransform>();
        const Rect r = rt->screenRect();
        // Bounds of a 720 by 1280 screen, borders included: a button at x = 600 and 120 wide ends
        // at 720 and passes, while one 121 wide does not. A rect without width is rejected.
        return r.width > 0 && r.x >= 0 && r.y >= 0 && r.x + r.width <= 720.f && r.y + r.height <= 1280.f;
    }

    // Borrowed from the SaveLoadManager that StartGame returns; the fixture does not own them.
    GameManager* gm = nullptr;
    InterfaceManager* im = nullptr;
};

// All rows run in one game, so balances and purchases carry over from row to row. A row must set
// up what it depends on, and the end of the loop must leave no window open for the next.
TEST_F(WindowsTest, EveryWindowAndDialogHasACaptionedCloseOnScreenThatClosesIt) {
    struct Case {
        const char* window;
        const char* close;
        std::function<void(WindowsTest&)> open;
    } cases[] = {
        {"Shop", "ButtonShopClose", [](WindowsTest& t) { ASSERT_TRUE(t.Press("ButtonShop")); }},
        {"ListAqua", "ButtonListClose", [](WindowsTest& t) { ASSERT_TRUE(t.Press("ButtonList")); }},
        {"SelectButtWindow", "ButtonClose", [](WindowsTest& t) { t.BuyAFish(); }},
        {"AlmazeShop(Clone)", "ButtonClose", [](WindowsTest& t) { ASSERT_TRUE(t.Press("ButtonGemsShop")); }},
        {"MapPref(Clone)", "ButtonClose", [](WindowsTest& t) { ASSERT_TRUE(t.Press("ButtonMap")); }},
        {"PoupBuyError(Clone)", "ButtonOk", [](WindowsTest& t) { ASSERT_TRUE(t.Press("ButtonMaxFish")); }},
        {"PoupBuyError(Clone)", "ButtonOk",
         [](WindowsTest& t) {
             // The BuyAFish row above leaves the balance high, and with it this purchase would
             // succeed instead of opening the shortfall dialog.
             GameManager::money = 0;
             ASSERT_TRUE(t.Press("ButtonShop"));
             ASSERT_TRUE(t.BuyFirst("ContentFish"));
         }},
        {"PoupBuyErrorLocate(Clone)", "ButtonCancel",
         [](WindowsTest& t) {
             ASSERT_TRUE(t.Press("ButtonMap"));
             ASSERT_TRUE(t.Press("Location1", t.Find("MapPref(Clone)")));
         }},
        {"PoupBuyInfo(Clone)", "ButtonOk",
         [](WindowsTest& t) { t.im->MessBuyDo(nullptr, "Guppy", false, true); }},
        {"PoupBuyInfo(Clone)", "ButtonOk",
         [](WindowsTest& t) {
             ASSERT_TRUE(t.Press("ButtonGemsShop"));
             t.Step();
             ASSERT_TRUE(t.PressFirstTile("GemsShop"));
         }},
        {"SettingWindow(Clone)", "ButtonCancel", [](WindowsTest& t) { t.OpenSettings(); }},
        {"PoupClearData(Clone)", "ButtonNo",
         [](WindowsTest& t) {
             t.OpenSettings();
             ASSERT_TRUE(t.Press("ButtonClearData", t.Find("SettingWindow(Clone)")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " / " + c.close);
        // A failed ASSERT inside the lambda leaves only the lambda; the check that the window
        // opened is what stops the test.
        c.open(*this);
        engine.Step(kFrame);
        // A Ref turns false once its object is destroyed, so it can still be tested after the
        // close, where a plain pointer could dangle.
        Ref<SceneObject> win = Open(c.window);
        ASSERT_TRUE(win) << "did not open";
        Transform* w = &win->transform();
        // The close is looked up inside this window because names repeat: three rows use
        // "ButtonClose" for different windows.
        Transform* close = Find(c.close, w);
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->gameObject().activeInHierarchy());
        EXPECT_TRUE(InScreen(close));
        std::string caption = Caption(close);
        EXPECT_FALSE(caption.empty()) << "a close without a caption";
        ASSERT_TRUE(Press(c.close, w));
        engine.Step(kFrame);
        // Passes whether the window was destroyed or merely hidden.
        EXPECT_FALSE(win && win->activeInHierarchy()) << "still open";
        // Closing a dialog can leave the window beneath it open, so everything is closed here, and
        // the loop goes on until CloseTopmostWindow reports nothing left.
        im->CloseAllWin(true);
        while (CloseTopmostWindow()) {
        }
        engine.Step(kFrame);
    }
}

TEST_F(WindowsTest, ADialogGoesWithTheWindowItWasOpenedFrom) {
    // Builds a row's close action: it closes the shown window of that name through its Popup
    // component. The name is captured by value, since the returned lambda outlives this call.
    auto closePopup = [](const char* name) {
        return [name](WindowsTest& t) {
            SceneObject* o = t.Open(name);
            ASSERT_NE(o, nullptr);
            o->GetComponent<Popup>()->Close();
        };
    };
    struct Case {
        const char* what;
        const char* dialog;
        // `open` brings up the dialog, `closeWindow` then closes only the window behind it, and
        // `stays` tells whether the dialog should still be shown afterwards.
        std::function<void(WindowsTest&)> open, closeWindow;
        bool stays;
    } cases[] = {
        {"the shortfall dialog, when its shop closes", "PoupBuyError(Clone)",
         [](WindowsTest& t) {
             GameManager::money = 0;
             ASSERT_TRUE(t.Press("ButtonShop"));
             ASSERT_TRUE(t.BuyFirst("ContentFish"));
         },
         [](WindowsTest& t) { t.im->CloseAllWin(true); }, false},
        {"the capacity dialog, when the list it was opened over closes", "PoupBuyError(Clone)",
         [](WindowsTest& t) {
             ASSERT_TRUE(t.Press("ButtonList"));
             ASSERT_TRUE(t.Press("ButtonMaxFish"));
         },
         [](WindowsTest& t) { t.im->ListAqua(false); }, false},
        {"a received-resource message, when the resource shop closes", "PoupBuyInfo(Clone)",
         [](WindowsTest& t) {
             ASSERT_TRUE(t.Press("ButtonGemsShop"));
             t.Step();
             ASSERT_TRUE(t.PressFirstTile("GemsShop"));
         },
         closePopup("AlmazeShop(Clone)"), false},
        {"the unlock dialog, when the map closes", "PoupBuyErrorLocate(Clone)",
         [](WindowsTest& t) {
             ASSERT_TRUE(t.Press("ButtonMap"));
             ASSERT_TRUE(t.Press("Location1", t.Find("MapPref(Clone)")));
         },
         [](WindowsTest& t) { t.im->CloseAllWin(true); }, false},
        {"the clear-progress confirmation, when the settings close", "PoupClearData(Clone)",
         [](WindowsTest& t) {
             t.OpenSettings();
             ASSERT_TRUE(t.Press("ButtonClearData", t.Find("SettingWindow(Clone)")));
         },
         closePopup("SettingWindow(Clone)"), false},
        {"the language list, when the settings close", "Dropdown List",
         [](WindowsTest& t) {
             t.OpenSettings();
             ASSERT_TRUE(t.Press("DropdownLang", t.Find("SettingWindow(Clone)")));
         },
         closePopup("SettingWindow(Clone)"), false},
        // Opened after its shop closed, for the purchase: the selection that follows keeps it.
        {"the first-purchase information", "PoupBuyInfo(Clone)",
         [](WindowsTest& t) {
             // Must be set before the purchase that follows. Nothing in the loop undoes it, so
             // rows added after this one would run with it as well.
             Settings::SetInt("Tutorial", 1);
             t.BuyAFish();
         },
         [](WindowsTest& t) { t.Step(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open(*this);
        engine.Step(kFrame);
        Ref<SceneObject> dialog = Open(c.dialog);
        ASSERT_TRUE(dialog) << "did not open";
        c.closeWindow(*this);
        // The dialog gets two frames to follow its window before it is judged.
        engine.Step(kFrame);
        engine.Step(kFrame);
        // The left side is false for a destroyed dialog as well as a hidden one, so either counts
        // as gone.
        EXPECT_EQ(dialog && dialog->activeInHierarchy(), c.stays);
        im->CloseAllWin(true);
        while (CloseTopmostWindow()) {
        }
        engine.Step(kFrame);
    }
}

TEST_F(WindowsTest, TheResourceShopMarksTheTabItShows) {
    auto skin = [&](const char* tab) {
        // The "...Disabled" objects are the tab buttons in both states; only their sprite tells
        // which is chosen. The panels they switch carry the bare names, "GemsShop" and "FreeShop".
        Image* i = Find(tab, Find("AlmazeShop(Clone)"))->gameObject().GetComponent<Image>();
        return std::string(i->sprite ? i->sprite->name : "");
    };
    ASSERT_TRUE(Press("ButtonFreeShop"));
    engine.Step(kFrame);
    EXPECT_EQ(skin("FreeShopDisabled"), "ui/tab-selected");
    EXPECT_EQ(skin("GemsShopDisabled"), "ui/tab");
    ASSERT_TRUE(Press("GemsShopDisabled", Find("AlmazeShop(Clone)")));
    EXPECT_EQ(skin("FreeShopDisabled"), "ui/tab");
    EXPECT_EQ(skin("GemsShopDisabled"), "ui/tab-selected");
    EXPECT_TRUE(Shown("GemsShop", Find("AlmazeShop(Clone)")));
    EXPECT_FALSE(Shown("FreeShop", Find("AlmazeShop(Clone)")));
    // The other tab stays a control the player can press back to.
    ASSERT_TRUE(Press("FreeShopDisabled", Find("AlmazeShop(Clone)")));
    EXPECT_EQ(skin("FreeShopDisabled"), "ui/tab-selected");
}

TEST_F(WindowsTest, FiltersTheCapacityButtonAndTheDiamondShopButtonAreCaptionedInTheLanguage) {
    auto text = [&](const char* widget, const char* child) {
        Transform* w = Find(widget);
        Transform* c = w ? FindDeep(*w, child) : nullptr;
        Text* t = c ? c->gameObject().GetComponent<Text>() : nullptr;
        // A visible marker instead of "", so a missing widget cannot equal an empty translation.
        return t ? t->text : "<missing>";
    };
    ASSERT_TRUE(Press("ButtonList"));
    // The list is already open when the language changes, so this also checks that captions on
    // screen follow the switch within one frame.
    for (Language lang : {Language::English, Language::Russian}) {
        SCOPED_TRACE(static_cast<int>(lang));
        Localization::SetLanguage(lang);
        engine.Step(kFrame);
        EXPECT_EQ(text("ToggleFish", "Text"), Localization::GetText("ListFilterFish"));
        EXPECT_EQ(text("ToggleObjects", "Text"), Localization::GetText("ListFilterObjects"));
        EXPECT_EQ(text("ResourceBar", "Text (MaxFish)"), Localization::GetText("Cellsforfish"));
        EXPECT_EQ(text("ButtonGemsShop", "Text"), Localization::GetText("Gemsword"));
        // Two empty strings would compare equal above, so these keys must also have a text in each
        // language.
        for (const char* key : {"ListFilterFish", "ListFilterObjects", "Gemsword", "OK"})
            EXPECT_FALSE(Localization::GetText(key).empty()) << key;
    }
    EXPECT_NE(Localization::GetText("ListFilterFish"), Localization::GetText("ListFilterObjects"));
}

TEST_F(WindowsTest, TheUnlockDialogNamesTheLocationOnSale) {
    ASSERT_TRUE(Press("ButtonMap"));
    Transform* entry = Find("Location1", Find("MapPref(Clone)"));
    ASSERT_NE(entry, nullptr);
    // Copied before the press, so the comparison does not depend on the map entry still being
    // there afterwards.
    const std::string name = FindDeep(*entry, "Text (Name)")->gameObject().GetComponent<Text>()->text;
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(Press("Location1", Find("MapPref(Clone)")));
    Transform* dialog = Find("PoupBuyErrorLocate(Clone)");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FindDeep(*dialog, "Title")->gameObject().GetComponent<Text>()->text, name);
}

TEST_F(WindowsTest, TheSettingsCloseThePanelsOpenUnderThem) {
    BuyAFish();
    // The shop is opened on top of the selection left by BuyAFish, so the settings have panels to
    // close.
    ASSERT_TRUE(Press("ButtonShop"));
    ASSERT_TRUE(Shown("Shop"));
    OpenSettings();
    EXPECT_FALSE(Shown("Shop"));
    EXPECT_FALSE(Shown("SelectButtWindow")) << "a selection left under the settings";
    EXPECT_FALSE(Shown("EatButt"));
}

TEST_F(WindowsTest, TwoBacksInOneFrameCloseTheDialogAndThenTheMapUnderIt) {
    ASSERT_TRUE(Press("ButtonMap"));
    ASSERT_TRUE(Press("Location1", Find("MapPref(Clone)")));
    Ref<SceneObject> dialog = Open("PoupBuyErrorLocate(Clone)"), map = Open("MapPref(Clone)");
    ASSERT_TRUE(dialog && map);
    // No frame runs between the two calls, so the second must pass over the dialog already closing
    // and reach the map.
    EXPECT_TRUE(CloseTopmostWindow());
    EXPECT_TRUE(CloseTopmostWindow()) << "the second back found the closing dialog again";
    Step();
    // Stricter than hidden: after one frame both objects must be destroyed.
    EXPECT_FALSE(dialog);
    EXPECT_FALSE(map);
    EXPECT_FALSE(CloseTopmostWindow());
}

// The windowed game's shop, with its fish and plant tabs.
class ShopTabsTest : public FlowTest {};

TEST_F(ShopTabsTest, TheShopMarksTheListItShows) {
    GameScenesConfig c;
    c.withTutorial = true;
    // Replaces the registration made by the fixture's constructor, so it has to come before
    // StartGame. That is why this test builds on FlowTest: WindowsTest would already have started
    // the game in SetUp.
    Scenes(c);
    ASSERT_NE(StartGame(RegistryTipe::Guest), nullptr);
    Transform& ui = engine.FindObject("Interface")->transform();
    auto skin = [&](const char* tab) {
        Image* i = FindDeep(ui, tab)->gameObject().GetComponent<Image>();
        return std::string(i->sprite ? i->sprite->name : "");
    };
    // Runs no frames, so the sprites and lists checked next must have changed within the press
    // itself.
    auto press = [&](const char* name) { FindDeep(ui, name)->gameObject().GetComponent<Button>()->Press(); };
    press("ButtonShop");
    EXPECT_EQ(skin("ButtonTabFish"), "ui/tab-selected");
    EXPECT_EQ(skin("ButtonTabGrass"), "ui/tab");
    press("ButtonTabGrass");
    EXPECT_EQ(skin("ButtonTabFish"), "ui/tab");
    EXPECT_EQ(skin("ButtonTabGrass"), "ui/tab-selected");
    EXPECT_TRUE(FindDeep(ui, "ContentGrass")->gameObject().activeInHierarchy());
    // The shop opens again at its fish.
    press("ButtonShop");
    // The plant tab was chosen last, so a shop that merely kept its tab would fail here.
    EXPECT_EQ(skin("ButtonTabFish"), "ui/tab-selected");
}

} // namespace
} // namespace aq::test
