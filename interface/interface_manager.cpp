#include "interface/interface_manager.h"

namespace aq {

void InterfaceManager::Awake() {
    if (_single && _single.get() != this) {
        Destroy(&gameObject());
        return;
    }
    _single = this;
}

void InterfaceManager::TextUpdate() { ++textUpdates; }

} // namespace aq
