#include "offers/offers_scene.h"

#include "economy/game_manager.h"
#include "interface/interface_manager.h"
#include "offers/buy_resourse.h"
#include "offers/item_gem.h"
#include "offers/location_buy.h"
#include "platform/ads_overlay.h"
#include "platform/format.h"
#include "platform/localization.h"
#include "platform/localized_text.h"
#include "platform/ui.h"

#include <algorithm>
#include <functional>

namespace aq {

namespace {

SceneObject* Widget(const std::string& name, Transform& parent, Vector2 at, Vector2 size) {
    return CreateWidget(name, &parent, at, size);
}
Text* Label(const std::string& name, Transform& parent, Vector2 at, Vector2 size, int fontSize = 24) {
    Text* t = Widget(name, parent, at, size)->AddComponent<Text>();
    t->fontSize = fontSize;
    return t;
}
// A button with a background image and a "Text" label child.
// Sprite names pick the skin the desktop build draws ("ui/...", "icon/...").
Image* Skin(SceneObject* o, const char* sprite) {
    Image* i = o->AddComponent<Image>();
    i->sprite = MakeSprite(sprite);
    return i;
}
Button* LabelledButton(const std::string& name, Transform& parent, Vector2 at, const std::string& caption,
                       Vector2 size, const char* skin = "ui/button") {
    SceneObject* o = Widget(name, parent, at, size);
    Skin(o, skin);
    Button* b = o->AddComponent<Button>();
    Label("Text", o->transform(), {0.f, 0.f}, {size.x - 12.f, size.y - 8.f},
          static_cast<int>(std::min(size.y * 0.45f, 30.f)))
        ->text = caption;
    return b;
}
Vector2 SizeOf(SceneObject& o) {
    if (RectTransform* r = o.GetComponent<RectTransform>()) return r->sizeDelta;
    return {1280.f, 720.f};
}

// ---- resource shop --------------------------------------------------------------------------------

const Color kBonus{0.2f, 0.75f, 0.3f, 1.f};

// The skins of a tab button: the shown tab's and the others'.
const char* TabSkin(bool selected) {
    return selected ? "ui/tab-selected" : "ui/tab";
}

void Tile(Transform& panel, const OfferTile& o, Vector2 at, Vector2 size, BuyResourse* shop) {
    SceneObject* tile = Widget(o.name, panel, at, size);
    Skin(tile, "ui/card");
    Button* b = tile->AddComponent<Button>();
    Transform& t = tile->transform();
    const char* icon = o.resource == static_cast<int>(GameManager::ResourceTipe::Money)  ? "icon/money"
                       : o.resource == static_cast<int>(GameManager::ResourceTipe::Food) ? "icon/food"
                                                                                         : "icon/diamond";
    Skin(Widget("Icon", t, {-size.x * 0.5f + 40.f, 0.f}, {56.f, 56.f}), icon);
    ItemGem* gem = tile->AddComponent<ItemGem>();
    gem->resultTmp = Label("Text (Result)", t, {30.f, 24.f}, {size.x - 90.f, 40.f}, 28);
    gem->infoTmp = Label("Text (Info)", t, {30.f, -28.f}, {size.x - 90.f, 36.f}, 18);
    gem->bonusCol = kBonus;
    gem->resource = static_cast<GameManager::ResourceTipe>(o.resource);
    gem->free = o.free;
    gem->kof = o.kof;
    gem->buyResourse = shop;
    Ref<ItemGem> self = gem;
    b->onClick.AddListener([self] {
        if (ItemGem* g = self.get()) g->Click();
    });
}

SceneObject* TabPanel(const std::string& name, Transform& root, Vector2 size,
                      const std::vector<OfferTile>& tiles, BuyResourse* shop) {
    SceneObject* panel = Widget(name, root, {0.f, -50.f}, size);
    const Vector2 tileSize{std::min(300.f, size.x * 0.5f - 20.f), 150.f};
    for (size_t i = 0; i < tiles.size(); ++i) {
        const float col = i % 2 == 0 ? -1.f : 1.f;
        const float row = static_cast<float>(i / 2);
        Tile(panel->transform(), tiles[i],
             {col * (tileSize.x * 0.5f + 10.f), size.y * 0.5f - 90.f - row * 170.f}, tileSize, shop);
    }
    return panel;
}

SceneObject* ResourceShopTemplate(const OffersLayout& layout, Vector2 screen) {
    const Vector2 size{std::min(screen.x - 40.f, 680.f), std::min(screen.y - 60.f, 900.f)};
    SceneObject* root = CreateTemplate("AlmazeShop");
    root->AddComponent<RectTransform>()->sizeDelta = size;
    Skin(root, "ui/panel");
    BuyResourse* shop = root->AddComponent<BuyResourse>();
    Transform& t = root->transform();
    Label("Title", t, {0.f, size.y * 0.5f - 40.f}, {size.x - 160.f, 48.f}, 32)->text =
        Localization::GetText("Shop");
    Ref<BuyResourse> self = shop;
    LabelledButton("ButtonClose", t, {size.x * 0.5f - 44.f, size.y * 0.5f - 44.f}, "X", {64.f, 64.f},
                   "ui/button-red")
        ->onClick.AddListener([self] {
            BuyResourse* b = self.get();
            if (!b) return;
            b->CloseAllWindow();
            if (Popup* p = b->GetComponent<Popup>()) p->Close();
        });

    const Vector2 panelSize{size.x - 40.f, size.y - 220.f};
    SceneObject* freePanel = TabPanel("FreeShop", t, panelSize, layout.freeTab, shop);
    SceneObject* gemsPanel = TabPanel("GemsShop", t, panelSize, layout.gemsTab, shop);
    const float tabY = size.y * 0.5f - 120.f;
    Button* freeTab = LabelledButton("FreeShopDisabled", t, {-size.x * 0.25f, tabY},
                                     Localization::GetText("Free"), {220.f, 64.f}, TabSkin(false));
    Button* gemsTab =
        LabelledButton("GemsShopDisabled", t, {size.x * 0.25f, tabY},
                       ToUpper(Localization::GetText("diamond")), {220.f, 64.f}, TabSkin(false));
    // A tab shows its panel and wears the selected skin while it is the shown tab; both stay
    // pressable (a grey, disabled-looking tab would read as unavailable, not as chosen).
    Ref<SceneObject> freeRef = freePanel, gemsRef = gemsPanel;
    Ref<Button> freeBtn = freeTab, gemsBtn = gemsTab;
    auto select = [freeRef, gemsRef, freeBtn, gemsBtn](bool free) {
        return [=] {
            if (SceneObject* p = freeRef.get()) p->SetActive(free);
            if (SceneObject* p = gemsRef.get()) p->SetActive(!free);
            if (Button* b = freeBtn.get()) b->GetComponent<Image>()->sprite = MakeSprite(TabSkin(free));
            if (Button* b = gemsBtn.get()) b->GetComponent<Image>()->sprite = MakeSprite(TabSkin(!free));
        };
    };
    freeTab->onClick.AddListener(select(true));
    gemsTab->onClick.AddListener(select(false));
    return root;
}

// ---- location map ---------------------------------------------------------------------------------

void MapEntryWidget(Transform& panel, const MapEntry& e, Vector2 at, Vector2 size) {
    SceneObject* o = Widget("Location" + std::to_string(e.locN), panel, at, size);
    Skin(o, "ui/tile");
    Button* b = o->AddComponent<Button>();
    Transform& t = o->transform();
    Skin(Widget("Icon", t, {-size.x * 0.5f + 50.f, 0.f}, {64.f, 64.f}), "icon/fish");
    Label("Text (Name)", t, {-30.f, 0.f}, {size.x * 0.5f, 48.f}, 30)->text = e.caption;
    Label("Text (Price)", t, {size.x * 0.5f - 110.f, 0.f}, {200.f, 48.f}, 26);
    LocationBuy* l = o->AddComponent<LocationBuy>();
    l->locN = e.locN;
    l->priceMoney = e.priceMoney;
    l->priceAlmaze = e.priceAlmaze;
    Ref<LocationBuy> self = l;
    b->onClick.AddListener([self] {
        if (LocationBuy* x = self.get()) x->ClickMe();
    });
}

SceneObject* MapTemplate(const std::vector<MapEntry>& entries, Vector2 screen) {
    const float entryH = 150.f;
    const Vector2 size{std::min(screen.x - 40.f, 660.f),
                       std::min(screen.y - 60.f, 200.f + entryH * static_cast<float>(entries.size()))};
    SceneObject* root = CreateTemplate("MapPref");
    root->AddComponent<RectTransform>()->sizeDelta = size;
    root->AddComponent<Image>();
    Transform& t = root->transform();
    Label("Title", t, {0.f, size.y * 0.5f - 40.f}, {size.x - 160.f, 48.f}, 32)->text =
        Localization::GetText("Map");
    Ref<SceneObject> self = root;
    LabelledButton("ButtonClose", t, {size.x * 0.5f - 44.f, size.y * 0.5f - 44.f}, "X", {64.f, 64.f},
                   "ui/button-red")
        ->onClick.AddListener([self] {
            if (SceneObject* m = self.get())
                if (Popup* p = m->GetComponent<Popup>()) p->Close();
        });
    const float step =
        std::min(entryH, (size.y - 120.f) / static_cast<float>(std::max<size_t>(entries.size(), 1)));
    for (size_t i = 0; i < entries.size(); ++i)
        MapEntryWidget(t, entries[i], {0.f, size.y * 0.5f - 100.f - step * (static_cast<float>(i) + 0.5f)},
                       {size.x - 40.f, step - 16.f});
    return root;
}

} // namespace

OffersLayout DefaultOffers(std::vector<MapEntry> map) {
    using R = GameManager::ResourceTipe;
    auto tile = [](std::string name, R r, bool free, float kof) {
        return OfferTile{std::move(name), static_cast<int>(r), free, kof};
    };
    OffersLayout l;
    l.map = std::move(map);
    // Free tiles: minutes of income for a watched video.
    l.freeTab = {tile("FreeMoney1", R::Money, true, 1.f), tile("FreeMoney2", R::Money, true, 2.5f),
                 tile("FreeFood1", R::Food, true, 1.f), tile("FreeFood2", R::Food, true, 2.5f)};
    l.gemsTab = {tile("Gems10", R::Almaze, false, 10.f), tile("Gems50", R::Almaze, false, 50.f),
                 tile("Gems150", R::Almaze, false, 150.f)};
    return l;
}

SceneObject* BuildOffersWidgets(InterfaceManager& im, SceneObject& canvas, const OffersLayout& layout) {
    const Vector2 screen = SizeOf(canvas);
    Transform& root = canvas.transform();
    im.almazeShop = ResourceShopTemplate(layout, screen);
    SceneObject* map = MapTemplate(layout.map, screen);

    Ref<InterfaceManager> self = &im;
    Ref<SceneObject> mapRef = map;
    // Below the resource bar on the right; placed before the popups so that they cover them.
    const float y = screen.y - 190.f;
    Button* mapButton =
        LabelledButton("ButtonMap", root, {screen.x - 90.f, y}, Localization::GetText("Map"), {150.f, 64.f});
    mapButton->onClick.AddListener([self, mapRef] {
        InterfaceManager* m = self.get();
        PopupOpener* opener = m ? m->popupOpener.get() : nullptr;
        if (!opener || !mapRef) return;
        m->CloseAllWin(true);
        opener->popupPrefab = mapRef;
        opener->OpenPopup();
    });
    Button* freeShop = LabelledButton("ButtonFreeShop", root, {screen.x - 250.f, y},
                                      Localization::GetText("Free"), {150.f, 64.f}, "ui/button-green");
    freeShop->onClick.AddListener([self] {
        if (InterfaceManager* m = self.get()) m->MoneyShopOpen();
    });
    // The diamond shop's entry: a diamond and the diamonds' word, not a bare "+".
    Button* gemsShop =
        LabelledButton("ButtonGemsShop", root, {screen.x - 410.f, y}, "", {150.f, 64.f}, "ui/button-green");
    if (Transform* caption = gemsShop->transform().Find("Text")) {
        caption->gameObject().AddComponent<LocalizedText>()->key = "Gems";
        RectTransform* rt = caption->gameObject().GetComponent<RectTransform>();
        rt->setAnchoredPosition({20.f, 0.f});
        rt->sizeDelta = {96.f, 56.f};
    }
    Skin(Widget("Icon", gemsShop->transform(), {-48.f, 0.f}, {40.f, 40.f}), "icon/diamond")->raycastTarget =
        false;
    gemsShop->onClick.AddListener([self] {
        if (InterfaceManager* m = self.get()) m->AlmazeShopOpen();
    });
    BuildRewardedVideoOverlay(screen);
    // Right after the resource bar, so every window (the shop, the list, the popups) is drawn
    // over them and takes the pointer where it covers them, as the bar's own buttons are.
    if (Transform* bar = root.Find("ResourceBar")) {
        const int at = bar->GetSiblingIndex() + 1;
        for (Button* b : {gemsShop, freeShop, mapButton}) b->transform().SetSiblingIndex(at);
    }
    return map;
}

} // namespace aq
