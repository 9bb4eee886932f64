/*
 * A click passes the bound object to InputManager::SetSelect, allowing dragging only for fish;
 * without an input manager it does nothing.
 */
#include "interface/find_fish_butt.h"

#include "economy/fish_behaviour.h"
#include "interface/input_manager.h"
#include "platform/engine.h"

namespace aq {

void FindFishButt::Start() {
    managerIn = Engine::current().FindObjectOfType<InputManager>();
}

void FindFishButt::Click() {
    InputManager* in = managerIn.get();
    if (!in) return;
    AquaObject* aqua = aqOb.get();
    in->SetSelect(aqua, dynamic_cast<FishBehaviour*>(aqua) != nullptr);
}

} // namespace aq
