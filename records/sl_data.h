#pragma once
// The save record: every location's record, the balances and the player's sign-in ids. It is
// what the save file and the save server hold, as the JSON text of records/sl_data_json.h.
//
// The record itself is plain data and lives here, in the leaf library the server links. The
// operations that move state between the live game and the record (`Inst()` with the game's
// defaults, `SaveStart`, `LoadStart`) need the game state and the interface, so they are
// declared here but defined in persistence/ (persistence/sl_data_game.cpp): only the game
// links them. `Inst(const InstDefaults&)` is the same completion with the defaults passed in.
#include "records/records.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace aq {

class GameManager;
class InterfaceManager;

struct SLData {
    int ID = -1;
    std::vector<LocationDataPtr> dataList; // shared by identity with GameManager::dataLocations
    int almaze = 0;
    std::vector<int> money;                      // per location kind, indexed by TipeLocations
    std::vector<int> food;                       // likewise
    std::optional<std::vector<std::string>> ids; // one per RegistryTipe name; absent until a snapshot

    // The values a completion fills in: the location count and the starting balances.
    struct InstDefaults {
        int locationKl = 3;
        int almazeStart = 100;
        int moneyStart = 100;
        int foodStart = 100;
    };

    // Completes the record in place. A record that lacks locations gets them and the starting
    // diamonds and stops there; only a record that already has them gets its per-kind balance
    // lists padded, so a new record is complete after its second completion.
    void Inst(const InstDefaults& defaults);

    // ---- defined in persistence/ (the game side)
    // Inst with SaveLoadManager::locationKl and GameManager's starting balances.
    void Inst();
    // Snapshot of the current location and the shop into the record; `id` is the global id.
    // False (with an error line in the log) when the game state or interface is missing or
    // the current location has no record or kind; the record is then left as it was.
    bool SaveStart(GameManager* managerG, InterfaceManager* managerI, int id);
    // Rebuilds the current location from the record; the caller has destroyed the previous
    // objects. An element whose template is not in the shop, or that cannot be placed, is
    // skipped with a log line. False (with an error line) only when the game state or the
    // interface is missing or the current location has no record.
    bool LoadStart(GameManager* managerG, InterfaceManager* managerI);
};
using SLDataPtr = std::shared_ptr<SLData>;

} // namespace aq
