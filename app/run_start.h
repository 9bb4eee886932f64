#pragma once
// The settings every front-end takes from the command line (the window, the headless game,
// the automation driver), and the one start-up they share, so a flag cannot reach one of them
// and miss another.
#include "platform/ads.h"
#include "platform/store.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace aq {

class Engine;
class SaveLoadManager;

struct RunSettings {
    uint32_t seed = 12345;
    float frameTime = 1.f / 60.f;
    bool frameTimeGiven = false;   // the window keeps real frame times unless asked
    std::filesystem::path dataDir; // the persistent data folder (created on first use)
    std::filesystem::path assets;
    std::string server;                   // save server base address; empty: environment or default
    float requestTimeout = 15.f;          // seconds of real time per server request
    bool fresh = false;                   // start over: the save is replaced by a fresh record
    std::optional<AdOutcome> ads;         // stand-in rewarded videos; empty: the config file's, else watched
    std::optional<PurchaseOutcome> store; // stand-in store; empty: the config file's, else purchased
    std::vector<std::string> signIn;      // --sign-in KEY=VALUE settings of the sign-in services
    bool tutorial = false;                // the first-run tutorial, as a new player's game has it
};

// What every run checks before anything starts: the data folder (created when missing) can be
// written, and the assets folder has the catalogue and the translations. False, with the
// folder and the reason logged as an error, when either cannot serve.
bool PrepareRunFolders(const std::filesystem::path& dataDir, const std::filesystem::path& assets);

// The data folder when --data-dir is not given: $XDG_DATA_HOME/aquarium, else
// ~/.local/share/aquarium; empty when neither variable is set.
std::filesystem::path DefaultDataDir();

// As the settings window clears all progress: a fresh record, then location 0 again.
void StartOver(SaveLoadManager& slm);

// A run's engine with the game's scenes registered and the menu loading: folders checked, the
// engine configured (seed, data folder, request time limit, ads, store), the save server and the
// sign-in services set, the texts and the catalogue loaded.
class GameRun {
public:
    enum class NoDataDir { Refuse, Scratch };
    GameRun();
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // False when the run cannot start, the reason logged as an error. Without a data folder
    // the run either stops or (Scratch) plays in a temporary one removed at the end.
    bool Start(const RunSettings& settings, NoDataDir noDataDir);
    Engine& engine() { return *engine_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // For frame loops, after every frame: with --fresh, starts over once the first location is
    // open. True while that is still to come.
    bool PollFresh();

private:
    std::filesystem::path scratch_;
    std::filesystem::path dataDir_;
    std::unique_ptr<Engine> engine_;
    bool freshPending_ = false;
};

} // namespace aq
