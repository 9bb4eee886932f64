/*
 * Grants money, food or diamonds to the player, either directly, after a completed rewarded video
 * or through a store purchase. Direct and video grants end in Grant, which changes the balance and
 * then shows the received-resource popup. The video paths fix the amount when the video is
 * requested and carry it in the completion handler, so later income changes do not alter it. A
 * purchase instead runs the caller's delivery function, or tells the player why nothing was
 * delivered.
 */
#include "offers/buy_resourse.h"

#include "economy/game_manager.h"
#include "interface/input_manager.h"
#include "interface/interface_manager.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/saturate.h"

#include <string>
#include <utility>

namespace aq {

namespace {

using ResourceTipe = GameManager::ResourceTipe;

// Falls back to a scene search while the singleton is not set. The result can still be null, so
// each caller tests it.
InterfaceManager* Interface() {
    if (InterfaceManager* im = InterfaceManager::_single.get()) return im;
    return Engine::current().FindObjectOfType<InterfaceManager>();
}

// Whatever is neither money nor food is treated as diamonds, here as in LabelOf and Message.
const char* IconOf(ResourceTipe r) {
    return r == ResourceTipe::Money ? "icon/money" : r == ResourceTipe::Food ? "icon/food" : "icon/diamond";
}
// Returns a reference into the interface object, so it must not be kept longer than that object
// lives.
const std::string& LabelOf(const InterfaceManager& im, ResourceTipe r) {
    return r == ResourceTipe::Money ? im.moneyName : r == ResourceTipe::Food ? im.foodName : im.almazeName;
}

// The information popup for a received resource: its title the resource's word in capitals,
// its picture the resource's icon.
void Message(ResourceTipe r, int n) {
    InterfaceManager* im = Interface();
    if (!im) {
        Log::Error("BuyResourse: no interface to show the received resource");
        return;
    }
    const char* key = r == ResourceTipe::Money ? "money" : r == ResourceTipe::Food ? "food" : "diamond";
    const std::string body =
        Format("{0} {1}<color=yellow>{2}</color>", Localization::GetText("Youreceived"), LabelOf(*im, r), n);
    im->MessBuyDo2(MakeSprite(IconOf(r)), ToUpper(Localization::GetText(key)), body, nullptr, false, false,
                   0);
}

// What the stand-in video shows it grants.
RewardPreview PreviewOf(ResourceTipe r, int n) {
    // The icon is set even without an interface; only the caption, which needs the resource's
    // label, is then left empty.
    RewardPreview p;
    p.icon = IconOf(r);
    if (InterfaceManager* im = Interface())
        p.caption = Format("{0} {1}<color=yellow>{2}</color>", Localization::GetText("Watchtoreceive"),
                           LabelOf(*im, r), n);
    return p;
}

// The completion handler of a rewarded grant; it carries the amount fixed at the request.
struct CompleteMethod {
    ResourceTipe resource;
    int amount;
    void operator()(bool completed) const {
        if (completed)
            BuyResourse::Grant(resource, amount);
        else
            Log::Info("Ad skipped -> no reward for you");
    }
};

struct Income {
    // The zeros matter: without a game state WholeIncome returns them unchanged, and the
    // income-based rewards come out as 0.
    int money = 0, food = 0;
    float moneyKof = 0.f, foodKof = 0.f;
};
Income WholeIncome() {
    Income in;
    if (GameManager* gm = GameManager::_single.get())
        gm->GetAddAll(in.money, in.food, in.moneyKof, in.foodKof, true);
    else
        Log::Error("BuyResourse: no game state; the income counts as 0");
    return in;
}

} // namespace

// The balance changes before the popup is attempted, so the grant stands even if there is no
// interface to show it.
void BuyResourse::Grant(ResourceTipe r, int n) {
    switch (r) {
    case ResourceTipe::Money:
        GameManager::AddMoney(n, true);
        break;
    case ResourceTipe::Food:
        GameManager::AddFood(n, true);
        break;
    case ResourceTipe::Almaze:
        GameManager::AddAlmaze(n, true);
        break;
    }
    Message(r, n);
}

void BuyResourse::Purchase(Product product, std::function<void()> deliver) {
    // Copied before product is moved into Buy, because the handler still needs the icon for the
    // failure popup.
    const std::string icon = product.icon;
    Purchases::Buy(std::move(product), [deliver = std::move(deliver), icon](PurchaseOutcome outcome) {
        if (outcome == PurchaseOutcome::Purchased) {
            // An empty deliver is allowed; calling it untested would throw.
            if (deliver) deliver();
            return;
        }
        // Nothing is granted; the player learns why instead of seeing the sheet just vanish.
        const bool cancelled = outcome == PurchaseOutcome::Cancelled;
        InterfaceManager* im = Interface();
        if (!im) {
            Log::Error("BuyResourse: no interface to tell of the purchase not made");
            return;
        }
        // A product without an icon gets an empty sprite instead of a lookup with an empty name.
        im->MessBuyDo2(icon.empty() ? Sprite{} : MakeSprite(icon),
                       Localization::GetText(cancelled ? "PurchaseCancelled" : "PurchaseFailed"),
                       Localization::GetText(cancelled ? "PurchaseCancelledText" : "PurchaseFailedText"),
                       nullptr, false, false, 0);
    });
}

void BuyResourse::Awake() {
    // The check keeps a further instance from setting up the ads again.
    if (!Advertisement::isInitialized()) {
        Advertisement::SetUserConsent(true);
        Advertisement::Initialize();
    }
}

void BuyResourse::AddMoney(int add) {
    Grant(ResourceTipe::Money, add);
}
void BuyResourse::AddFood(int add) {
    Grant(ResourceTipe::Food, add);
}
void BuyResourse::AddAlmaze(int add) {
    Grant(ResourceTipe::Almaze, add);
}

// Grants a share of the current balance on top of it: with 200 money and kof 0.5 the player
// receives 100 and ends at 300. AddFoodKof does the same with food.
void BuyResourse::AddMoneyKof(float kof) {
    AddMoney(SaturatedInt(static_cast<float>(GameManager::money) * kof));
}
void BuyResourse::AddFoodKof(float kof) {
    AddFood(SaturatedInt(static_cast<float>(GameManager::food) * kof));
}

// The handler and the preview get the same amount, so the video promises what Grant later adds.
void BuyResourse::AddMoneyFree(int add) {
    Advertisement::ShowRewardedVideo(CompleteMethod{ResourceTipe::Money, add},
                                     PreviewOf(ResourceTipe::Money, add));
}
void BuyResourse::AddFoodFree(int add) {
    Advertisement::ShowRewardedVideo(CompleteMethod{ResourceTipe::Food, add},
                                     PreviewOf(ResourceTipe::Food, add));
}

// Scales the reward with the income at the time of the request. With kof 2, money 10 and moneyKof
// 0.5 it is 120 * (1.5 * 10) = 1800.
void BuyResourse::AddMoneyFreeKof(float kof) {
    const Income in = WholeIncome();
    AddMoneyFree(SaturatedInt((kof * 60.f) * ((in.moneyKof + 1.f) * static_cast<float>(in.money))));
}
void BuyResourse::AddFoodFreeKof(float kof) {
    const Income in = WholeIncome();
    AddFoodFree(SaturatedInt((kof * 60.f) * ((in.foodKof + 1.f) * static_cast<float>(in.food))));
}

// Shows the popup only; the balance is not touched, unlike in AddMoney. The food and diamond
// versions behave alike.
void BuyResourse::MessBuyMoney(int add) {
    Message(ResourceTipe::Money, add);
}
void BuyResourse::MessBuyFood(int add) {
    Message(ResourceTipe::Food, add);
}
void BuyResourse::MessBuyAlmaze(int add) {
    Message(ResourceTipe::Almaze, add);
}

// For rewards that are not a plain resource amount: action runs only if the video was completed,
// and may be empty.
void BuyResourse::ShowReward(std::function<void()> action) {
    Advertisement::ShowRewardedVideo([action = std::move(action)](bool completed) {
        if (completed) {
            if (action) action();
        } else {
            Log::Info("Ad skipped -> no reward for you");
        }
    });
}

void BuyResourse::CloseAllWindow() {
    if (InputManager* in = InputManager::_single.get()) in->CamActiveFull(true);
}

} // namespace aq
