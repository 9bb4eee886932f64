#include "content/tutorial_scene.h"

#include "interface/interface_manager.h"
#include "platform/highlight.h"
#include "platform/log.h"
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

Button* TabButton(const std::string& name, Transform& parent, Vector2 at, const std::string& caption) {
    SceneObject* o = CreateWidget(name, &parent, at, {160.f, 44.f});
    o->AddComponent<Image>();
    Button* b = o->AddComponent<Button>();
    CreateWidget("Text", &o->transform(), {0.f, 0.f}, {160.f, 44.f})->AddComponent<Text>()->text = caption;
    return b;
}

// The shop shows one list at a time: fish (as it opens) or plants, in the same place.
void AddShopTabs(InterfaceManager& im, Transform& canvas) {
    Transform* fish = im.contentShopFish.get();
    Transform* grass = im.contentShopGrass.get();
    SceneObject* shop = im.shopGO.get();
    if (!fish || !grass || !shop) return;
    grass->localPosition = fish->localPosition;
    grass->gameObject().SetActive(false);
    Ref<Transform> f = fish, g = grass;
    auto show = [f, g](bool plants) {
        return [f, g, plants] {
            if (Transform* t = f.get()) t->gameObject().SetActive(!plants);
            if (Transform* t = g.get()) t->gameObject().SetActive(plants);
        };
    };
    TabButton("ButtonTabFish", shop->transform(), {-480.f, 250.f}, "Fish")->onClick.AddListener(show(false));
    TabButton("ButtonTabGrass", shop->transform(), {-300.f, 250.f}, "Plants")
        ->onClick.AddListener(show(true));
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

HighlightOverlay* AddOverlay() {
    SceneObject* canvas = CreateWidget("Tutorial", nullptr, {0.f, 0.f}, {1280.f, 720.f});
    canvas->AddComponent<Canvas>()->sortingOrder = kOverlaySortingOrder;
    SceneObject* o = CreateWidget("Highlight", &canvas->transform(), {640.f, 360.f}, {1280.f, 720.f});
    // The renderer draws the overlay from its view, not as a plain picture.
    o->AddComponent<HighlightMask>()->color = Color::clear;
    return o->AddComponent<HighlightOverlay>();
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

    HighlightOverlay* overlay = AddOverlay();
    SceneObject* go = SceneObject::Create("TutorialManager");
    auto* t = go->AddComponent<TutorialManager>();
    t->overlay = overlay;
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
    return t;
}

} // namespace aq
