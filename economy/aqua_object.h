#pragma once
// One thing placed in an aquarium: a fish, a plant or a decoration. The same component is a
// shop item on a template and a live object, with level, need and yields, once copied.
#include "platform/scene.h"
#include "platform/sprite.h"
#include "records/records.h"

#include <string>
#include <vector>

namespace aq {

class GameManager;
class SchoolMember;

class AquaObject : public Component {
    AQ_COMPONENT(AquaObject)
public:
    int id = 0;
    int price = 25;
    int priceAlmaze = 0;
    float kofPrice = 0.1f;
    float kofPriceAlmaze = 0.1f;
    bool isKinemtic = false;
    bool notRot = true;
    int level = 0;
    Sprite sprite;
    bool upgradeble = true;
    std::vector<TipeLocations> tipeLocations;
    int hunger = 100;
    int hungerStart = 0;
    float kofHunger = 1.2f;
    float kofUpg = 1.25f;
    int addMoney = 0;
    int addFood = 0;
    bool soon = false;
    float addMoneyPrem = 0.f;
    float addFoodPrem = 0.f;
    Ref<AquaObject> pref; // the template a live object was made from

    // Display title; fish take it from their schooling member (looked up once).
    const std::string& title() const;
    void setTitle(std::string t) { _title = std::move(t); }

    // Takes at most what is still needed, and at most `max`, from the balance `food`.
    void EatMe(int& food, int max);
    virtual void Upgrade();
    void SetData(int nlevel, int nhunger);
    void AddResource();
    bool isFish() const;

protected:
    void Awake() override;     // creation hook: registers with the game state
    void OnDestroy() override; // unregisters

    // Cached by the title's read, which is logically const.
    mutable std::string _title;
    mutable Ref<SchoolMember> child;
    mutable bool fish = true; // the schooling member has not been looked up yet
    Ref<GameManager> GM;
};

} // namespace aq
