#include "economy/aqua_object.h"

#include "economy/fish_behaviour.h"
#include "economy/game_manager.h"
#include "economy/school_member.h"
#include "platform/engine.h"
#include "platform/saturate.h"

#include <algorithm>
#include <cmath>

namespace aq {

const std::string& AquaObject::title() const {
    // One lookup only: the member never appears later, and the title is read every frame
    // by the interface.
    if (fish && !child) {
        child = GetComponent<SchoolMember>();
        fish = false;
    }
    if (SchoolMember* c = child.get()) _title = c->title;
    return _title;
}

bool AquaObject::isFish() const {
    return dynamic_cast<const FishBehaviour*>(this) != nullptr;
}

void AquaObject::EatMe(int& food, int max) {
    const int need = hunger;
    const int amount = std::min(food, max);
    hunger = SaturatedSub(hunger, amount);
    if (hunger >= 1) {
        food -= amount;
    } else {
        food -= need;
        hunger = 0;
    }
}

void AquaObject::Upgrade() {
    hungerStart = SaturatedInt(kofHunger * static_cast<float>(hungerStart));
    hunger = hungerStart;
    if (isFish()) {
        addMoney = SaturatedInt(kofUpg * static_cast<float>(SaturatedMul(2, addMoney)));
        addFood = SaturatedInt(kofUpg * static_cast<float>(SaturatedMul(2, addFood)));
    } else {
        addMoney = SaturatedInt(kofUpg * static_cast<float>(addMoney));
        addFood = SaturatedInt(kofUpg * static_cast<float>(addFood));
    }
    level += 1;
}

void AquaObject::SetData(int nlevel, int nhunger) {
    level = nlevel;
    hunger = nhunger;
    // Float powers and one truncation: a restored object may pay slightly more than the
    // same object upgraded step by step, and saves depend on reproducing exactly that.
    const float need = powf(kofHunger, static_cast<float>(nlevel));
    hungerStart = SaturatedInt(need * static_cast<float>(hungerStart));
    const float base = isFish() ? 2.f * kofUpg : kofUpg;
    const float factor = powf(base, static_cast<float>(level));
    addMoney = SaturatedInt(factor * static_cast<float>(addMoney));
    addFood = SaturatedInt(factor * static_cast<float>(addFood));
    addMoneyPrem = factor * addMoneyPrem;
    addFoodPrem = factor * addFoodPrem;
}

void AquaObject::AddResource() {
    GameManager::AddMoney(addMoney);
    GameManager::AddFood(addFood);
}

void AquaObject::Awake() {
    GM = GameManager::_single;
    // A game state whose own creation hook has not run yet (same scene batch) still counts.
    if (!GM && Engine::exists()) GM = Engine::current().FindObjectOfType<GameManager>();
    if (GameManager* gm = GM.get()) gm->AddAqua(this);
    hungerStart = hunger;
}

void AquaObject::OnDestroy() {
    if (GameManager* gm = GM.get()) gm->RemoveAqua(this);
}

} // namespace aq
