#include "interface/interface_manager.h"

#include "economy/aqua_object.h"

namespace aq {

void InterfaceManager::Awake() {
    if (_single && _single.get() != this) {
        Destroy(&gameObject());
        return;
    }
    _single = this;
}

void InterfaceManager::TextUpdate() {
    ++textUpdates;
}

// The panels arrive with the interface issue; until then selection is only remembered.
void InterfaceManager::SelectAqua(AquaObject* aqua) {
    selectNow = aqua;
}
void InterfaceManager::Unselect() {
    selectNow = nullptr;
}
void InterfaceManager::CloseAllWin(bool) {
    Unselect();
}
void InterfaceManager::ListAqua(bool) {}

} // namespace aq
