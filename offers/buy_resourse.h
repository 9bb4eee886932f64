#pragma once
// The resource shop's grants: money, food and diamonds given outright, by a factor of the
// balance, or after a rewarded video watched to the end. Every grant adds with the bar's
// refresh and then shows one confirmation message.
#include "economy/game_manager.h"
#include "platform/scene.h"
#include "platform/store.h"

#include <functional>

namespace aq {

class BuyResourse : public Component {
    AQ_COMPONENT(BuyResourse)
public:
    void AddMoney(int add);
    void AddFood(int add);
    void AddAlmaze(int add);
    // trunc(current balance x kof)
    void AddMoneyKof(float kof);
    void AddFoodKof(float kof);
    // After a watched video; the amount is fixed now, when the video is asked for.
    void AddMoneyFree(int add);
    void AddFoodFree(int add);
    // kof minutes of the whole income with its premium factor, after a watched video.
    void AddMoneyFreeKof(float kof);
    void AddFoodFreeKof(float kof);

    void MessBuyMoney(int add);
    void MessBuyFood(int add);
    void MessBuyAlmaze(int add);

    // A grant as AddMoney, AddFood or AddAlmaze make it, needing no component: for answers
    // (a video's, a purchase's) that come after the shop has closed.
    static void Grant(GameManager::ResourceTipe resource, int amount);
    // Buys `product` through the store and runs `deliver` only when it was purchased; a
    // cancelled or failed purchase grants nothing and tells the player so. `deliver` outlives
    // this component, as ShowReward's action does.
    static void Purchase(Product product, std::function<void()> deliver);

    // Plays a rewarded video and runs `action` only when it was watched to the end. The action
    // outlives this component (the shop may close meanwhile), so it must not rely on it.
    static void ShowReward(std::function<void()> action);
    // Bound to the resource shop's close buttons: the aquarium's input and orbit come back.
    void CloseAllWindow();

protected:
    void Awake() override;
};

} // namespace aq
