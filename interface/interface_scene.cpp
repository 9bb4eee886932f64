#include "interface/interface_scene.h"

#include "interface/buy_fish.h"
#include "interface/input_manager.h"
#include "interface/interface_manager.h"
#include "platform/animation.h"
#include "platform/ui.h"

#include <string>

namespace aq {

namespace {
// Layout for a 1280 x 720 screen (origin bottom left); the renderer scales it.
SceneObject* Widget(const std::string& name, Transform& parent, Vector2 at = {0.f, 0.f},
                    Vector2 size = {100.f, 40.f}) {
    return CreateWidget(name, &parent, at, size);
}
Text* Label(const std::string& name, Transform& parent, Vector2 at = {0.f, 0.f},
            Vector2 size = {160.f, 32.f}) {
    return Widget(name, parent, at, size)->AddComponent<Text>();
}
Image* Picture(const std::string& name, Transform& parent, Vector2 at = {0.f, 0.f},
               Vector2 size = {64.f, 64.f}) {
    return Widget(name, parent, at, size)->AddComponent<Image>();
}
// A button with a background image and a "Text" label child.
Button* LabelledButton(const std::string& name, Transform& parent, Vector2 at,
                       const std::string& caption = "", Vector2 size = {140.f, 48.f}) {
    SceneObject* o = Widget(name, parent, at, size);
    o->AddComponent<Image>();
    Button* b = o->AddComponent<Button>();
    Label("Text", o->transform(), {0.f, 0.f}, size)->text = caption;
    return b;
}
Button* OnClick(Button* b, std::function<void()> f) {
    b->onClick.AddListener(std::move(f));
    return b;
}

// The small block of the merge and improvement areas and of the list tiles.
void FillSmallBlock(SceneObject& block) {
    Transform& t = block.transform();
    Picture("Icon", t, {0.f, 20.f});
    Picture("IconHeart", t, {-40.f, -30.f}, {20.f, 20.f});
    SceneObject* bar = Widget("ProgressBar", t, {0.f, -30.f}, {80.f, 12.f});
    SceneObject* fill = Widget("Bar", bar->transform(), {0.f, 0.f}, {80.f, 12.f});
    Image* img = fill->AddComponent<Image>();
    img->type = ImageType::Filled;
    fill->AddComponent<GradientEffect>();
    Label("Text", t, {0.f, -50.f}, {100.f, 20.f});
    Label("Text (level)", t, {0.f, 55.f}, {100.f, 20.f});
    SceneObject* back = Widget("Back", t, {0.f, 0.f}, {110.f, 140.f});
    back->AddComponent<Image>();
    back->AddComponent<Button>();
    // The back plate takes the clicks but is drawn first.
    back->transform().SetAsFirstSibling();
}

SceneObject* SmallBlock(const std::string& name, Transform& parent, Vector2 at) {
    SceneObject* o = Widget(name, parent, at, {110.f, 140.f});
    FillSmallBlock(*o);
    return o;
}

SceneObject* ItemButtonTemplate() {
    SceneObject* root = CreateTemplate("BuyButton");
    root->AddComponent<RectTransform>()->sizeDelta = {180.f, 240.f};
    Transform& t = root->transform();
    SceneObject* fon = Widget("Background", t, {0.f, 0.f}, {180.f, 240.f});
    Image* fonImg = fon->AddComponent<Image>();
    GradientEffect* grad = fon->AddComponent<GradientEffect>();
    Text* name = Label("Text (Name)", t, {0.f, 100.f});
    Image* picture = Picture("Image", t, {0.f, 50.f}, {96.f, 96.f});
    Text* income = Label("Text (Income)", t, {0.f, -20.f}, {170.f, 60.f});
    Button* buy = LabelledButton("Button - Gradient With Shadow - Blue", t, {0.f, -90.f});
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

SceneObject* PurchasePopupTemplate(const std::string& name) {
    SceneObject* root = CreateTemplate(name);
    root->AddComponent<RectTransform>()->sizeDelta = {520.f, 360.f};
    root->AddComponent<Image>();
    Transform& t = root->transform();
    Picture("Image", t, {0.f, 60.f}, {96.f, 96.f});
    Label("Title", t, {0.f, 150.f}, {480.f, 40.f});
    Label("Text", t, {0.f, -20.f}, {480.f, 80.f});
    LabelledButton("ButtonBuy", t, {-110.f, -130.f});
    LabelledButton("ButtonOk", t, {110.f, -130.f}, "OK");
    return root;
}

SceneObject* LocationPopupTemplate() {
    SceneObject* root = CreateTemplate("PoupBuyErrorLocate");
    root->AddComponent<RectTransform>()->sizeDelta = {520.f, 300.f};
    root->AddComponent<Image>();
    Transform& t = root->transform();
    Label("Text", t, {0.f, 60.f}, {480.f, 80.f});
    LabelledButton("ButtonBuyMoney", t, {-110.f, -90.f});
    LabelledButton("ButtonBuyAlmaze", t, {110.f, -90.f});
    return root;
}

// The resource shop's frame with its two tab buttons; its contents belong to the offers.
SceneObject* ResourceShopTemplate() {
    SceneObject* root = CreateTemplate("AlmazeShop");
    root->AddComponent<RectTransform>()->sizeDelta = {900.f, 560.f};
    root->AddComponent<Image>();
    Transform& t = root->transform();
    LabelledButton("FreeShopDisabled", t, {-150.f, 240.f}, "Free");
    LabelledButton("GemsShopDisabled", t, {150.f, 240.f}, "Gems");
    return root;
}

SceneObject* NotificationTemplate(const std::string& name) {
    SceneObject* root = CreateTemplate(name);
    root->AddComponent<RectTransform>()->sizeDelta = {420.f, 90.f};
    root->AddComponent<Image>();
    Label("Title", root->transform(), {0.f, 20.f}, {400.f, 30.f});
    Label("Message", root->transform(), {0.f, -15.f}, {400.f, 40.f});
    return root;
}

SceneObject* ListTileTemplate() {
    SceneObject* root = CreateTemplate("FishIcon");
    root->AddComponent<RectTransform>()->sizeDelta = {110.f, 140.f};
    FillSmallBlock(*root);
    return root;
}

// The selected block: name, level, income, picture and the feeding bar.
Animator* SelectedBlock(Transform& parent) {
    SceneObject* o = Widget("Selected", parent, {0.f, 0.f}, {360.f, 160.f});
    Transform& t = o->transform();
    Label("Text (Name)", t, {40.f, 60.f}, {260.f, 30.f});
    Label("Text (Lvl)", t, {40.f, 30.f}, {260.f, 24.f});
    Label("Text (Income)", t, {40.f, 0.f}, {260.f, 24.f});
    Picture("Icon", t, {-130.f, 20.f}, {80.f, 80.f});
    SceneObject* bar = Widget("Progress Bar", t, {40.f, -50.f}, {260.f, 24.f});
    Transform& b = bar->transform();
    Picture("IconGrass", b, {-145.f, 0.f}, {24.f, 24.f});
    Picture("IconMoney", b, {-145.f, 0.f}, {24.f, 24.f});
    Image* fill = Picture("Loading Bar", b, {0.f, 0.f}, {260.f, 24.f});
    fill->type = ImageType::Filled;
    Label("Text (ProcL)", b, {-90.f, 0.f}, {60.f, 24.f});
    Label("Text (ProcR)", b, {90.f, 0.f}, {60.f, 24.f});
    return o->AddComponent<Animator>();
}
} // namespace

SceneObject* BuildInterfaceWidgets(InterfaceManager& im, Transform* parent) {
    Ref<InterfaceManager> self = &im;
    auto call = [self](void (InterfaceManager::*op)()) {
        return [self, op] {
            if (InterfaceManager* m = self.get()) (m->*op)();
        };
    };

    SceneObject* canvas = CreateWidget("Interface", parent, {0.f, 0.f}, {1280.f, 720.f});
    canvas->AddComponent<Canvas>();
    Transform& root = canvas->transform();

    // ---- resource bar
    SceneObject* bar = Widget("ResourceBar", root, {640.f, 690.f}, {1280.f, 60.f});
    Transform& rb = bar->transform();
    im.moneyTmp = Label("Text (Money)", rb, {-420.f, 10.f});
    im.addMoneyTmp = Label("Text (AddMoney)", rb, {-420.f, -15.f});
    im.addMoneyKofTmp = Label("Text (AddMoneyKof)", rb, {-300.f, -15.f}, {80.f, 24.f});
    im.foodTmp = Label("Text (Food)", rb, {-140.f, 10.f});
    im.addFoodTmp = Label("Text (AddFood)", rb, {-140.f, -15.f});
    im.addFoodKofTmp = Label("Text (AddFoodKof)", rb, {-20.f, -15.f}, {80.f, 24.f});
    im.almazeTmp = Label("Text (Almaze)", rb, {140.f, 10.f});
    im.fishCountTmp = Label("Text (FishCount)", rb, {300.f, 10.f});
    im.avatar = Picture("Avatar", rb, {560.f, 0.f}, {48.f, 48.f});
    im.nameUserTmp = Label("Text (UserName)", rb, {460.f, 0.f});
    OnClick(LabelledButton("ButtonMaxFish", rb, {390.f, 10.f}, "+", {32.f, 32.f}),
            call(&InterfaceManager::MaxFishBuyOpen));

    // ---- shop
    SceneObject* shop = Widget("Shop", root, {640.f, 300.f}, {1200.f, 560.f});
    shop->AddComponent<Image>();
    im.shopGO = shop;
    im.contentShopFish =
        &Widget("ContentFish", shop->transform(), {0.f, 130.f}, {1200.f, 250.f})->transform();
    im.contentShopGrass =
        &Widget("ContentGrass", shop->transform(), {0.f, -130.f}, {1200.f, 250.f})->transform();
    im.offStartShop = {-500.f, 0.f};
    im.distShop = 200.f;
    im.buyButtGO = ItemButtonTemplate();
    OnClick(LabelledButton("ButtonShopClose", shop->transform(), {570.f, 250.f}, "X", {48.f, 48.f}), [self] {
        if (InterfaceManager* m = self.get()) m->CloseAllWin(true);
    });
    OnClick(LabelledButton("ButtonShop", root, {1200.f, 60.f}, "Shop"), [self] {
        InterfaceManager* m = self.get();
        if (!m) return;
        m->CloseAllWin(true);
        if (SceneObject* s = m->shopGO.get()) s->SetActive(true);
    });

    // ---- selection panel
    SceneObject* select = Widget("SelectWindow", root, {220.f, 110.f}, {400.f, 180.f});
    select->AddComponent<Image>();
    im.selectWindow = select;
    im.selectMotor = SelectedBlock(select->transform());

    SceneObject* upgrade = Widget("UpgradeWindows", root, {640.f, 130.f}, {400.f, 200.f});
    im.upgradeWindows = upgrade;
    im.select2 = SmallBlock("Select2", upgrade->transform(), {-130.f, 0.f})->AddComponent<Animator>();
    im.upgSelect = SmallBlock("UpgSelect", upgrade->transform(), {130.f, 0.f})->AddComponent<Animator>();
    OnClick(LabelledButton("ButtonUpgrade", upgrade->transform(), {0.f, -80.f}, "Merge"),
            call(&InterfaceManager::UpgradeFish));
    OnClick(LabelledButton("ButtonSelect2", upgrade->transform(), {-130.f, 90.f}, "Partner", {100.f, 32.f}),
            call(&InterfaceManager::Select2Select));

    SceneObject* grass = Widget("UpgradeGrassWindows", root, {640.f, 130.f}, {300.f, 200.f});
    im.upgradeGrassWindows = grass;
    im.upgGrassSelect =
        SmallBlock("UpgGrassSelect", grass->transform(), {0.f, 10.f})->AddComponent<Animator>();
    OnClick(LabelledButton("ButtonImprove", grass->transform(), {0.f, -80.f}, "Improve"),
            call(&InterfaceManager::UpgradeFish));

    SceneObject* buttons = Widget("SelectButtWindow", root, {220.f, 230.f}, {400.f, 50.f});
    im.selectButtWindow = buttons;
    Transform& bt = buttons->transform();
    OnClick(LabelledButton("ButtonClose", bt, {170.f, 0.f}, "X", {48.f, 48.f}), [self] {
        if (InterfaceManager* m = self.get()) m->CloseAllWin(true);
    });
    Button* rotLeft = LabelledButton("ButtonRotLeft", bt, {-170.f, 0.f}, "<", {48.f, 48.f});
    Button* rotRight = LabelledButton("ButtonRotRight", bt, {-110.f, 0.f}, ">", {48.f, 48.f});
    OnClick(rotLeft, [self] {
        if (InterfaceManager* m = self.get()) m->ClickRot(-45.f);
    });
    OnClick(rotRight, [self] {
        if (InterfaceManager* m = self.get()) m->ClickRot(45.f);
    });
    im.buttsRot = {&rotLeft->gameObject(), &rotRight->gameObject()};

    Button* eat = LabelledButton("EatButt", root, {470.f, 60.f}, "", {120.f, 60.f});
    eat->transform().Find("Text")->gameObject().name = "Text (Inc)";
    Picture("Food", eat->transform(), {-40.f, 0.f}, {28.f, 28.f});
    Picture("Money", eat->transform(), {-40.f, 0.f}, {28.f, 28.f});
    OnClick(eat, [self] {
        if (InterfaceManager* m = self.get())
            if (InputManager* in = m->managerIn.get()) in->Nourish();
    });
    im.eatButt = &eat->gameObject();

    // ---- aquarium list
    SceneObject* list = Widget("ListAqua", root, {640.f, 360.f}, {1200.f, 520.f});
    list->AddComponent<Image>();
    im.fishListGO = list;
    Transform& lt = list->transform();
    SceneObject* groups = Widget("Groups", lt, {0.f, 120.f}, {1100.f, 170.f});
    im.scroll = groups->AddComponent<ScrollRect>();
    SceneObject* groupContent = Widget("GroupContent", groups->transform(), {0.f, 0.f}, {1100.f, 170.f});
    im.scroll->content = groupContent->GetComponent<RectTransform>();
    im.fishGroupTr = &groupContent->transform();
    SceneObject* members = Widget("Members", lt, {0.f, -110.f}, {1100.f, 170.f});
    im.scrollList = members->AddComponent<ScrollRect>();
    SceneObject* memberContent = Widget("MemberContent", members->transform(), {0.f, 0.f}, {1100.f, 170.f});
    im.scrollList->content = memberContent->GetComponent<RectTransform>();
    im.fishListTr = &memberContent->transform();
    im.fishIconPref = ListTileTemplate();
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
    OnClick(LabelledButton("ButtonGroupsLeft", lt, {-575.f, 120.f}, "<", {40.f, 40.f}),
            scrollBy(false, -0.2f));
    OnClick(LabelledButton("ButtonGroupsRight", lt, {575.f, 120.f}, ">", {40.f, 40.f}),
            scrollBy(false, 0.2f));
    OnClick(LabelledButton("ButtonMembersLeft", lt, {-575.f, -110.f}, "<", {40.f, 40.f}),
            scrollBy(true, -0.2f));
    OnClick(LabelledButton("ButtonMembersRight", lt, {575.f, -110.f}, ">", {40.f, 40.f}),
            scrollBy(true, 0.2f));
    OnClick(LabelledButton("ButtonListClose", lt, {570.f, 235.f}, "X", {48.f, 48.f}), [self] {
        if (InterfaceManager* m = self.get()) m->ListAqua(false);
    });
    auto filter = [&](const std::string& name, Vector2 at, void (InterfaceManager::*op)(bool)) {
        SceneObject* o = Widget(name, lt, at, {140.f, 40.f});
        o->AddComponent<Image>();
        Label("Text", o->transform(), {0.f, 0.f}, {140.f, 40.f});
        Toggle* t = o->AddComponent<Toggle>();
        t->SetIsOnWithoutNotify(true);
        t->onValueChanged.AddListener([self, op](bool on) {
            if (InterfaceManager* m = self.get()) (m->*op)(on);
        });
    };
    filter("ToggleFish", {-480.f, 235.f}, &InterfaceManager::ListAqFiltrFish);
    filter("ToggleObjects", {-320.f, 235.f}, &InterfaceManager::ListAqFiltrObject);
    OnClick(LabelledButton("ButtonList", root, {1200.f, 120.f}, "List"), [self] {
        if (InterfaceManager* m = self.get()) m->ListAqua(true);
    });

    // ---- popups and notifications (last, so they draw on top)
    SceneObject* popups = Widget("Popups", root, {640.f, 360.f}, {1280.f, 720.f});
    PopupOpener* opener = popups->AddComponent<PopupOpener>();
    opener->parent = &popups->transform();
    im.popupOpener = opener;
    im.poupBuyInfo = PurchasePopupTemplate("PoupBuyInfo");
    im.poupBuyError = PurchasePopupTemplate("PoupBuyError");
    im.poupBuyErrorLocate = LocationPopupTemplate();
    im.almazeShop = ResourceShopTemplate();
    SceneObject* notes = Widget("Notifications", root, {1040.f, 600.f}, {420.f, 90.f});
    NotificationLauncher* launcher = notes->AddComponent<NotificationLauncher>();
    launcher->parent = &notes->transform();
    im.notification = launcher;
    im.notifPref = NotificationTemplate("Notif");
    im.errorPref = NotificationTemplate("NotifError");

    im.moneyName = "$";
    im.foodName = "Food";
    im.almazeName = "Gems";
    im.upgradeName = "Upgrade";
    const Color red{0.9f, 0.25f, 0.2f, 1.f}, yellow{0.95f, 0.8f, 0.2f, 1.f}, green{0.3f, 0.85f, 0.3f, 1.f};
    im.colBar1 = ColorGradient({{red, 0.f}, {yellow, 0.5f}, {green, 1.f}});
    im.colBar2 = ColorGradient({{yellow, 0.f}, {green, 1.f}});

    // Panels start closed; the interface opens them.
    for (SceneObject* o : {shop, select, upgrade, grass, buttons, &eat->gameObject(), list})
        o->SetActive(false);
    return canvas;
}

} // namespace aq
