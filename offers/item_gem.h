#pragma once
// One offer tile of the resource shop. At creation it works out the amount it offers and
// writes it on the tile; its click asks the shop's BuyResourse for that grant. The texts stay
// as they were computed until the tile is created again.
#include "economy/game_manager.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace aq {

class BuyResourse;

class ItemGem : public Component {
    AQ_COMPONENT(ItemGem)
public:
    Ref<Text> infoTmp;   // the bonus line of a free offer
    Ref<Text> resultTmp; // the resource label and the amount
    Color bonusCol = Color::white;
    GameManager::ResourceTipe resource = GameManager::ResourceTipe::Money;
    bool free = false; // paid for by watching a rewarded video
    float kof = 1.f;
    Ref<BuyResourse> buyResourse;
    int kAdd = 0; // what a free money or food offer grants
    // A tile sold for real money: the store's product. With an id, the tile's button buys it
    // and only a purchase delivers the click; without, the button clicks at once.
    Product product;

    // Bound to the tile's button.
    void Press();
    void Click();

protected:
    void Awake() override;
};

} // namespace aq
