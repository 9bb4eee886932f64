#pragma once
// The headless run: the game starts as a player's would (menu, loading scene, game scene,
// location through the scene loader), resumes the saved progress of the data folder, buys a
// few objects when the game is new, prints the resource bar at every income tick and saves
// at quit.
#include "platform/ads.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace aq {

struct DemoOptions {
    float seconds = 60.f;
    float frameTime = 1.f / 60.f;
    uint32_t seed = 12345;
    std::filesystem::path dataDir; // the persistent data folder (created on first use)
    std::filesystem::path assets;
    std::string server;              // save server base address; empty: environment or default
    float requestTimeout = 15.f;     // seconds of real time per server request
    bool fresh = false;              // start over: the save is replaced by a fresh record
    std::optional<AdOutcome> ads;    // stand-in rewarded videos; empty: the config file's, else watched
    std::vector<std::string> signIn; // --sign-in KEY=VALUE settings of the sign-in services
};

// What every run checks before anything starts: the data folder (created when missing) can be
// written, and the assets folder has the catalogue and the translations. False, with the
// folder and the reason logged as an error, when either cannot serve.
bool PrepareRunFolders(const std::filesystem::path& dataDir, const std::filesystem::path& assets);

// The data folder when --data-dir is not given: $XDG_DATA_HOME/aquarium, else
// ~/.local/share/aquarium; empty when neither variable is set.
std::filesystem::path DefaultDataDir();

// Returns the process exit code.
int RunHeadlessDemo(const DemoOptions& options, std::ostream& out);

} // namespace aq
