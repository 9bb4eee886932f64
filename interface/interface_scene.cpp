/*
 * Assembles the whole game interface as a tree of named widgets and hands the parts to an
 * InterfaceManager. The small helpers create one widget each and return the component the caller
 * sets up next, so calls nest. BuildInterfaceWidgets uses them panel by panel and stores what the
 * manager needs in its fields, while the templates for popups, toasts, cards and tiles are built
 * apart from the canvas. Clicks reach the manager through handlers that hold a Ref to it. Many
 * texts and pictures start blank: SelectDo and SelectDoItem later find them by child name, so the
 * names here and there must match.
 */
#include "interface/interface_scene.h"

#include "interface/buy_fish.h"
#include "interface/input_manager.h"
#include "interface/interface_manager.h"
#include "platform/animation.h"
#include "platform/hold_repeat.h"
#include "platform/localized_text.h"
#include "platform/ui.h"

#include <algorithm>
#include <string>

namespace aq {

namespace {
// Layout for a 720 x 1280 portrait screen (origin bottom left), a phone's proportions; the
// renderer scales it to the window. Sprite names pick the drawn skin ("ui/...") or picture.
constexpr float kWidth = 720.f, kHeight = 1280.f;

// Positions follow the parent: under the canvas they count from the bottom left of the screen,
// inside a widget from its centre. The resource bar is 704 wide, so its money icon at x -318 with
// width 44 covers -340 to -296, just inside the left edge at -352.
SceneObject* Widget(const std::string& name, Transform& parent, Vector2 at = {0.f, 0.f},
                    Vector2 size = {100.f, 40.f}) {
    return CreateWidget(name, &parent, at, size);
}
Text* Label(const std::string& name, Transform& parent, Vector2 at = {0.f, 0.f}, Vector2 size = {160.f, 32.f},
            int fontSize = 24) {
    Text* t = Widget(name, parent, at, size)->AddComponent<Text>();
    t->fontSize = fontSize;
    return t;
}
// With no sprite name the image is created blank, for pictures whose sprite depends on the object
// shown, such as the Icon of a block.
Image* Picture(const std::string& name, Transform& parent, Vector2 at = {0.f, 0.f},
               Vector2 size = {64.f, 64.f}, const char* sprite = nullptr) {
    Image* i = Widget(name, parent, at, size)->AddComponent<Image>();
    if (sprite) i->sprite = MakeSprite(sprite);
    return i;
}
Image* Skin(SceneObject* o, const char* sprite) {
    Image* i = o->AddComponent<Image>();
    i->sprite = MakeSprite(sprite);
    return i;
}
// A button with a background image and a "Text" label child.
Button* LabelledButton(const std::string& name, Transform& parent, Vector2 at,
                       const std::string& caption = "", Vector2 size = {140.f, 64.f},
                       const char* skin = "ui/button") {
    SceneObject* o = Widget(name, parent, at, size);
    Skin(o, skin);
    Button* b = o->AddComponent<Button>();
    // The font follows the button's height but stops at 30: a height of 64 gives 28.8, cut to 28,
    // while 96 gives 43.2 and is held at 30.
    const int font = static_cast<int>(std::min(size.y * 0.45f, 30.f));
    // The child has to be called Text, because Localized, the shop card and the feed button all
    // look it up by that name. Its box is 12 narrower and 8 lower than the button, which keeps the
    // caption off the edges.
    Label("Text", o->transform(), {0.f, 0.f}, {size.x - 12.f, size.y - 8.f}, font)->text = caption;
    return b;
}
// The button's caption shows the text of a localisation key, in the current language.
Button* Localized(Button* b, const std::string& key) {
    if (Transform* caption = b->transform().Find("Text"))
        caption->gameObject().AddComponent<LocalizedText>()->key = key;
    return b;
}
// Adds a listener without removing earlier ones, and returns the button so that creation,
// localisation and click action can be nested in one expression.
Button* OnClick(Button* b, std::function<void()> f) {
    b->onClick.AddListener(std::move(f));
    return b;
}

// The small block of the merge and improvement areas and of the list tiles.
void FillSmallBlock(SceneObject& block) {
    // The child names are a contract with SelectDoItem, which fills the block by looking up Icon,
    // ProgressBar, Bar, Text, Text (level) and Back.
    Transform& t = block.transform();
    Picture("Icon", t, {0.f, 14.f}, {80.f, 80.f});
    Picture("IconHeart", t, {-52.f, -38.f}, {22.f, 22.f}, "icon/heart");
    SceneObject* bar = Widget("ProgressBar", t, {6.f, -38.f}, {90.f, 14.f});
    Skin(bar, "ui/bar-back");
    // The fill sits one level deeper than the other parts: SelectDoItem finds ProgressBar first
    // and then Bar inside it. Its Image takes the fed share as fillAmount and its GradientEffect
    // the two matching colours.
    SceneObject* fill = Widget("Bar", bar->transform(), {0.f, 0.f}, {90.f, 14.f});
    Image* img = fill->AddComponent<Image>();
    img->type = ImageType::Filled;
    fill->AddComponent<GradientEffect>();
    Label("Text", t, {0.f, -60.f}, {120.f, 22.f}, 18);
    Label("Text (level)", t, {0.f, 64.f}, {120.f, 22.f}, 18);
    SceneObject* back = Widget("Back", t, {0.f, 0.f}, {130.f, 160.f});
    Skin(back, "ui/tile");
    back->AddComponent<Button>();
    // The back plate takes the clicks but is drawn first: what is drawn over it must let the
    // pointer through, or a press on the tile's picture or texts would reach no control.
    back->transform().SetAsFirstSibling();
    // Runs last, once every graphic of the block exists; a graphic added after this loop would
    // keep its own pointer setting and could cover the Back button.
    for (Graphic* g : block.GetComponentsInChildren<Graphic>(true))
        if (&g->gameObject() != back) g->raycastTarget = false;
}

SceneObject* SmallBlock(const std::string& name, Transform& parent, Vector2 at) {
    SceneObject* o = Widget(name, parent, at, {130.f, 160.f});
    FillSmallBlock(*o);
    return o;
}

// BuyFish receives its parts as direct pointers instead of finding them by name, so a part
// replaced here must also be reassigned below.
SceneObject* ItemButtonTemplate() {
    SceneObject* root = CreateTemplate("BuyButton");
    root->AddComponent<RectTransform>()->sizeDelta = {200.f, 300.f};
    Transform& t = root->transform();
    SceneObject* fon = Widget("Background", t, {0.f, 0.f}, {200.f, 300.f});
    Image* fonImg = Skin(fon, "ui/card");
    GradientEffect* grad = fon->AddComponent<GradientEffect>();
    Text* name = Label("Text (Name)", t, {0.f, 122.f}, {188.f, 34.f}, 22);
    Image* picture = Picture("Image", t, {0.f, 58.f}, {110.f, 96.f});
    Text* income = Label("Text (Income)", t, {0.f, -30.f}, {188.f, 76.f}, 16);
    Button* buy = LabelledButton("Button - Gradient With Shadow - Blue", t, {0.f, -110.f}, "", {176.f, 60.f},
                                 "ui/button-blue");
    Text* price = buy->transform().Find("Text")->gameObject().GetComponent<Text>();
    BuyFish* b = root->AddComponent<BuyFish>();
    b->nameTmp = name;
    b->priceTmp = price;
    b->incominTmp = income;
    b->imgs = {picture, buy->gameObject().GetComponent<Image>()};
    b->imgButFon = fonImg;
    b->gradButFon = grad;
    b->butt = buy;
    b->image = picture;
    return root;
}

// The information popup carries the buy button too (the dialogs look both buttons up), but
// nothing ever labels it or gives it an action there, so it stays hidden.
SceneObject* PurchasePopupTemplate(const std::string& name, bool offersPurchase) {
    SceneObject* root = CreateTemplate(name);
    root->AddComponent<RectTransform>()->sizeDelta = {640.f, 440.f};
    Skin(root, "ui/panel");
    Transform& t = root->transform();
    Picture("Image", t, {0.f, 70.f}, {120.f, 110.f});
    Label("Title", t, {0.f, 176.f}, {600.f, 48.f}, 32);
    Label("Text", t, {0.f, -40.f}, {600.f, 90.f}, 24);
    Button* buy = LabelledButton("ButtonBuy", t, {-150.f, -160.f}, "", {240.f, 80.f}, "ui/button-green");
    // With a purchase on offer the two 240 wide buttons sit at x -150 and 150, which leaves 60
    // between them; without one the OK button moves to the centre.
    Localized(LabelledButton("ButtonOk", t, {offersPurchase ? 150.f : 0.f, -160.f}, "", {240.f, 80.f}), "OK");
    if (!offersPurchase) buy->gameObject().SetActive(false);
    return root;
}

SceneObject* LocationPopupTemplate() {
    SceneObject* root = CreateTemplate("PoupBuyErrorLocate");
    root->AddComponent<RectTransform>()->sizeDelta = {640.f, 440.f};
    Skin(root, "ui/panel");
    Transform& t = root->transform();
    Label("Title", t, {0.f, 176.f}, {600.f, 48.f}, 32);
    Label("Text", t, {0.f, 90.f}, {600.f, 90.f}, 26);
    LabelledButton("ButtonBuyMoney", t, {-150.f, -50.f}, "", {240.f, 80.f});
    LabelledButton("ButtonBuyAlmaze", t, {150.f, -50.f}, "", {240.f, 80.f}, "ui/button-blue");
    LabelledButton("ButtonCancel", t, {0.f, -160.f}, "", {240.f, 72.f}, "ui/button-red");
    return root;
}

// The resource shop's frame with its two tab buttons; its contents belong to the offers.
SceneObject* ResourceShopTemplate() {
    SceneObject* root = CreateTemplate("AlmazeShop");
    root->AddComponent<RectTransform>()->sizeDelta = {680.f, 980.f};
    Skin(root, "ui/panel");
    Transform& t = root->transform();
    Localized(LabelledButton("FreeShopDisabled", t, {-160.f, 420.f}, "", {260.f, 80.f}), "Free");
    Localized(LabelledButton("GemsShopDisabled", t, {160.f, 420.f}, "", {260.f, 80.f}, "ui/button-blue"),
              "Gemsword");
    return root;
}

// An ordinary toast only informs: presses go through it to the buttons under it. An error
// stays until the player dismisses it, so it takes the pointer, and a click on it (or Esc
// while it is on top) closes it.
SceneObject* NotificationTemplate(const std::string& name, bool dismissed) {
    SceneObject* root = CreateTemplate(name);
    root->AddComponent<RectTransform>()->sizeDelta = {640.f, 110.f};
    // The background decides whether the toast takes the pointer. Title and message always let it
    // through, so a press on the words lands on the background, or on what is beneath an ordinary
    // toast.
    Skin(root, "ui/topbar")->raycastTarget = dismissed;
    Label("Title", root->transform(), {0.f, 26.f}, {600.f, 34.f}, 24)->raycastTarget = false;
    Label("Message", root->transform(), {0.f, -18.f}, {560.f, 50.f}, 22)->raycastTarget = false;
    if (dismissed) {
        root->AddComponent<Button>();
        Label("Text (Close)", root->transform(), {292.f, 26.f}, {40.f, 40.f}, 26)->text = "X";
    }
    return root;
}

// Uses the same block as the merge area, so SelectDoItem can fill a list tile too. The root has
// the 130 by 160 size of the Back plate, which therefore covers the whole tile for clicks.
SceneObject* ListTileTemplate() {
    SceneObject* root = CreateTemplate("FishIcon");
    root->AddComponent<RectTransform>()->sizeDelta = {130.f, 160.f};
    FillSmallBlock(*root);
    return root;
}

// The selected block: name, level, income, picture and the feeding bar.
Animator* SelectedBlock(Transform& parent) {
    // The Animator has to sit on the object that holds these children: RefreshSelection takes the
    // transform of that Animator and SelectDo looks the names up under it.
    SceneObject* o = Widget("Selected", parent, {0.f, 0.f}, {680.f, 180.f});
    Transform& t = o->transform();
    Label("Text (Name)", t, {70.f, 56.f}, {480.f, 40.f}, 32);
    Label("Text (Lvl)", t, {70.f, 18.f}, {480.f, 30.f}, 24);
    Label("Text (Income)", t, {70.f, -16.f}, {480.f, 30.f}, 22);
    Picture("Icon", t, {-250.f, 10.f}, {140.f, 130.f});
    SceneObject* bar = Widget("Progress Bar", t, {90.f, -60.f}, {420.f, 34.f});
    Skin(bar, "ui/bar-back");
    Transform& b = bar->transform();
    // Both icons share one place. SelectDo shows the grass icon for fish and the money icon
    // otherwise, never the two together.
    Picture("IconGrass", b, {-240.f, 0.f}, {40.f, 40.f}, "icon/food");
    Picture("IconMoney", b, {-240.f, 0.f}, {40.f, 40.f}, "icon/money");
    // Created before the two numbers so that they are drawn over the fill. SelectDo sets its
    // fillAmount to the fed part of the need, and the labels show those two amounts, fed on the
    // left and needed on the right.
    Image* fill = Picture("Loading Bar", b, {0.f, 0.f}, {420.f, 34.f});
    fill->type = ImageType::Filled;
    Label("Text (ProcL)", b, {-150.f, 0.f}, {100.f, 30.f}, 20);
    Label("Text (ProcR)", b, {150.f, 0.f}, {100.f, 30.f}, 20);
    return o->AddComponent<Animator>();
}
} // namespace

SceneObject* BuildInterfaceWidgets(InterfaceManager& im, Transform* parent) {
    // Handlers hold a Ref instead of im itself and ask it for the manager at each click; when it
    // gives null, the click does nothing.
    Ref<InterfaceManager> self = &im;
    // Turns a manager method without arguments into a click handler. self and op are captured by
    // value, since both locals are gone by the time a click arrives; methods with arguments get
    // their own lambdas.
    auto call = [self](void (InterfaceManager::*op)()) {
        return [self, op] {
            if (InterfaceManager* m = self.get()) (m->*op)();
        };
    };

    SceneObject* canvas = CreateWidget("Interface", parent, {0.f, 0.f}, {kWidth, kHeight});
    canvas->AddComponent<Canvas>();
    Transform& root = canvas->transform();

    // ---- resource bar: money, food, diamonds and the fish count with their icons
    SceneObject* bar = Widget("ResourceBar", root, {360.f, 1232.f}, {704.f, 84.f});
    Skin(bar, "ui/topbar");
    Transform& rb = bar->transform();
    Picture("IconMoney", rb, {-318.f, 10.f}, {44.f, 44.f}, "icon/money");
    im.moneyTmp = Label("Text (Money)", rb, {-236.f, 12.f}, {116.f, 34.f}, 28);
    im.addMoneyTmp = Label("Text (AddMoney)", rb, {-252.f, -22.f}, {90.f, 24.f}, 18);
    im.addMoneyKofTmp = Label("Text (AddMoneyKof)", rb, {-186.f, -22.f}, {50.f, 24.f}, 16);
    Picture("IconFood", rb, {-130.f, 10.f}, {44.f, 44.f}, "icon/food");
    im.foodTmp = Label("Text (Food)", rb, {-52.f, 12.f}, {110.f, 34.f}, 28);
    im.addFoodTmp = Label("Text (AddFood)", rb, {-66.f, -22.f}, {84.f, 24.f}, 18);
    im.addFoodKofTmp = Label("Text (AddFoodKof)", rb, {0.f, -22.f}, {50.f, 24.f}, 16);
    Picture("IconAlmaze", rb, {52.f, 8.f}, {42.f, 42.f}, "icon/diamond");
    im.almazeTmp = Label("Text (Almaze)", rb, {120.f, 10.f}, {90.f, 34.f}, 28);
    Picture("IconFishCount", rb, {186.f, 8.f}, {46.f, 40.f}, "icon/fish");
    im.fishCountTmp = Label("Text (FishCount)", rb, {254.f, 10.f}, {96.f, 34.f}, 24);
    OnClick(LabelledButton("ButtonMaxFish", rb, {320.f, 10.f}, "+", {52.f, 52.f}, "ui/button-green"),
            call(&InterfaceManager::MaxFishBuyOpen));
    // What the "+" buys, under the fish count it raises.
    Text* roomCaption = Label("Text (MaxFish)", rb, {282.f, -24.f}, {140.f, 22.f}, 16);
    roomCaption->gameObject().AddComponent<LocalizedText>()->key = "Cellsforfish";
    roomCaption->raycastTarget = false;
    im.avatar = Picture("Avatar", root, {40.f, 1160.f}, {48.f, 48.f});
    im.nameUserTmp = Label("Text (UserName)", root, {170.f, 1160.f}, {200.f, 30.f}, 20);

    // ---- shop: a row of fish and a row of plants, each clipped to its strip
    SceneObject* shop = Widget("Shop", root, {360.f, 650.f}, {700.f, 1000.f});
    Skin(shop, "ui/panel");
    im.shopGO = shop;
    // Each row scrolls sideways inside its own view on the panel.
    auto row = [&](const char* view, const char* content, float y) {
        // View and content start as the same rectangle and are siblings under the panel, not
        // nested. The rows are 320 high at y 200 and -200, so they cover 40 to 360 and -360 to -40
        // and fit cards 300 high.
        SceneObject* v = Widget(view, shop->transform(), {0.f, y}, {680.f, 320.f});
        SceneObject* c = Widget(content, shop->transform(), {0.f, y}, {680.f, 320.f});
        // Both rows put their ScrollRect on the shop object, which ends up with two. The viewport
        // and content set here tell them apart.
        ScrollRect* s = shop->AddComponent<ScrollRect>();
        s->vertical = false;
        s->viewport = v->GetComponent<RectTransform>();
        s->content = c->GetComponent<RectTransform>();
        return &c->transform();
    };
    im.contentShopFish = row("FishView", "ContentFish", 200.f);
    im.contentShopGrass = row("GrassView", "ContentGrass", -200.f);
    im.offStartShop = {-225.f, 0.f};
    im.distShop = 220.f;
    im.buyButtGO = ItemButtonTemplate();
    OnClick(LabelledButton("ButtonShopClose", shop->transform(), {300.f, 450.f}, "X", {72.f, 72.f},
                           "ui/button-red"),
            [self] {
                if (InterfaceManager* m = self.get()) m->CloseAllWin(true);
            });
    OnClick(LabelledButton("ButtonShop", root, {610.f, 78.f}, "Shop", {184.f, 96.f}), [self] {
        InterfaceManager* m = self.get();
        if (!m) return;
        // Closing comes first: the shop's own X relies on the same call to close the shop, so
        // calling it after SetActive would hide the panel again.
        m->CloseAllWin(true);
        if (SceneObject* s = m->shopGO.get()) s->SetActive(true);
    });

    // ---- selection panel: above the bottom buttons, the fed bar and level in view
    SceneObject* select = Widget("SelectWindow", root, {360.f, 270.f}, {700.f, 200.f});
    Skin(select, "ui/panel");
    im.selectWindow = select;
    im.selectMotor = SelectedBlock(select->transform());

    // Shares its place on screen with the improvement area for plants below. SelectAqua and
    // RefreshSelection open at most one of the two, so they do not cover each other.
    SceneObject* upgrade = Widget("UpgradeWindows", root, {360.f, 560.f}, {560.f, 300.f});
    Skin(upgrade, "ui/panel");
    im.upgradeWindows = upgrade;
    im.select2 = SmallBlock("Select2", upgrade->transform(), {-150.f, 20.f})->AddComponent<Animator>();
    im.upgSelect = SmallBlock("UpgSelect", upgrade->transform(), {150.f, 20.f})->AddComponent<Animator>();
    // The plant button further down calls the same UpgradeFish, which tells a merge from an
    // improvement by the kind of the selected object.
    OnClick(Localized(LabelledButton("ButtonUpgrade", upgrade->transform(), {0.f, -100.f}, "", {200.f, 72.f},
                                     "ui/button-green"),
                      "Merge"),
            call(&InterfaceManager::UpgradeFish));
    OnClick(Localized(LabelledButton("ButtonSelect2", upgrade->transform(), {-150.f, 125.f}, "",
                                     {150.f, 44.f}, "ui/button-blue"),
                      "Partner"),
            call(&InterfaceManager::Select2Select));

    SceneObject* grass = Widget("UpgradeGrassWindows", root, {360.f, 560.f}, {340.f, 300.f});
    Skin(grass, "ui/panel");
    im.upgradeGrassWindows = grass;
    im.upgGrassSelect =
        SmallBlock("UpgGrassSelect", grass->transform(), {0.f, 30.f})->AddComponent<Animator>();
    OnClick(Localized(LabelledButton("ButtonImprove", grass->transform(), {0.f, -100.f}, "", {200.f, 72.f},
                                     "ui/button-green"),
                      "Improve"),
            call(&InterfaceManager::UpgradeFish));

    SceneObject* buttons = Widget("SelectButtWindow", root, {360.f, 412.f}, {700.f, 76.f});
    im.selectButtWindow = buttons;
    Transform& bt = buttons->transform();
    OnClick(LabelledButton("ButtonClose", bt, {306.f, 0.f}, "X", {76.f, 76.f}, "ui/button-red"), [self] {
        if (InterfaceManager* m = self.get()) m->CloseAllWin(true);
    });
    Button* rotLeft = LabelledButton("ButtonRotLeft", bt, {-306.f, 0.f}, "<", {76.f, 76.f}, "ui/button-blue");
    Button* rotRight =
        LabelledButton("ButtonRotRight", bt, {-216.f, 0.f}, ">", {76.f, 76.f}, "ui/button-blue");
    OnClick(rotLeft, [self] {
        if (InterfaceManager* m = self.get()) m->ClickRot(-45.f);
    });
    OnClick(rotRight, [self] {
        if (InterfaceManager* m = self.get()) m->ClickRot(45.f);
    });
    // Kept as a list so that SelectAqua can hide the rotate buttons for objects that cannot be
    // turned while the close button beside them stays.
    im.buttsRot = {&rotLeft->gameObject(), &rotRight->gameObject()};

    Button* eat = LabelledButton("EatButt", root, {360.f, 78.f}, "", {200.f, 96.f}, "ui/button-green");
    Transform* eatText = eat->transform().Find("Text");
    // Renamed because SelectAqua writes the button's number to Text (Inc). The Find above has to
    // run before this, and a later lookup of Text on this button would fail.
    eatText->gameObject().name = "Text (Inc)";
    eatText->gameObject().GetComponent<RectTransform>()->setAnchoredPosition({24.f, 0.f});
    eatText->gameObject().GetComponent<RectTransform>()->sizeDelta = {130.f, 80.f};
    // Food and money lie on the same spot; SelectAqua shows food for fish and money for everything
    // else.
    Picture("Food", eat->transform(), {-62.f, 0.f}, {52.f, 52.f}, "icon/food");
    Picture("Money", eat->transform(), {-62.f, 0.f}, {52.f, 52.f}, "icon/money");
    // managerIn is read at the click, not now, so it may still be unset while the tree is built.
    OnClick(eat, [self] {
        if (InterfaceManager* m = self.get())
            if (InputManager* in = m->managerIn.get()) in->Nourish();
    });
    // Held down, it keeps feeding: a full need is twenty portions.
    eat->gameObject().AddComponent<HoldRepeat>();
    im.eatButt = &eat->gameObject();

    // ---- aquarium list
    SceneObject* list = Widget("ListAqua", root, {360.f, 650.f}, {700.f, 1000.f});
    Skin(list, "ui/panel");
    im.fishListGO = list;
    Transform& lt = list->transform();
    SceneObject* groups = Widget("Groups", lt, {0.f, 250.f}, {600.f, 200.f});
    // Here the ScrollRect sits on the view object itself and the content is its child, unlike the
    // shop rows, where both are siblings under the panel.
    im.scroll = groups->AddComponent<ScrollRect>();
    im.scroll->vertical = false;
    SceneObject* groupContent = Widget("GroupContent", groups->transform(), {0.f, 0.f}, {600.f, 200.f});
    groupContent->AddComponent<LayoutGroup>();
    im.scroll->content = groupContent->GetComponent<RectTransform>();
    im.fishGroupTr = &groupContent->transform();
    SceneObject* members = Widget("Members", lt, {0.f, -50.f}, {600.f, 200.f});
    im.scrollList = members->AddComponent<ScrollRect>();
    im.scrollList->vertical = false;
    SceneObject* memberContent = Widget("MemberContent", members->transform(), {0.f, 0.f}, {600.f, 200.f});
    memberContent->AddComponent<LayoutGroup>();
    im.scrollList->content = memberContent->GetComponent<RectTransform>();
    im.fishListTr = &memberContent->transform();
    // Said where the group tiles would be when the filters leave nothing to show.
    Label("Text (Empty)", lt, {0.f, 250.f}, {560.f, 120.f}, 26)->raycastTarget = false;
    im.fishIconPref = ListTileTemplate();
    // One factory for four buttons: false moves the group row and true the member row, with a
    // negative step for the left arrows and a positive one for the right.
    auto scrollBy = [self](bool members, float step) {
        return [self, members, step] {
            InterfaceManager* m = self.get();
            if (!m) return;
            if (members)
                m->ListListScroll(step);
            else
                m->ListScroll(step);
        };
    };
    OnClick(LabelledButton("ButtonGroupsLeft", lt, {-322.f, 250.f}, "<", {48.f, 96.f}, "ui/button-blue"),
            scrollBy(false, -0.2f));
    OnClick(LabelledButton("ButtonGroupsRight", lt, {322.f, 250.f}, ">", {48.f, 96.f}, "ui/button-blue"),
            scrollBy(false, 0.2f));
    OnClick(LabelledButton("ButtonMembersLeft", lt, {-322.f, -50.f}, "<", {48.f, 96.f}, "ui/button-blue"),
            scrollBy(true, -0.2f));
    OnClick(LabelledButton("ButtonMembersRight", lt, {322.f, -50.f}, ">", {48.f, 96.f}, "ui/button-blue"),
            scrollBy(true, 0.2f));
    OnClick(LabelledButton("ButtonListClose", lt, {300.f, 450.f}, "X", {72.f, 72.f}, "ui/button-red"),
            [self] {
                if (InterfaceManager* m = self.get()) m->ListAqua(false);
            });
    auto filter = [&](const std::string& name, const char* key, Vector2 at,
                      void (InterfaceManager::*op)(bool)) {
        SceneObject* o = Widget(name, lt, at, {200.f, 64.f});
        Skin(o, "ui/tile");
        Text* caption = Label("Text", o->transform(), {20.f, 0.f}, {150.f, 56.f}, 22);
        caption->gameObject().AddComponent<LocalizedText>()->key = key;
        caption->raycastTarget = false;
        Toggle* t = o->AddComponent<Toggle>();
        // Both filters start switched on. The state is set without a notification and before the
        // listener is added, so building the tree does not call the filter methods.
        t->SetIsOnWithoutNotify(true);
        t->onValueChanged.AddListener([self, op](bool on) {
            if (InterfaceManager* m = self.get()) (m->*op)(on);
        });
    };
    filter("ToggleFish", "ListFilterFish", {-230.f, 450.f}, &InterfaceManager::ListAqFiltrFish);
    filter("ToggleObjects", "ListFilterObjects", {-10.f, 450.f}, &InterfaceManager::ListAqFiltrObject);
    OnClick(LabelledButton("ButtonList", root, {110.f, 78.f}, "List", {184.f, 96.f}, "ui/button-blue"),
            [self] {
                if (InterfaceManager* m = self.get()) m->ListAqua(true);
            });

    // ---- popups and notifications (last, so they draw on top)
    SceneObject* popups = Widget("Popups", root, {kWidth * 0.5f, kHeight * 0.5f}, {kWidth, kHeight});
    PopupOpener* opener = popups->AddComponent<PopupOpener>();
    opener->parent = &popups->transform();
    im.popupOpener = opener;
    im.poupBuyInfo = PurchasePopupTemplate("PoupBuyInfo", false);
    im.poupBuyError = PurchasePopupTemplate("PoupBuyError", true);
    im.poupBuyErrorLocate = LocationPopupTemplate();
    im.almazeShop = ResourceShopTemplate();
    // Comes after Popups in the tree, so a toast is drawn over an open dialog.
    SceneObject* notes = Widget("Notifications", root, {360.f, 1100.f}, {640.f, 110.f});
    NotificationLauncher* launcher = notes->AddComponent<NotificationLauncher>();
    launcher->parent = &notes->transform();
    im.notification = launcher;
    im.notifPref = NotificationTemplate("Notif", false);
    im.errorPref = NotificationTemplate("NotifError", true);

    // SelectDo puts this name directly before the amount: an income of 12 money reads $+12
    // followed by the per second text.
    im.moneyName = "$";
    // The words carry their own space: they stand right before a number ("Gems 10").
    im.wordKeys = {"", "FoodLabel", "GemsLabel", "Upgrade"};
    im.maxFishSprite = MakeSprite("icon/fish"); // the capacity dialogs' picture: a fish's place
    const Color red{0.9f, 0.25f, 0.2f, 1.f}, yellow{0.95f, 0.8f, 0.2f, 1.f}, green{0.3f, 0.85f, 0.3f, 1.f};
    // SelectDoItem samples both ramps at the fed share t and uses the results as the two colours
    // of the bar's gradient. At 0 they are red and yellow, at 0.5 the first is yellow, and at 1
    // both are green.
    im.colBar1 = ColorGradient({{red, 0.f}, {yellow, 0.5f}, {green, 1.f}});
    im.colBar2 = ColorGradient({{yellow, 0.f}, {green, 1.f}});

    // Panels start closed; the interface opens them.
    for (SceneObject* o : {shop, select, upgrade, grass, buttons, &eat->gameObject(), list})
        o->SetActive(false);
    return canvas;
}

} // namespace aq
