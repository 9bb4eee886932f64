/*
 * Works out a shop tile's offer when the tile awakes, writes it on the tile, and turns a press
 * into a grant by BuyResourse. A press on a tile with a product id goes through the store first
 * and reaches Click only from the purchase's delivery; without an id it goes straight there. Free
 * money and food hand over the amount fixed at Awake, while the other money and food tiles hand
 * over kof, a factor of the balance.
 */
#include "offers/item_gem.h"

#include "interface/interface_manager.h"
#include "offers/buy_resourse.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/saturate.h"

#include <string>

namespace aq {

namespace {
using ResourceTipe = GameManager::ResourceTipe;

// kof minutes of the income plus one, with its premium factor.
int MinutesOfIncome(float kof, float premium, int income) {
    // The one added to the income keeps a player who earns nothing from being offered nothing: kof
    // 1 with premium 0 and income 0 still gives 60. With kof 2.5, premium 0.5 and income 9 it is
    // 2.5 x (1.5 x 10 x 60) = 2250.
    return SaturatedInt(kof * ((premium + 1.f) * (static_cast<float>(income) + 1.f) * 60.f));
}
} // namespace

void ItemGem::Awake() {
    int moneyAdd = 0, foodAdd = 0;
    float moneyAddKof = 0.f, foodAddKof = 0.f;
    // Without a game state all four values stay zero, and the tile is still filled in from them.
    if (GameManager* gm = GameManager::_single.get())
        gm->GetAddAll(moneyAdd, foodAdd, moneyAddKof, foodAddKof, true);
    InterfaceManager* im = InterfaceManager::_single.get();
    if (!im) im = Engine::current().FindObjectOfType<InterfaceManager>();

    kAdd = 0;
    std::string label;
    int current = 0;
    switch (resource) {
    case ResourceTipe::Money:
        label = im ? im->moneyName : "";
        current = GameManager::money;
        kAdd = MinutesOfIncome(kof, moneyAddKof, moneyAdd);
        break;
    case ResourceTipe::Food:
        label = im ? im->foodName : "";
        current = GameManager::food;
        kAdd = MinutesOfIncome(kof, foodAddKof, foodAdd);
        break;
    case ResourceTipe::Almaze:
        label = im ? im->almazeName : "";
        current = GameManager::almaze;
        kAdd = SaturatedInt(kof);
        break;
    }
    if (free) {
        if (Text* info = infoTmp.get()) {
            info->color = bonusCol;
            const int minutes = SaturatedInt(kof);
            // The fraction of a minute becomes seconds: 2.5 reads as 2 minutes and 30 seconds,
            // while 1 has none and leaves the seconds out.
            const int seconds = SaturatedInt((kof - static_cast<float>(minutes)) * 60.f);
            const std::string secondsText =
                seconds > 0 ? Format(Localization::TextOr("Seconds", "{0}s"), seconds) : std::string();
            info->text = Format("<color=black>{0} + </color>{1} {2}", current,
                                Format(Localization::TextOr("Minutes", "{0}m"), minutes), secondsText);
        }
    } else {
        // Replaces the minutes of income from the switch. Click does not read kAdd for such a
        // tile, so here it only feeds the texts; infoTmp keeps what the layout wrote.
        kAdd = SaturatedInt(kof);
    }
    if (Text* result = resultTmp.get()) result->text = Format("{0}{1}", label, kAdd);
    if (!product.id.empty() && product.title.empty())
        product.title = resource == ResourceTipe::Almaze ? Format(Localization::GetText("DiamondsPack"), kAdd)
                                                         : Format("{0}{1}", label, kAdd);
}

void ItemGem::Press() {
    if (product.id.empty()) return Click();
    // What a click grants is known now, so a purchase answered after the shop has closed (the
    // tile gone with it) is still delivered: the player has paid.
    Ref<ItemGem> self = this;
    const ResourceTipe r = resource;
    const float k = kof;
    BuyResourse::Purchase(product, [self, r, k] {
        // The reference reads null once the tile is destroyed; only then, or with no shop set,
        // does the static grant below take over.
        if (ItemGem* g = self.get(); g && g->buyResourse) return g->Click();
        switch (r) {
        case ResourceTipe::Almaze:
            BuyResourse::Grant(r, SaturatedInt(k));
            break;
        case ResourceTipe::Money:
            // The balance is read when the purchase is answered, not at the press: 200 money with
            // k 0.5 grants 100.
            BuyResourse::Grant(r, SaturatedInt(static_cast<float>(GameManager::money) * k));
            break;
        case ResourceTipe::Food:
            BuyResourse::Grant(r, SaturatedInt(static_cast<float>(GameManager::food) * k));
            break;
        }
    });
}

void ItemGem::Click() {
    BuyResourse* b = buyResourse.get();
    if (!b) {
        Log::Error("ItemGem '" + name() + "': no BuyResourse set; the click grants nothing");
        return;
    }
    switch (resource) {
    case ResourceTipe::Almaze:
        b->AddAlmaze(SaturatedInt(kof));
        break;
    case ResourceTipe::Food:
        // Passing kAdd instead of computing again makes the video pay what the tile shows, even if
        // the income has changed since.
        if (free)
            b->AddFoodFree(kAdd);
        else
            b->AddFoodKof(kof);
        break;
    case ResourceTipe::Money:
        if (free)
            b->AddMoneyFree(kAdd);
        else
            b->AddMoneyKof(kof);
        break;
    }
}

} // namespace aq
