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
#include "platform/store_overlay.h"
#include "platform/ui.h"

#include <algorithm>
#include <cmath>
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
// Makes the label show the key's text (in the current language, also after a switch).
Text* Localized(Text* t, const std::string& key, const std::string& suffix = "") {
    LocalizedText* l = t->gameObject().AddComponent<LocalizedText>();
    l->key = key;
    l->suffix = suffix;
    return t;
}
Button* Localized(Button* b, const std::string& key) {
    if (Transform* caption = b->transform().Find("Text"))
        if (Text* t = caption->gameObject().GetComponent<Text>()) Localized(t, key);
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
    if (!o.productId.empty()) {
        gem->product.id = o.productId;
        gem->product.price = o.price;
        gem->product.icon = icon;
        // The price on a button of its own, as a store's offers show it; the bonus line
        // (ItemGem's info, kept as laid out for a paid tile) carries the tag.
        SceneObject* tag = Widget("Price", t, {30.f, -size.y * 0.5f + 34.f}, {size.x - 110.f, 48.f});
        Skin(tag, "ui/button-green");
        Label("Text (Price)", tag->transform(), {0.f, 0.f}, {size.x - 120.f, 40.f}, 26)->text = o.price;
        gem->infoTmp->text = o.tagKey.empty() ? std::string() : Localization::GetText(o.tagKey);
        gem->infoTmp->color = Color{1.f, 0.85f, 0.3f, 1.f};
        gem->infoTmp->gameObject().GetComponent<RectTransform>()->setAnchoredPosition({30.f, 2.f});
    }
    Ref<ItemGem> self = gem;
    b->onClick.AddListener([self] {
        if (ItemGem* g = self.get()) g->Press();
    });
}

