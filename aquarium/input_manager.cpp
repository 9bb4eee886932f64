#include "aquarium/input_manager.h"

#include "economy/aqua_object.h"

namespace aq {

void InputManager::Start() { _single = this; }

void InputManager::SetSelect(AquaObject* aqua, bool select) {
    selectNow = aqua;
    moveSelect = aqua && select && !aqua->isKinemtic;
}

} // namespace aq
