#include "content/tutorial_scene.h"

#include "interface/interface_manager.h"
#include "platform/camera.h"
#include "platform/highlight.h"
#include "platform/localized_text.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "tutorial/tutorial_manager.h"

#include <string>

namespace aq {

namespace {

// Above the interface canvas, so the dark area covers every widget.
constexpr int kOverlaySortingOrder = 100;

Transform& Need(Transform& root, const char* name) {
    Transform* t = FindDeep(root, name);
    if (!t) Log::Error(std::string("Tutorial scene: no widget named ") + name);
    return t ? *t : root;
}
RectTransform* Area(Transform& root, const char* name) {
    return Need(root, name).gameObject().GetComponent<RectTransform>();
}
Button* ButtonOf(Transform& root, const char* name) {
    return Need(root, name).gameObject().GetComponent<Button>();
}

// A button with a transparent picture: it takes presses over what it covers and draws nothing.
Button* ClearButton(const std::string& name, Transform& parent, Vector2 at, Vector2 size) {
    SceneObject* o = CreateWidget(name, &parent, at, size);
    o->AddComponent<Image>()->color = Color::clear;
    return o->AddComponent<Button>();
}

// A tab with its caption's localisation key; SelectTab gives it the shown or the quiet skin.
Button* TabButton(const std::string& name, Transform& parent, Vector2 at, const std::string& key) {
    SceneObject* o = CreateWidget(name, &parent, at, {160.f, 56.f});
    o->AddComponent<Image>()->sprite = MakeSprite("ui/tab");
    Button* b = o->AddComponent<Button>();
    SceneObject* caption = CreateWidget("Text", &o->transform(), {0.f, 0.f}, {150.f, 50.f});
    caption->AddComponent<Text>();
    caption->AddComponent<LocalizedText>()->key = key;
    return b;
}
void SelectTab(const Ref<Button>& tab, bool shown) {
    if (Button* b = tab.get())
        if (Image* i = b->GetComponent<Image>()) i->sprite = MakeSprite(shown ? "ui/tab-selected" : "ui/tab");
}

// Tab `i` along the panel's top edge from its left, where the close button is not.
Vector2 TabAt(const SceneObject& shop, int i) {
    const auto* rt = shop.GetComponent<RectTransform>();
    const Vector2 size = rt ? rt->sizeDelta : Vector2(700.f, 1000.f);
    // Low enough to stay clear of the resource buttons that the root lays over the panel's top.
    return {-size.x * 0.5f + 100.f + 180.f * static_cast<float>(i), size.y * 0.5f - 114.f};
}

// The shop shows one list at a time: fish (as it opens) or plants, in the same place.
void AddShopTabs(InterfaceManager& im, Transform& canvas) {
    Transform* fish = im.contentShopFish.get();
    Transform* grass = im.contentShopGrass.get();
    SceneObject* shop = im.shopGO.get();
    if (!fish || !grass || !shop) return;
    // The plant row moves onto the fish row, with the view that clips it.
    for (ScrollRect* view : shop->GetComponents<ScrollRect>())
        if (RectTransform* v = view->viewport.get();
            v && view->content.get() == grass->gameObject().GetComponent<RectTransform>())
            v->transform().localPosition += fish->localPosition - grass->localPosition;
    grass->localPosition = fish->localPosition;
    grass->gameObject().SetActive(false);
    Ref<Transform> f = fish, g = grass;
    Ref<Button> fishTab = TabButton("ButtonTabFish", shop->transform(), TabAt(*shop, 0), "TabFish");
    Ref<Button> grassTab = TabButton("ButtonTabGrass", shop->transform(), TabAt(*shop, 1), "TabPlants");
    auto show = [f, g, fishTab, grassTab](bool plants) {
        return [f, g, fishTab, grassTab, plants] {
            if (Transform* t = f.get()) t->gameObject().SetActive(!plants);
            if (Transform* t = g.get()) t->gameObject().SetActive(plants);
            SelectTab(fishTab, !plants);
            SelectTab(grassTab, plants);
        };
    };
    fishTab->onClick.AddListener(show(false));
    grassTab->onClick.AddListener(show(true));
    show(false)();
    ButtonOf(canvas, "ButtonShop")->onClick.AddListener(show(false));
}

// Where the first item of the shown list sits (fish and plants share it with the tabs).
RectTransform* FirstItemArea(InterfaceManager& im) {
    SceneObject* shop = im.shopGO.get();
    Transform* fish = im.contentShopFish.get();
    if (!shop || !fish) return nullptr;
    const Vector3 at = fish->localPosition + Vector3(im.offStartShop.x, im.offStartShop.y, 0.f);
    return CreateWidget("FirstItemArea", &shop->transform(), {at.x, at.y}, {180.f, 240.f})
        ->GetComponent<RectTransform>();
}

// Over the whole interface layout: the interface canvas's size, its origin bottom left.
HighlightOverlay* AddOverlay(const SceneObject& interfaceCanvas) {
    const auto* rt = interfaceCanvas.GetComponent<RectTransform>();
    const Vector2 size =
        rt ? rt->sizeDelta : Vector2(static_cast<float>(Screen::width), static_cast<float>(Screen::height));
    SceneObject* canvas = CreateWidget("Tutorial", nullptr, {0.f, 0.f}, size);
    canvas->AddComponent<Canvas>()->sortingOrder = kOverlaySortingOrder;
    SceneObject* o = CreateWidget("Highlight", &canvas->transform(), size * 0.5f, size);
    // The renderer draws the overlay from its view, not as a plain picture.
    o->AddComponent<HighlightMask>()->color = Color::clear;
    return o->AddComponent<HighlightOverlay>();
}

// A picture with a label on it that takes no presses: what it covers stays pressable.
SceneObject* Caption(const char* name, Transform& parent, Vector2 at, Vector2 size, const char* skin,
                     int fontSize, Color textColor) {
    SceneObject* o = CreateWidget(name, &parent, at, size);
    Image* back = o->AddComponent<Image>();
    back->sprite = MakeSprite(skin);
    back->raycastTarget = false;
    Text* t = o->AddComponent<Text>();
    t->fontSize = fontSize;
    t->color = textColor;
    t->raycastTarget = false;
    o->SetActive(false);
    return o;
}

// The end of the tutorial: a ribbon across the upper screen, with its own text.
SceneObject* AddDoneBanner(Transform& canvas, Vector2 size) {
    SceneObject* o = Caption("Banner", canvas, {size.x * 0.5f, size.y * 0.66f}, {640.f, 160.f}, "ui/panel",
                             38, {1.f, 0.88f, 0.35f, 1.f});
    o->AddComponent<LocalizedText>()->key = "TutDone";
    return o;
}

// How far the awaited fish is fed, just above the selection panel that holds its bar, between
// the rotation buttons and the close button.
Text* AddFedCue(Transform& canvas) {
    SceneObject* o =
        Caption("FedCue", canvas, {400.f, 396.f}, {300.f, 48.f}, "ui/topbar", 26, {1.f, 0.88f, 0.35f, 1.f});
    return o->GetComponent<Text>();
}

} // namespace

TutorialManager* BuildTutorial(InterfaceManager& im, SceneObject& interfaceCanvas) {
    Transform& root = interfaceCanvas.transform();
    AddShopTabs(im, root);
    Ref<InterfaceManager> self = &im;
    Transform& money = Need(root, "Text (Money)");
    Transform& bar = Need(root, "ResourceBar");
    const Vector3 at = money.localPosition;
    Button* moneyShop = ClearButton("ButtonMoneyShop", bar, {at.x, at.y}, {160.f, 32.f});
    moneyShop->onClick.AddListener([self] {
        if (InterfaceManager* m = self.get()) m->MoneyShopOpen();
    });

    HighlightOverlay* overlay = AddOverlay(interfaceCanvas);
    SceneObject* go = SceneObject::Create("TutorialManager");
    auto* t = go->AddComponent<TutorialManager>();
    t->overlay = overlay;
    Transform& tutorialCanvas = *overlay->transform().parent();
    const auto* canvasRect = tutorialCanvas.gameObject().GetComponent<RectTransform>();
    t->doneBanner =
        AddDoneBanner(tutorialCanvas, canvasRect ? canvasRect->sizeDelta : Vector2(720.f, 1280.f));
    t->fedCue = AddFedCue(tutorialCanvas);
    t->optionsSO.color = {0.f, 0.02f, 0.08f, 0.78f};
    t->optionsSO.margins = {12.f, 12.f, 12.f, 12.f};
    t->optionsSO.fadeDuration = 0.25f;
    t->buttonShopUI = Area(root, "ButtonShop");
    t->buyFishUI = FirstItemArea(im);
    t->hungryUI = Area(root, "Progress Bar");
    t->eatUI = Area(root, "EatButt");
    t->mirrageUI = Area(root, "ButtonUpgrade");
    t->grassResUI = moneyShop->gameObject().GetComponent<RectTransform>();
    t->backResUI = Area(root, "ButtonClose");
    t->openBuyGrassUI = Area(root, "ButtonTabGrass");
    t->buttonShop = ButtonOf(root, "ButtonShop");
    t->buttonEat = ButtonOf(root, "EatButt");
    t->buttonMirrage = ButtonOf(root, "ButtonUpgrade");
    t->buttonBack = ButtonOf(root, "ButtonClose");
    t->buttonShopOpenGrass = ButtonOf(root, "ButtonTabGrass");
    t->grassResButton = moneyShop;
    t->fishContent = im.contentShopFish;
    t->grassContent = im.contentShopGrass;
    Ref<TutorialManager> tutorial = t;
    im.backHandler = [tutorial] {
        TutorialManager* m = tutorial.get();
        return m && m->Back();
    };
    return t;
}

} // namespace aq
