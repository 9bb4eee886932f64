// Purchase dialogs, the resource shop entry points, notifications and closing every window.
#include "economy/game_manager.h"
#include "interface/input_manager.h"
#include "interface/interface_manager.h"
#include "interface/location_offer.h"
#include "interface/widget_lookup.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace aq {

using namespace ui;

namespace {
// A button of an opened popup; its click also closes the popup, after the button's own
// actions, so a purchase button cannot be pressed a second time on the same dialog.
Button* PopupButton(SceneObject& popup, std::string_view name) {
    // A missing button is logged and comes back as null. The helpers below and the dialog builders
    // accept null, so a dialog whose template lacks one button still opens with the rest working.
    Button* b = ChildComponent<Button>(popup.transform(), name);
    if (!b) {
        Log::Error("Popup '" + popup.name + "' has no button named '" + std::string(name) + "'");
        return nullptr;
    }
    return b;
}
// Call this after adding the button's own listeners, since the close is appended as one more
// listener and has to run last.
void CloseOnClick(SceneObject& popup, Button* b) {
    if (!b) return;
    // The listener lives on inside the button, so it keeps a Ref and tests it at the click instead
    // of holding the popup's address.
    Ref<SceneObject> self = &popup;
    b->onClick.AddListener([self] {
        if (SceneObject* p = self.get())
            if (Popup* pp = p->GetComponent<Popup>()) pp->Close();
    });
}
// A dialog without a picture shows no empty frame where the picture would be; its text moves
// up into the middle of the space.
void ShowPicture(Transform& root, const Sprite& sprite) {
    // An empty sprite hides the picture and recentres the text. Without an "Image" child the
    // layout stays as the template has it.
    Image* img = ChildComponent<Image>(root, "Image");
    if (!img) return;
    img->sprite = sprite;
    img->gameObject().SetActive(static_cast<bool>(sprite));
    if (sprite) return;
    RectTransform* picture = img->GetComponent<RectTransform>();
    Transform* text = root.Find("Text");
    RectTransform* t = text ? text->gameObject().GetComponent<RectTransform>() : nullptr;
    if (!picture || !t) return;
    const Vector2 at = t->anchoredPosition();
    // The midpoint of the two anchored heights, with x kept: text at y = -60 under a picture at y
    // = 100 moves to (-60 + 100) * 0.5 = 20.
    t->setAnchoredPosition({at.x, (at.y + picture->anchoredPosition().y) * 0.5f});
}
void SetButtonLabel(Button* b, const std::string& label) {
    if (b) SetText(b->transform(), "Text", label);
}
} // namespace

// Every dialog here goes through this method. It returns null when there is no opener or the
// opener yields no popup, so callers must test the result before filling it in.
SceneObject* InterfaceManager::OpenPopup(const Ref<SceneObject>& popupTemplate, SceneObject* from) {
    PopupOpener* opener = popupOpener.get();
    if (!opener) {
        Log::Error("InterfaceManager: no popup opener set; the dialog is not shown");
        return nullptr;
    }
    // The opener has a single template slot, so it is set anew before each opening.
    opener->popupPrefab = popupTemplate;
    SceneObject* p = opener->OpenPopup();
    // Ties the dialog to its window so that it closes with it. A popup is never tied to itself.
    // Callers pass CurrentWindow(), which is evaluated before the new dialog exists and so cannot
    // return that dialog.
    if (p && from && from != p)
        if (Popup* popup = p->GetComponent<Popup>()) popup->CloseWith(from);
    return p;
}

SceneObject* InterfaceManager::CurrentWindow() const {
    if (PopupOpener* opener = popupOpener.get()) {
        // Popups are searched for under the opener's set parent, or failing that under whatever
        // holds its latest popup.
        Transform* into = opener->parent ? opener->parent.get() : nullptr;
        if (!into)
            if (SceneObject* c = opener->currentPopup.get()) into = c->transform().parent();
        if (into) {
            const std::vector<Transform*> open = into->children();
            // Walks the children from the last to the first, so the newest popup wins. Those
            // already closing are skipped: a dialog tied to one would go away with it.
            for (auto it = open.rbegin(); it != open.rend(); ++it) {
                SceneObject& o = (*it)->gameObject();
                const Popup* p = o.GetComponent<Popup>();
                if (p && !p->closing() && o.activeInHierarchy()) return &o;
            }
        }
    }
    // With no popup open, the shop is tried before the aquarium list, so the shop wins if both are
    // active.
    for (const Ref<SceneObject>& panel : {shopGO, fishListGO})
        if (SceneObject* o = panel.get(); o && o->activeInHierarchy()) return o;
    return nullptr;
}

