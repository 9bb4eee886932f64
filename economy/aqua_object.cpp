#include "economy/aqua_object.h"

#include "economy/fish_behaviour.h"
#include "economy/game_manager.h"
#include "economy/school_member.h"
#include "platform/engine.h"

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
    hunger -= amount;
    if (hunger >= 1) {
        food -= amount;
    } else {
        food -= need;
        hunger = 0;
    }
}

void AquaObject::Upgrade() {
    hungerStart = static_cast<int>(kofHunger * static_cast<float>(hungerStart));
    hunger = hungerStart;
    if (isFish()) {
        addMoney = static_cast<int>(kofUpg * static_cast<float>(2 * addMoney));
        addFood = static_cast<int>(kofUpg * static_cast<float>(2 * addFood));
    } else {
        addMoney = static_cast<int>(kofUpg * static_cast<float>(addMoney));
        addFood = static_cast<int>(kofUpg * static_cast<float>(addFood));
    }
    level += 1;
}

void AquaObject::SetData(int nlevel, int nhunger) {
    level = nlevel;
    hunger = nhunger;
    // Float powers and one truncation: a restored object may pay slightly more than the
    // same object upgraded step by step, and saves depend on reproducing exactly that.
    const float need = powf(kofHunger, static_cast<float>(nlevel));
    hungerStart = static_cast<int>(need * static_cast<float>(hungerStart));
    const float base = isFish() ? 2.f * kofUpg : kofUpg;
    const float factor = powf(base, static_cast<float>(level));
    addMoney = static_cast<int>(factor * static_cast<float>(addMoney));
    addFood = static_cast<int>(factor * static_cast<float>(addFood));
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
