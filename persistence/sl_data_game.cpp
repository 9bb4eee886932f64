// The save record's operations on the live game (declared in records/sl_data.h).
#include "economy/game_manager.h"
#include "interface/interface_manager.h"
#include "persistence/save_load_manager.h"
#include "records/sl_data.h"

namespace aq {

void SLData::Inst() {
    Inst(InstDefaults{SaveLoadManager::locationKl, GameManager::almazeStart, GameManager::moneyStart,
                      GameManager::foodStart});
}

bool SLData::SaveStart(GameManager*, InterfaceManager*, int) {
    return false;
}

bool SLData::LoadStart(GameManager*, InterfaceManager*) {
    return false;
}

} // namespace aq
