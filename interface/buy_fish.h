#pragma once
// One shop item button: shows an object's name, picture, prices and income, and buys it.
// Each purchase raises the item's prices; the purchase count is its only saved state.
#include "platform/scene.h"
#include "platform/ui.h"
#include "records/records.h"

#include <vector>

namespace aq {

class AquaObject;
class GameManager;
class InputManager;
class InterfaceManager;

class BuyFish : public Component {
    AQ_COMPONENT(BuyFish)
public:
    Ref<AquaObject> aqOb; // the template this button sells
    Ref<Text> nameTmp;
    Ref<Text> priceTmp;
    Ref<Text> incominTmp;
    std::vector<Ref<Image>> imgs; // white when usable, gray when not
    Ref<Image> imgButFon;
    Ref<GradientEffect> gradButFon;
    Ref<Button> butt;
    Ref<Image> image;
    float kofMoney = 1.f;
    float kofAlmaze = 1.f;
    int clicks = 0;

    // Partners, looked up on first use and again whenever the cached one is gone.
    GameManager* GM();
    InterfaceManager* IM();
    InputManager* IN();

    void UpdateText();
    void ClickBuy();
    BuyFishData GetData() const;
    void SetData(const BuyFishData& data);

    // Current prices: the coefficient times the base price, truncated.
    int moneyPrice() const;
    int almazePrice() const;

protected:
    void Awake() override;

private:
    void Grow();
    Ref<GameManager> _GM;
    Ref<InterfaceManager> _IM;
    Ref<InputManager> _IN;
};

} // namespace aq
