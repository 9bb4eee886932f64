#include "economy/fish_behaviour.h"

#include "platform/saturate.h"

namespace aq {

void FishBehaviour::Awake() {
    AquaObject::Awake();
}

// The income doubles before the growth factor: a merge consumes a second fish of the same
// level, and the survivor carries both yields forward.
void FishBehaviour::Upgrade() {
    hungerStart = SaturatedInt(kofHunger * static_cast<float>(hungerStart));
    hunger = hungerStart;
    addMoney = SaturatedInt(kofUpg * static_cast<float>(SaturatedMul(2, addMoney)));
    addFood = SaturatedInt(kofUpg * static_cast<float>(SaturatedMul(2, addFood)));
    level += 1;
}

} // namespace aq