// buyRes picks the variant: true reports a shortage and offers the resource shop, false confirms a
// purchase. buyMoney says which resource was short and is read only in the first variant.
void InterfaceManager::MessBuyDo(const Sprite& sprite, const std::string& title, bool buyRes, bool buyMoney) {
    SceneObject* p = OpenPopup(buyRes ? poupBuyError : poupBuyInfo, CurrentWindow());
    if (!p) return;
    Transform& root = p->transform();
    ShowPicture(root, sprite);
    Button* buy = PopupButton(*p, "ButtonBuy");
    Button* ok = PopupButton(*p, "ButtonOk");
    SetButtonLabel(ok, Localization::GetText("OK"));
    if (buyRes) {
        SetText(root, "Title", Localization::GetText("Error"));
        SetText(root, "Text",
                GetTranslate("Youdonthaveenoughresourcestobuy") + " " + Localization::NameText(title));
        std::string label;
        Ref<InterfaceManager> self = this;
        if (buyMoney) {
            // Short of money leads to the free tab of the resource shop, short of almaze to the
            // gems tab. Both end in AlmazeShopOpen(bool).
            label = moneyName + " " + GetTranslate("Free");
            if (buy)
                buy->onClick.AddListener([self] {
                    if (self) self->MoneyShopOpen();
                });
        } else {
            label = almazeName;
            if (buy)
                buy->onClick.AddListener([self] {
                    if (self) self->AlmazeShopOpen();
                });
        }
        SetButtonLabel(buy, label);
        SetButtonLabel(ok, Localization::GetText("Cancel"));
    } else {
        SetText(root, "Title", Localization::GetText("Info"));
        SetText(root, "Text", GetTranslate("Youbought") + " " + Localization::NameText(title));
        SetButtonLabel(ok, Localization::GetText("OK"));
    }
    // Added last, so a click first opens the shop, if that listener was set, and then closes the
    // dialog.
    CloseOnClick(*p, buy);
    CloseOnClick(*p, ok);
}

// Unlike MessBuyDo, title and info are shown as given, so callers localise them first. okAction
// and price matter only when buyRes is true; otherwise the dialog is a plain notice.
void InterfaceManager::MessBuyDo2(const Sprite& sprite, const std::string& title, const std::string& info,
                                  std::function<void()> okAction, bool buyRes, bool buyMoney, int price) {
    SceneObject* p = OpenPopup(buyRes ? poupBuyError : poupBuyInfo, CurrentWindow());
    if (!p) return;
    Transform& root = p->transform();
    ShowPicture(root, sprite);
    SetText(root, "Title", title);
    SetText(root, "Text", info);
    Button* buy = PopupButton(*p, "ButtonBuy");
    Button* ok = PopupButton(*p, "ButtonOk");
    SetButtonLabel(ok, Localization::GetText("OK"));
    if (buyRes) {
        const std::string label = Format("{0}{1}", buyMoney ? moneyName : almazeName, price);
        // Judged as the dialog opens, and again at the click: the dialog does not hold the
        // rest of the interface back, so a purchase made meanwhile can leave the balance short,
        // and a charge that would be refused must not grant the action.
        auto affordable = [buyMoney, price] {
            return buyMoney ? GameManager::money >= price : GameManager::almaze >= price;
        };
        // toShop may run long after this method has returned, so it holds a Ref and does nothing
        // once the interface is gone.
        Ref<InterfaceManager> self = this;
        auto toShop = [self, buyMoney] {
            if (!self) return;
            if (buyMoney)
                self->MoneyShopOpen();
            else
                self->AlmazeShopOpen();
        };
        if (buy) {
            // The choice of listener is made once, at opening. With a price of 5 and a balance of
            // 3 the button leads to the shop for as long as this dialog lives, even if the balance
            // grows meanwhile.
            if (affordable()) {
                buy->onClick.AddListener([affordable, toShop, buyMoney, price, action = std::move(okAction)] {
                    if (!affordable()) return toShop();
                    // Reached only after the balance test just above. The action runs first, then
                    // the charge, whose argument position selects the currency: money first,
                    // almaze second.
                    if (action) action();
                    if (buyMoney)
                        GameManager::GetResource(price, 0, 0);
                    else
                        GameManager::GetResource(0, price, 0);
                });
            } else {
                buy->onClick.AddListener(toShop);
            }
        }
        SetButtonLabel(buy, label);
        SetButtonLabel(ok, Localization::GetText("Cancel"));
    } else {
        SetButtonLabel(ok, Localization::GetText("OK"));
    }
    CloseOnClick(*p, buy);
    CloseOnClick(*p, ok);
}

void InterfaceManager::MaxFishBuyOpen() {
    GameManager* gm = managerGM.get();
    if (!gm) return;
    // The offer appears only while there is room to grow: at maxFish equal to maxMaxFish the
    // player gets the notice instead. One purchase costs 5 almaze.
    if (gm->maxFish < gm->maxMaxFish) {
        Ref<GameManager> g = gm;
        MessBuyDo2(
            maxFishSprite, Localization::GetText("Cellsforfish"), Localization::GetText("Buyspaceforfish"),
            [g] {
                if (g) g->AddMaxFish();
            },
            true, false, 5);
    } else {
        MessBuyDo2(maxFishSprite, Localization::GetText("Error"),
                   Localization::GetText("YouCantBuyMoreFishSpace"), nullptr, false, true, 50);
    }
}

