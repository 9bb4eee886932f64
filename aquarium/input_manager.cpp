#include "aquarium/input_manager.h"

#include "economy/aqua_object.h"

namespace aq {

void InputManager::Start() {
    _single = this;
}

// Camera choreography and feeding arrive with the input issue; until then these only keep
// their callers working.
void InputManager::SetCam(Transform*, bool, float) {}
void InputManager::CamActive(bool) {}
void InputManager::CamActiveFull(bool orbit) {
    setEnabled(orbit);
}
void InputManager::Nourish() {}
void InputManager::Nourish(int) {}

void InputManager::SetSelect(AquaObject* aqua, bool select) {
    selectNow = aqua;
    moveSelect = aqua && select && !aqua->isKinemtic;
}

} // namespace aq
