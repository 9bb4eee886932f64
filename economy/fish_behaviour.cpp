#include "economy/fish_behaviour.h"

namespace aq {

void FishBehaviour::Awake() {
    AquaObject::Awake();
}

// The income doubles before the growth factor: a merge consumes a second fish of the same
// level, and the survivor carries both yields forward.
void FishBehaviour::Upgrade() {
    hungerStart = static_cast<int>(kofHunger * static_cast<float>(hungerStart));
    hunger = hungerStart;
    addMoney = static_cast<int>(kofUpg * static_cast<float>(2 * addMoney));
    addFood = static_cast<int>(kofUpg * static_cast<float>(2 * addFood));
    level += 1;
}

} // namespace aq