// With a null offer the dialog still opens, but both prices count as 0, so the pay buttons are
// disabled and only Cancel responds.
void InterfaceManager::MessBuyDoLocate(const std::string& title, LocationOffer* buy) {
    // The offer lives in the window it was chosen from (the map): the dialog goes with it, since
    // its buttons pay through that offer and would do nothing once it is gone.
    Popup* under = buy ? buy->gameObject().GetComponentInParent<Popup>() : nullptr;
    SceneObject* p = OpenPopup(poupBuyErrorLocate, under ? &under->gameObject() : CurrentWindow());
    if (!p) return;
    Transform& root = p->transform();
    // The body keeps its fixed wording (with no gap before the question mark when the map asks
    // with no title); the title names the location on sale.
    SetText(root, "Title", buy ? buy->LocationName() : std::string());
    SetText(root, "Text",
            Localization::GetText("Buyaccesstothelocation") + (title.empty() ? "" : " " + title) + "?");
    Ref<LocationOffer> target = buy;
    // This lambda is used only before the method returns, so it can capture by reference. The
    // click listener inside it outlives the method and therefore copies target and pay.
    auto payButton = [&](std::string_view name, int price, const std::string& word,
                         void (LocationOffer::*pay)()) {
        Button* b = PopupButton(*p, name);
        if (!b) return;
        // A price of zero or less means the location is not sold for this currency. The button
        // stays in place, blank and not clickable, and gets no listeners.
        if (price <= 0) {
            b->interactable = false;
            SetButtonLabel(b, "");
            return;
        }
        b->onClick.AddListener([target, pay] {
            if (LocationOffer* l = target.get()) (l->*pay)();
        });
        SetButtonLabel(b, Format("{0}{1}", word, price));
        CloseOnClick(*p, b);
    };
    payButton("ButtonBuyMoney", buy ? buy->priceMoney : 0, moneyName, &LocationOffer::BuyMoney);
    payButton("ButtonBuyAlmaze", buy ? buy->priceAlmaze : 0, almazeName, &LocationOffer::BuyAlmaze);
    Button* cancel = PopupButton(*p, "ButtonCancel");
    SetButtonLabel(cancel, Localization::GetText("Cancel"));
    CloseOnClick(*p, cancel);
}

void InterfaceManager::AlmazeShopOpen(bool free) {
    // Must come before CamActiveFull(false) below: CloseAllWin switches the orbit and the input
    // manager back on, which would undo the freeze behind the shop.
    CloseAllWin(true);
    SceneObject* shop = OpenPopup(almazeShop);
    if (InputManager* in = managerIn.get()) in->CamActiveFull(false);
    if (!shop) return;
    // As if the player had clicked the tab: the tab buttons' own listeners switch the shop.
    if (Button* tab =
            ChildComponent<Button>(shop->transform(), free ? "FreeShopDisabled" : "GemsShopDisabled"))
        tab->onClick.Invoke();
    else
        Log::Error("Resource shop '" + shop->name + "' has no tab button " +
                   (free ? "FreeShopDisabled" : "GemsShopDisabled"));
}

void InterfaceManager::Notif(const std::string& title, const std::string& mess, bool error) {
    // With nothing stored the value reads as 0, so ordinary notifications stay silent until the
    // setting is turned on. Alert skips this test.
    if (Settings::GetInt("Notif", 0) == 0) return;
    Launch(title, mess, error);
}

void InterfaceManager::Alert(const std::string& title, const std::string& mess) {
    Launch(title, mess, true);
}

void InterfaceManager::Launch(const std::string& title, const std::string& mess, bool error) {
    NotificationLauncher* n = notification.get();
    if (!n) return;
    // The launcher is reused for every message, so title, text and template are all overwritten
    // before each launch.
    n->title = title;
    n->message = mess;
    n->notificationPrefab = error ? errorPref : notifPref;
    n->LaunchNotification(error);
}

// Returns the scene to its plain state: selection dropped, panels hidden, input and orbit on. Pass
// false to leave the aquarium list as it is. Of the popups, only the map is looked up and closed
// by name here.
void InterfaceManager::CloseAllWin(bool closeListAq) {
    if (closeListAq) ListAqua(false);
    Unselect();
    Show(shopGO, false);
    for (const auto& w : closebleWindows) Show(w, false);
    // Undoes CamActiveFull(false) from AlmazeShopOpen. The manager's own step must be enabled
    // again too, or touches would no longer select or drag anything.
    if (InputManager* in = managerIn.get()) {
        in->setEnabled(true);
        in->CamActive(true);
    }
    // The map is found by its instance name, so renaming its template would leave it open here. A
    // map with a Popup closes through it; one without is destroyed directly.
    if (SceneObject* map = SceneObject::Find("MapPref(Clone)")) {
        if (Popup* p = map->GetComponent<Popup>())
            p->Close();
        else
            Destroy(map);
    }
}

} // namespace aq