SceneObject* TabPanel(const std::string& name, Transform& root, Vector2 size,
                      const std::vector<OfferTile>& tiles, BuyResourse* shop) {
    SceneObject* panel = Widget(name, root, {0.f, -50.f}, size);
    // Two columns share the panel: half its width less 20, at most 300. A panel 640 wide gives
    // exactly 300; one 320 wide gives 140.
    const Vector2 tileSize{std::min(300.f, size.x * 0.5f - 20.f), 150.f};
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Even indexes go left and odd ones right, and the integer division i / 2 gives the row,
        // so the third tile (i = 2) opens row 1 on the left.
        const float col = i % 2 == 0 ? -1.f : 1.f;
        const float row = static_cast<float>(i / 2);
        // Column centres sit half a tile plus 10 from the middle, leaving a gap of 20. Rows are a
        // fixed 170 apart for tiles 150 high and do not shrink with the panel: at a height of 440
        // the centres are 130, -40, then -210, so the third row would pass the lower edge at -220.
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
    Localized(Label("Title", t, {0.f, size.y * 0.5f - 40.f}, {size.x - 160.f, 48.f}, 32), "Shop");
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
    Button* freeTab = Localized(
        LabelledButton("FreeShopDisabled", t, {-size.x * 0.25f, tabY}, "", {220.f, 64.f}, TabSkin(false)),
        "Free");
    Button* gemsTab = Localized(
        LabelledButton("GemsShopDisabled", t, {size.x * 0.25f, tabY}, "", {220.f, 64.f}, TabSkin(false)),
        "Gemsword");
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

// A padlock over a location while it can only be bought; the entry itself drives "Icon" and
// the price.
class MapLock : public Component {
    AQ_COMPONENT(MapLock)
public:
    Ref<SceneObject> lock;

protected:
    void LateUpdate() override {
        const LocationBuy* l = GetComponent<LocationBuy>();
        if (SceneObject* o = lock.get(); o && l) {
            const bool locked = !l->open && !l->here;
            if (o->activeSelf() != locked) o->SetActive(locked);
        }
    }
};

void MapEntryWidget(Transform& panel, const MapEntry& e, Vector2 at, Vector2 size) {
    SceneObject* o = Widget("Location" + std::to_string(e.locN), panel, at, size);
    Skin(o, "ui/tile");
    Button* b = o->AddComponent<Button>();
    Transform& t = o->transform();
    const float spot = std::min(size.y - 10.f, 110.f);
    const float left = -size.x * 0.5f + spot * 0.5f + 8.f;
    Skin(Widget("Spot", t, {left, 0.f}, {spot, spot}), e.sea ? "icon/sea" : "icon/river");
    SceneObject* lock = Widget("Lock", t, {left + spot * 0.3f, -spot * 0.25f}, {spot * 0.5f, spot * 0.5f});
    Skin(lock, "icon/lock");
    // "You are here": a pin over the spot and its words beside the name.
    SceneObject* here = Widget("Icon", t, {0.f, 0.f}, {size.x, size.y});
    Skin(Widget("Pin", here->transform(), {left, spot * 0.45f}, {spot * 0.6f, spot * 0.7f}), "icon/here");
    Text* words = Label("Text (Here)", here->transform(), {spot * 0.5f + 20.f, -size.y * 0.25f},
                        {size.x - spot - 60.f, 34.f}, 22);
    Localized(words, "Youarehere");
    words->color = {1.f, 0.88f, 0.35f, 1.f};
    Text* name =
        Label("Text (Name)", t, {spot * 0.5f + 20.f, size.y * 0.12f}, {size.x - spot - 60.f, 48.f}, 32);
    name->text = e.caption;
    if (!e.captionKey.empty()) Localized(name, e.captionKey, e.captionSuffix);
    // The price on a tag with the coin (or diamond) in front, as the shop's price tags read;
    // hidden with the price once the location is open.
    const Vector2 priceAt{spot * 0.5f + 20.f, -size.y * 0.25f};
    SceneObject* tag = Widget("Price", t, priceAt, {236.f, 46.f});
    Skin(tag, "ui/button-green")->raycastTarget = false;
    Skin(Widget("Icon (Price)", tag->transform(), {-118.f + 28.f, 0.f}, {34.f, 34.f}), "icon/money")
        ->raycastTarget = false;
    Label("Text (Price)", t, priceAt + Vector2{12.f, 0.f}, {size.x - spot - 60.f, 36.f}, 26)->raycastTarget =
        false;
    LocationBuy* l = o->AddComponent<LocationBuy>();
    l->locN = e.locN;
    l->priceMoney = e.priceMoney;
    l->priceAlmaze = e.priceAlmaze;
    o->AddComponent<MapLock>()->lock = lock;
    Ref<LocationBuy> self = l;
    b->onClick.AddListener([self] {
        if (LocationBuy* x = self.get()) x->ClickMe();
    });
}

SceneObject* MapTemplate(const std::vector<MapEntry>& entries, Vector2 screen) {
    const float entryH = 170.f;
    const Vector2 size{std::min(screen.x - 40.f, 660.f),
                       std::min(screen.y - 60.f, 220.f + entryH * static_cast<float>(entries.size()))};
    SceneObject* root = CreateTemplate("MapPref");
    root->AddComponent<RectTransform>()->sizeDelta = size;
    Skin(root, "ui/map"); // a sea chart
    Transform& t = root->transform();
    Localized(Label("Title", t, {0.f, size.y * 0.5f - 44.f}, {size.x - 160.f, 52.f}, 36), "Map");
    Ref<SceneObject> self = root;
    LabelledButton("ButtonClose", t, {size.x * 0.5f - 44.f, size.y * 0.5f - 44.f}, "X", {64.f, 64.f},
                   "ui/button-red")
        ->onClick.AddListener([self] {
            if (SceneObject* m = self.get())
                if (Popup* p = m->GetComponent<Popup>()) p->Close();
        });
    // The locations along a winding route, the first at the top.
    const float step =
        std::min(entryH, (size.y - 130.f) / static_cast<float>(std::max<size_t>(entries.size(), 1)));
    const Vector2 entrySize{std::min(size.x - 120.f, 440.f), step - 56.f};
    const float swing = (size.x - 40.f - entrySize.x) * 0.5f;
    auto centre = [&](size_t i) {
        return Vector2{i % 2 == 0 ? -swing : swing,
                       size.y * 0.5f - 110.f - step * (static_cast<float>(i) + 0.5f)};
    };
    // Dots across the gap from one stop to the next.
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        const Vector2 a = centre(i), z = centre(i + 1);
        const float gap = a.y - z.y - entrySize.y + 24.f;
        Image* route = Skin(Widget("Route", t, (a + z) * 0.5f, {std::max(std::fabs(z.x - a.x), 40.f), gap}),
                            (a.x < z.x) ? "ui/route-down-right" : "ui/route-down-left");
        route->raycastTarget = false;
    }
    for (size_t i = 0; i < entries.size(); ++i) MapEntryWidget(t, entries[i], centre(i), entrySize);
    return root;
}

} // namespace

