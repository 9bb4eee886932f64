// The shop: building the item buttons, their texts and states, buying, and the first-purchase
// acknowledgement.
#include "aquarium/school_child.h"
#include "aquarium/school_controller.h"
#include "economy/fish_behaviour.h"
#include "economy/game_manager.h"
#include "interface/buy_fish.h"
#include "interface/input_manager.h"
#include "interface/interface_manager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/saturate.h"
#include "platform/storage.h"

#include <cmath>
#include <set>

namespace aq {

// ---- InterfaceManager ----------------------------------------------------------------------

void InterfaceManager::Reload() {
    // Destroys the old button objects before the containers are cleared, since buys is what leads
    // to them. A button that is already gone yields null from get() and is passed over.
    // AddShopButt then starts from empty buys and buysDic and fills both again.
    for (const auto& b : buys)
        if (BuyFish* f = b.get()) Destroy(&f->gameObject());
    buys.clear();
    buysDic.clear();
    TextUpdate();
    AddShopButt();
    // The flags run parallel to the template lists: index i in fishOneBuy belongs to
    // buyAquasFish[i]. Sizing them here to the full lists, not to the buttons offered, keeps the
    // indexes equal. An empty slot stays false.
    fishOneBuy.assign(buyAquasFish.size(), false);
    aquasOneBuy.assign(buyAquasGrass.size(), false);
    // A flag is restored from a setting named by prefix and template id, so a fish with id 7 reads
    // "FOneBuy7". The separate prefixes keep a fish and a plant with the same id apart.
    for (size_t i = 0; i < fishOneBuy.size(); ++i)
        if (AquaObject* t = buyAquasFish[i].get())
            fishOneBuy[i] = Settings::GetInt(Format("{0}{1}", "FOneBuy", t->id)) == 1;
    for (size_t i = 0; i < aquasOneBuy.size(); ++i)
        if (AquaObject* t = buyAquasGrass[i].get())
            aquasOneBuy[i] = Settings::GetInt(Format("{0}{1}", "AOneBuy", t->id)) == 1;
}

// Builds one button for each template that fits the current location. The lambda offered decides
// whether a list entry qualifies, and place makes the button and registers it in buys and buysDic.
// The fish templates placed on the way also give the school its member prefabs.
void InterfaceManager::AddShopButt() {
    SchoolController* school = Engine::current().FindObjectOfType<SchoolController>();
    // Cleared before the location check, so that an early return leaves the school without prefabs
    // from an earlier build.
    if (school) school->_childPrefab.clear();

    GameManager* gm = managerGM.get();
    if (!gm || gm->locN < 0 || static_cast<size_t>(gm->locN) >= gm->tipeLocations.size()) {
        Log::Error("Shop: the current location " + std::to_string(gm ? gm->locN : -1) +
                   " has no location kind in GameManager.tipeLocations; no item is offered");
        return;
    }
    const TipeLocations here = gm->tipeLocations[static_cast<size_t>(gm->locN)];

    // The button map is keyed by template, so a template listed twice would take one button's
    // place in the map and leave the other's counter unsaved: the later entry is dropped.
    std::set<const AquaObject*> seen;
    // Returns the template if it is to be offered here, otherwise null. It marks a template as
    // seen before looking at its locations, and seen spans both lists, so a repeat is logged even
    // when the template belongs to another location.
    auto offered = [&](const Ref<AquaObject>& entry, const char* list, size_t i) -> AquaObject* {
        AquaObject* t = entry.get();
        if (!t) {
            Log::Error(Format("Shop: {0}[{1}] is empty; that slot stays empty", list, i));
            return nullptr;
        }
        if (!seen.insert(t).second) {
            Log::Error(Format("Shop: template '{0}' (id {1}) is listed again at {2}[{3}]; the duplicate "
                              "entry is skipped",
                              t->gameObject().name, t->id, list, i));
            return nullptr;
        }
        // One matching kind is enough; a template with an empty location list is not offered
        // anywhere.
        for (TipeLocations k : t->tipeLocations)
            if (k == here) return t;
        return nullptr;
    };
    // Makes the button for t under content and returns null if the button template lacks a
    // BuyFish, in which case the new object is destroyed again.
    auto place = [&](AquaObject& t, Transform* content, size_t i) -> BuyFish* {
        SceneObject* o = Instantiate(*buyButtGO, content);
        BuyFish* b = o->GetComponent<BuyFish>();
        if (!b) {
            Log::Error("Shop: the item button template '" + buyButtGO->name + "' has no BuyFish component");
            Destroy(o);
            return nullptr;
        }
        buys.emplace_back(b);
        // Must be set before UpdateText, which dereferences aqOb without a test.
        b->aqOb = &t;
        b->UpdateText();
        buysDic[&t] = b;
        // The position follows the index in the list, not the number of buttons placed. If entries
        // 0 and 2 are offered and 1 is not, the buttons stand at offsets 0 and 2 * distShop, with
        // a gap between them.
        o->transform().localPosition =
            Vector3(offStartShop.x + distShop * static_cast<float>(i), offStartShop.y, 0.f);
        return b;
    };

    std::vector<Ref<SchoolChild>> members;
    for (size_t i = 0; i < buyAquasFish.size(); ++i) {
        AquaObject* t = offered(buyAquasFish[i], "buyAquasFish", i);
        if (!t || !place(*t, contentShopFish.get(), i)) continue;
        // Only a fish whose button was really placed can become a school member.
        if (SchoolChild* c = t->GetComponent<SchoolChild>()) members.emplace_back(c);
    }
    if (school) school->_childPrefab = members;
    for (size_t i = 0; i < buyAquasGrass.size(); ++i)
        if (AquaObject* t = offered(buyAquasGrass[i], "buyAquasGrass", i))
            place(*t, contentShopGrass.get(), i);
}

// Redraws the remaining buttons. Each one asks GameManager::isNotFull again, so a purchase made
// through one button can also change whether the others are clickable.
void InterfaceManager::BuyTextUpdate() {
    for (const auto& b : buys)
        if (BuyFish* f = b.get()) f->UpdateText();
}

// Tells without side effects whether OneBuyAquaTest would open its popup for this template.
// ClickBuy has to ask before calling OneBuyAquaTest, which sets the flag read here.
bool InterfaceManager::FirstBuyInfoPending(const AquaObject* aqua, bool fish) const {
    if (!aqua || Settings::GetInt("Tutorial") == 0) return false;
    const auto& list = fish ? buyAquasFish : buyAquasGrass;
    const auto& flags = fish ? fishOneBuy : aquasOneBuy;
    for (size_t i = 0; i < list.size() && i < flags.size(); ++i)
        if (list[i].get() == aqua) return !flags[i];
    return false;
}

// Opens the information popup on the first purchase of a template and records it in the flag and
// in the settings. While "Tutorial" is 0 nothing is shown or recorded, so the popup stays pending
// for a later purchase.
void InterfaceManager::OneBuyAquaTest(AquaObject* aqua, bool fish) {
    if (!aqua || Settings::GetInt("Tutorial") == 0) return;
    const auto& list = fish ? buyAquasFish : buyAquasGrass;
    auto& flags = fish ? fishOneBuy : aquasOneBuy;
    size_t i = 0;
    while (i < list.size() && list[i].get() != aqua) ++i;
    if (i == list.size()) return;
    // The flags may be shorter than the list if Reload has not sized them. The setting below is
    // saved even then, and the next Reload picks it up.
    if (i < flags.size()) {
        if (!flags[i]) MessBuyDo(aqua->sprite, aqua->title(), false, true);
        flags[i] = true;
    }
    Settings::SetInt(Format("{0}{1}", fish ? "FOneBuy" : "AOneBuy", aqua->id), 1);
}

// Searches the full lists, so templates not offered at the current location are found too. Fish
// come first and win if a plant has the same id; an unknown id gives null.
AquaObject* InterfaceManager::GetPrefAtID(int id) const {
    for (const auto& t : buyAquasFish)
        if (t && t->id == id) return t.get();
    for (const auto& t : buyAquasGrass)
        if (t && t->id == id) return t.get();
    return nullptr;
}

// ---- BuyFish -------------------------------------------------------------------------------

GameManager* BuyFish::GM() {
    // The reference is cached and looked up again whenever it is empty; the result can still be
    // null, so callers test it. IM and IN work the same way.
    if (!_GM) _GM = GameManager::_single;
    return _GM.get();
}
InterfaceManager* BuyFish::IM() {
    if (!_IM) _IM = Engine::current().FindObjectOfType<InterfaceManager>();
    return _IM.get();
}
InputManager* BuyFish::IN() {
    if (!_IN) _IN = Engine::current().FindObjectOfType<InputManager>();
    return _IN.get();
}

void BuyFish::Awake() {
    if (Button* b = butt.get()) {
        // The listener holds a Ref instead of a raw this, so a click that arrives after the button
        // is destroyed finds null and does nothing.
        Ref<BuyFish> self = this;
        b->onClick.AddListener([self] {
            if (BuyFish* f = self.get()) f->ClickBuy();
        });
    }
    // The template may not be assigned yet at this point: AddShopButt sets aqOb only after
    // Instantiate has returned, and then calls UpdateText itself.
    if (aqOb) UpdateText();
}

// The current price is the base price times the grown coefficient, held within the int range. With
// price 100 and kofPrice 0.5 the first three purchases cost 100, 150 and 225. Needs aqOb to be
// set.
int BuyFish::moneyPrice() const {
    return SaturatedInt(kofMoney * static_cast<float>(aqOb->price));
}
int BuyFish::almazePrice() const {
    return SaturatedInt(kofAlmaze * static_cast<float>(aqOb->priceAlmaze));
}

// One purchase multiplies each coefficient by 1 + its rate. GrownCoefficient repeats this same
// step when a save is loaded, so the two must change together or prices would differ after
// loading.
void BuyFish::Grow() {
    kofMoney = kofMoney + kofMoney * aqOb->kofPrice;
    kofAlmaze = kofAlmaze + kofAlmaze * aqOb->kofPriceAlmaze;
}

// Only the id and the purchase count are saved; SetData rebuilds both coefficients from the count.
// The id is 0 when no template is set.
BuyFishData BuyFish::GetData() const {
    return BuyFishData{aqOb ? aqOb->id : 0, clicks};
}

namespace {
// `steps` growth steps of one price coefficient from 1, as that many purchases make them. A
// saved count may be anywhere in the 32-bit range, so the steps stop once the rest cannot
// change what the coefficient is used for: it no longer changes (infinity and 0 included),
// it only flips sign (a factor of -2), or, with a factor that is not negative, the price is
// far past the 32-bit maximum, where it stays and still compares above every balance.
float GrownCoefficient(float rate, int base, int steps) {
    // With rate 0.5 and 3 steps the result goes 1, 1.5, 2.25, 3.375. A zero or negative count
    // leaves it at 1.
    float kof = 1.f;
    for (int i = 0; i < steps; ++i) {
        const float next = kof + kof * rate;
        // NaN never equals itself, so it needs its own test to count as unchanged.
        if (next == kof || (std::isnan(next) && std::isnan(kof))) break;
        // The remaining steps only alternate the sign, so their parity decides: at rate -2 with 3
        // steps left the result is -1, with 2 left it is 1.
        if (next == -kof) return (steps - i) % 2 == 1 ? next : kof;
        kof = next;
        // With rate 1 and base 100 this stops after 26 doublings, when the price passes 2^32. With
        // base 0 the product never gets there, and a positive rate runs on until infinity ends the
        // loop above.
        if (rate >= 0.f && std::fabs(kof * static_cast<float>(base)) > 4294967296.f) break;
    }
    return kof;
}
} // namespace

// Restores the count and replays its growth. aqOb must be set first, otherwise the coefficients
// stay at 1. The texts are not redrawn here; that takes a call to UpdateText.
void BuyFish::SetData(const BuyFishData& data) {
    kofMoney = 1.f;
    kofAlmaze = 1.f;
    clicks = data.clicks;
    if (!aqOb) return;
    kofMoney = GrownCoefficient(aqOb->kofPrice, aqOb->price, clicks);
    kofAlmaze = GrownCoefficient(aqOb->kofPriceAlmaze, aqOb->priceAlmaze, clicks);
}

// Rewrites name, picture, price, income and clickable state from the template and the current
// coefficients. aqOb must not be null. Missing widgets are skipped, and without an interface the
// resource names are empty.
void BuyFish::UpdateText() {
    AquaObject& t = *aqOb;
    InterfaceManager* im = IM();
    static const std::string none;
    const std::string& moneyName = im ? im->moneyName : none;
    const std::string& foodName = im ? im->foodName : none;
    const std::string& almazeName = im ? im->almazeName : none;

    if (Text* n = nameTmp.get())
        n->text = (!im || im->translate) ? Localization::NameText(t.title()) : "None";
    if (Image* i = image.get()) i->sprite = t.sprite;
    std::string price;
    std::string income;

    if (t.soon) {
        price = Localization::GetText("Soon");
    } else {
        // The base price decides whether a currency is listed, while the number shown is the grown
        // price. An item can list both currencies.
        if (t.price >= 1) price += Format("{0}{1}   ", moneyName, moneyPrice());
        if (t.priceAlmaze >= 1) price += Format("{0}{1}   ", almazeName, almazePrice());

        // If either percentage is set, the income is shown in percent only and the flat addFood
        // and addMoney are left out. An addFoodPrem of 0.25 appears as 25 percent.
        const bool bonus = t.addMoneyPrem != 0.f || t.addFoodPrem != 0.f;
        auto part = [](const char* fmt, const std::string& name, auto value, bool show) {
            return show ? Format(fmt, name, value) : std::string();
        };
        if (bonus) {
            income = part("{0}+{1}%  ", foodName, t.addFoodPrem * 100.f, t.addFoodPrem != 0.f) +
                     part("{0}+{1}%  ", moneyName, t.addMoneyPrem * 100.f, t.addMoneyPrem != 0.f);
        } else {
            income = part("{0}+{1}  ", foodName, t.addFood, t.addFood != 0) +
                     part("{0}+{1}  ", moneyName, t.addMoney, t.addMoney != 0);
        }
        if (t.isFish()) {
            // The upgraded income is twice the base times kofUpg: a flat 10 with kofUpg 1.5 gives
            // 30, and a share of 0.25 gives 75 percent. The flat doubling saturates, so a large
            // base cannot overflow before the multiplication.
            std::string upgraded;
            if (bonus) {
                upgraded = part("{0}+{1}%  ", foodName, (t.addFoodPrem + t.addFoodPrem) * t.kofUpg * 100.f,
                                t.addFoodPrem != 0.f) +
                           part("{0}+{1}%  ", moneyName, (t.addMoneyPrem + t.addMoneyPrem) * t.kofUpg * 100.f,
                                t.addMoneyPrem != 0.f);
            } else {
                upgraded = part("{0}+{1}  ", foodName,
                                SaturatedInt(t.kofUpg * static_cast<float>(SaturatedMul(2, t.addFood))),
                                t.addFood != 0) +
                           part("{0}+{1}  ", moneyName,
                                SaturatedInt(t.kofUpg * static_cast<float>(SaturatedMul(2, t.addMoney))),
                                t.addMoney != 0);
            }
            income += "\n\n" + (im ? im->upgradeName : none) + ": " + upgraded;
        }
    }
    if (Text* p = priceTmp.get()) p->text = price;
    if (Text* i = incominTmp.get()) i->text = income;

    GameManager* gm = GM();
    // Without a game manager the button stays clickable, but ClickBuy then returns at once.
    const bool usable = (!gm || gm->isNotFull(&t)) && !t.soon;
    if (Button* b = butt.get()) b->interactable = usable;
    // White undoes the gray that an earlier call may have left on these images.
    if (usable) {
        for (const auto& i : imgs)
            if (i) i->color = Color::white;
    } else if (t.soon) {
        if (GradientEffect* g = gradButFon.get()) {
            g->color1 = Color::white;
            g->color2 = Color::gray;
        }
        if (Image* f = imgButFon.get()) f->color = Color::gray;
    } else {
        for (const auto& i : imgs)
            if (i) i->color = Color::gray;
    }
}

// Charges first, then places the object, and raises the price only once the object exists. Each
// failure leaves before Grow, so neither the price nor the count moves.
void BuyFish::ClickBuy() {
    GameManager* gm = GM();
    AquaObject* t = aqOb.get();
    // isNotFull is asked again because the button's clickable state dates from the last
    // UpdateText.
    if (!gm || !t || !gm->isNotFull(t)) return;
    // Both amounts are kept in locals so that a refund returns exactly what was charged.
    const int chargeMoney = moneyPrice();
    const int chargeAlmaze = almazePrice();
    if (!GameManager::GetResource(chargeMoney, chargeAlmaze, 0)) {
        // Compares the price as a float, before it is cut to the int range, so a price beyond that
        // range still counts as more than the balance. It is true when both currencies fall short.
        const bool lacksMoney =
            kofMoney * static_cast<float>(t->price) > static_cast<float>(GameManager::money);
        if (InterfaceManager* im = IM()) im->MessBuyDo(t->sprite, t->title(), true, lacksMoney);
        return;
    }
    FishBehaviour* fish = t->GetComponent<FishBehaviour>();
    AquaObject* made = fish ? static_cast<AquaObject*>(gm->AddFish(fish)) : gm->CreateAquaObject(t);
    if (!made) {
        // Nothing was placed (no ground under the drop point, no school to join): the player
        // keeps what was charged and the price stays.
        GameManager::AddMoney(chargeMoney);
        GameManager::AddAlmaze(chargeAlmaze);
        Log::Error("Shop: " + t->title() + " could not be placed; the purchase was refunded");
        if (InterfaceManager* im = IM())
            im->Notif(Localization::GetText("Buy"),
                      Format(Localization::GetText("Placefailed"), Localization::NameText(t->title())), true);
        return;
    }
    // Has to precede UpdateText, which then shows the price of the next purchase.
    Grow();
    ++clicks;
    UpdateText();
    InterfaceManager* im = IM();
    if (im) {
        im->TextUpdate();
        im->BuyTextUpdate();
        im->CloseAllWin(true);
        // The first purchase of a kind opens the information popup, which says the same: one
        // message per purchase.
        if (!im->FirstBuyInfoPending(t, fish != nullptr))
            im->Notif(Localization::GetText("Buy"),
                      Format(Localization::GetText("Purchasedone"), Localization::NameText(t->title())),
                      false);
        Audio::Play(AudioCue::Chime);
        // Comes after the FirstBuyInfoPending test above, because it sets the flag; in the other
        // order a first purchase would show both the popup and the notice.
        im->OneBuyAquaTest(t, fish != nullptr);
    }
    // Selects the object just placed, not the template t.
    if (InputManager* in = IN()) in->SetSelect(made, false);
}

} // namespace aq
