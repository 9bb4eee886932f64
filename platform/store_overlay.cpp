/*
 * Builds a payment sheet as a widget tree and keeps it in step with the engine's store. The
 * builder makes a root canvas with a full-screen panel below it, hangs the sheet's widgets on that
 * panel and hands the changing ones to the component as Refs. From then on each Refresh copies the
 * store's state into the widgets, while a press on cancel goes back to the store.
 */
#include "platform/store_overlay.h"

#include "platform/engine.h"
#include "platform/localization.h"
#include "platform/store.h"

#include <algorithm>

namespace aq {

void PurchaseOverlay::CancelPressed() {
    Engine::current().store().Cancel();
}

// Only the panel is toggled, not the root that carries this component, so hiding the sheet leaves
// the component's own object active.
void PurchaseOverlay::Refresh() {
    const Purchases& store = Engine::current().store();
    const Product* p = store.onScreen();
    const bool on = p != nullptr;
    if (SceneObject* o = panel.get(); o && o->activeSelf() != on) o->SetActive(on);
    if (!on) return;
    // The sprite is made again only when there is none or its name differs from the product's
    // icon; an empty icon name leaves the picture bare.
    if (Image* i = icon.get(); i && (!i->sprite || i->sprite->name != p->icon))
        i->sprite = p->icon.empty() ? Sprite{} : MakeSprite(p->icon);
    if (Text* t = product.get()) t->text = p->title;
    if (Text* t = price.get()) t->text = p->price;
    // The elapsed share of the payment: 4 seconds in all with 1 remaining gives 1 - 1/4 = 0.75. A
    // length of zero shows a full bar instead of dividing by it.
    if (Image* bar = progress.get())
        bar->fillAmount = store.sheetSeconds > 0.f ? 1.f - store.remaining() / store.sheetSeconds : 1.f;
}

PurchaseOverlay* BuildPurchaseOverlay(Vector2 screen) {
    SceneObject* root = CreateWidget("StoreOverlay", nullptr, {0.f, 0.f}, screen);
    root->AddComponent<Canvas>()->sortingOrder = 110;
    SceneObject* panel = CreateWidget("Purchase", &root->transform(), screen * 0.5f, screen);
    panel->AddComponent<Image>()->sprite = MakeSprite("ui/dim");
    // A sheet rising from the bottom edge, as a phone's payment sheet does.
    const Vector2 sheetSize{std::min(screen.x - 24.f, 640.f), std::min(screen.y * 0.5f, 440.f)};
    // On a 1080 x 1920 screen the sheet is 640 x 440 and its centre lies at -960 + 220 + 12 = -728
    // from the panel's, which leaves 12 pixels under it.
    SceneObject* sheet = CreateWidget("Sheet", &panel->transform(),
                                      {0.f, -screen.y * 0.5f + sheetSize.y * 0.5f + 12.f}, sheetSize);
    sheet->AddComponent<Image>()->sprite = MakeSprite("ui/panel");
    Transform& s = sheet->transform();
    const float top = sheetSize.y * 0.5f;
    auto label = [&](const char* name, Vector2 at, Vector2 size, int fontSize) {
        Text* t = CreateWidget(name, &s, at, size)->AddComponent<Text>();
        t->fontSize = fontSize;
        return t;
    };
    label("Text (Title)", {0.f, top - 40.f}, {sheetSize.x - 40.f, 44.f}, 28)->text =
        Localization::GetText("PurchaseTitle");
    Image* icon = CreateWidget("Icon", &s, {-sheetSize.x * 0.5f + 90.f, top - 140.f}, {110.f, 110.f})
                      ->AddComponent<Image>();
    Text* product = label("Text (Product)", {50.f, top - 115.f}, {sheetSize.x - 220.f, 48.f}, 32);
    Text* price = label("Text (Price)", {50.f, top - 165.f}, {sheetSize.x - 220.f, 44.f}, 30);
    price->color = Color{1.f, 0.85f, 0.3f, 1.f};
    label("Text (Status)", {0.f, top - 235.f}, {sheetSize.x - 40.f, 36.f}, 22)->text =
        Localization::GetText("PurchaseProcessing");
    const Vector2 barSize{sheetSize.x - 80.f, 18.f};
    CreateWidget("ProgressBack", &s, {0.f, top - 275.f}, barSize)->AddComponent<Image>()->sprite =
        MakeSprite("ui/bar-back");
    // Same place and size as the back, but created after it, so it is drawn on top.
    Image* bar = CreateWidget("Progress", &s, {0.f, top - 275.f}, barSize)->AddComponent<Image>();
    bar->type = ImageType::Filled;
    bar->fillAmount = 0.f;
    SceneObject* cancel = CreateWidget("ButtonCancelPurchase", &s, {0.f, -top + 60.f}, {260.f, 76.f});
    cancel->AddComponent<Image>()->sprite = MakeSprite("ui/button-red");
    cancel->AddComponent<Button>()->onClick.AddListener(&PurchaseOverlay::CancelPressed);
    Text* cancelText =
        CreateWidget("Text", &cancel->transform(), {0.f, 0.f}, {240.f, 64.f})->AddComponent<Text>();
    cancelText->fontSize = 30;
    cancelText->text = Localization::GetText("Cancel");
    panel->SetActive(false);
    PurchaseOverlay* o = root->AddComponent<PurchaseOverlay>();
    o->panel = panel;
    o->icon = icon;
    o->product = product;
    o->price = price;
    o->progress = bar;
    return o;
}

} // namespace aq