OffersLayout DefaultOffers(std::vector<MapEntry> map) {
    using R = GameManager::ResourceTipe;
    auto tile = [](std::string name, R r, bool free, float kof) {
        OfferTile t;
        t.name = std::move(name);
        t.resource = static_cast<int>(r);
        t.free = free;
        t.kof = kof;
        return t;
    };
    OffersLayout l;
    l.map = std::move(map);
    // Free tiles: minutes of income for a watched video.
    l.freeTab = {tile("FreeMoney1", R::Money, true, 1.f), tile("FreeMoney2", R::Money, true, 2.5f),
                 tile("FreeFood1", R::Food, true, 1.f), tile("FreeFood2", R::Food, true, 2.5f)};
    auto paid = [&](std::string name, float kof, std::string id, std::string price, std::string tag) {
        OfferTile t = tile(std::move(name), R::Almaze, false, kof);
        t.productId = std::move(id);
        t.price = std::move(price);
        t.tagKey = std::move(tag);
        return t;
    };
    // Diamonds for real money, through the store; the bigger packs give more per dollar.
    l.gemsTab = {paid("Gems10", 10.f, "diamonds_10", "$0.99", ""),
                 paid("Gems50", 50.f, "diamonds_50", "$3.99", "OfferPopular"),
                 paid("Gems150", 150.f, "diamonds_150", "$9.99", "OfferBestValue")};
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
        Localized(LabelledButton("ButtonMap", root, {screen.x - 90.f, y}, "", {150.f, 64.f}), "Map");
    mapButton->onClick.AddListener([self, mapRef] {
        InterfaceManager* m = self.get();
        PopupOpener* opener = m ? m->popupOpener.get() : nullptr;
        if (!opener || !mapRef) return;
        m->CloseAllWin(true);
        opener->popupPrefab = mapRef;
        opener->OpenPopup();
    });
    Button* freeShop = Localized(
        LabelledButton("ButtonFreeShop", root, {screen.x - 250.f, y}, "", {150.f, 64.f}, "ui/button-green"),
        "Free");
    // Room for the longest translation of the word ("бесплатно") on one line.
    if (Transform* caption = freeShop->transform().Find("Text"))
        if (Text* t = caption->gameObject().GetComponent<Text>()) t->fontSize = 21;
    freeShop->onClick.AddListener([self] {
        if (InterfaceManager* m = self.get()) m->MoneyShopOpen();
    });
    // The diamond shop's entry: a diamond and the diamonds' word, not a bare "+".
    Button* gemsShop =
        LabelledButton("ButtonGemsShop", root, {screen.x - 410.f, y}, "", {150.f, 64.f}, "ui/button-green");
    if (Transform* caption = gemsShop->transform().Find("Text")) {
        caption->gameObject().AddComponent<LocalizedText>()->key = "Gemsword";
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
    BuildPurchaseOverlay(screen);
    // Right after the resource bar, so every window (the shop, the list, the popups) is drawn
    // over them and takes the pointer where it covers them, as the bar's own buttons are.
    if (Transform* bar = root.Find("ResourceBar")) {
        const int at = bar->GetSiblingIndex() + 1;
        for (Button* b : {gemsShop, freeShop, mapButton}) b->transform().SetSiblingIndex(at);
    }
    return map;
}

} // namespace aq
