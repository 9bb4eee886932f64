/*
 * Fills the static hooks of the game state and the interface, and the save manager's sender, with
 * lambdas that call into other layers. They capture nothing, so no scene object is held here and
 * targets are found when a hook runs.
 */
#include "content/game_wiring.h"

#include "accounts/authent.h"
#include "accounts/setting_window.h"
#include "aquarium/school_controller.h"
#include "economy/game_manager.h"
#include "interface/input_manager.h"
#include "interface/interface_manager.h"
#include "persistence/save_load_manager.h"
#include "persistence/save_manager.h"
#include "platform/engine.h"

namespace aq {

// Plain assignments: calling this again replaces the hooks instead of stacking them.
void WireGameHooks() {
    GameHooks& g = GameManager::hooks;
    g.findPartners = [](GameManager& gm) {
        gm.BindPartners(gm.GetComponent<InterfaceManager>(), gm.GetComponent<InputManager>());
        // The two partners above sit on the manager's own object; the school is looked up by type
        // through the engine.
        gm.school = Engine::current().FindObjectOfType<SchoolController>();
    };
    g.textUpdateLive = [] {
        if (InterfaceManager* im = InterfaceManager::_single.get()) im->TextUpdate();
    };
    g.textUpdate = [](const Ref<InterfaceManager>& ui) {
        if (InterfaceManager* im = ui.get()) im->TextUpdate();
    };
    g.setSelect = [](const Ref<InputManager>& input, AquaObject* aqua, bool select) {
        if (InputManager* in = input.get()) in->SetSelect(aqua, select);
    };
    g.addFish = [](const Ref<SchoolController>& school, const std::string& title, int amount,
                   const Vector3& at) -> FishBehaviour* {
        SchoolController* s = school.get();
        // Null when the school is gone, so callers must check the result.
        return s ? s->AddFish(title, amount, at) : nullptr;
    };

    // A sent save goes to the persistence component; a scene without one (the settings window
    // alone) uploads through the window's own form.
    SaveManager::Instance().sender = [](const std::string& json) {
        if (SaveLoadManager::SendToLoaded(json)) return true;
        // Checked before current() is used below; false reports the save as not sent.
        if (!Engine::exists()) return false;
        SettingWindow* w = Engine::current().FindObjectOfType<SettingWindow>();
        if (!w) return false;
        w->Send(json);
        // True means the window took the save, not that an upload succeeded.
        return true;
    };

    InterfaceHooks& i = InterfaceManager::hooks;
    // Read at each call, so a later change of avatar is picked up.
    i.userAvatar = [] { return Authent::avatar; };
    i.userName = [] { return Authent::ShownName(); };
}

} // namespace aq
