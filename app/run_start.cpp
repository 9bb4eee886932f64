/*
 * Brings a run from its settings to an engine with the game's scenes registered. GameRun::Start
 * settles the data folder, checks both folders, creates the engine, then sets up sign-in, texts
 * and catalogue, and stops at the first step that fails. Loading the menu is left to the caller,
 * and engine() may be used only after Start has returned true. A requested fresh start waits as a
 * flag that PollFresh acts on between frames.
 */
#include "app/run_start.h"

#include "app/sign_in_setup.h"
#include "content/catalogue.h"
#include "content/game_scenes.h"
#include "economy/game_manager.h"
#include "persistence/save_load_manager.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/storage.h"

#include <fmt/format.h>

#include <cstdlib>
#include <system_error>

namespace aq {

std::filesystem::path DefaultDataDir() {
    // A variable set to empty text counts as unset: with XDG_DATA_HOME empty and HOME=/home/u the
    // result is /home/u/.local/share/aquarium.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "aquarium";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::filesystem::path(h) / ".local/share/aquarium";
    return {};
}

// A run that cannot keep its settings, or reads no texts, stops here with the reason instead
// of going on in silence.
bool PrepareRunFolders(const std::filesystem::path& dataDir, const std::filesystem::path& assets) {
    std::string error;
    if (!dataDir.empty() && !Files::PrepareFolder(dataDir, &error)) {
        Log::Error(error);
        return false;
    }
    for (const char* asset : {"catalogue.json", "localization.json"}) {
        // With an error code the check does not throw, so a path that cannot be examined is
        // reported like a missing file.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(assets / asset, ec)) {
            Log::Error("assets folder " + assets.string() + " has no " + asset +
                       " (give the folder with --assets)");
            return false;
        }
    }
    return true;
}

void StartOver(SaveLoadManager& slm) {
    slm.ClearData();
    // Set before LoadStart so that the load opens location 0 rather than the one last played.
    if (GameManager* g = slm.managerG()) g->locN = 0;
    slm.LoadStart(true, false);
}

GameRun::GameRun() = default;

GameRun::~GameRun() {
    engine_.reset(); // the engine's last writes land before its folder goes
    std::error_code ec;
    // Only a folder made by Start is named here, so a data folder given by the player is never
    // deleted.
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ec);
}

bool GameRun::Start(const RunSettings& s, NoDataDir noDataDir) {
    dataDir_ = s.dataDir;
    if (dataDir_.empty()) {
        if (noDataDir == NoDataDir::Refuse) {
            Log::Error("no data folder: give one with --data-dir (neither XDG_DATA_HOME nor HOME is set)");
            return false;
        }
        // The save cycle and the location moves still need a folder to write to.
        std::string t = (std::filesystem::temp_directory_path() / "aquarium-run-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so t then holds the real folder name.
        if (!mkdtemp(t.data())) {
            Log::Error("cannot create a temporary data folder in " +
                       std::filesystem::temp_directory_path().string());
            return false;
        }
        scratch_ = dataDir_ = t;
    }
    if (!PrepareRunFolders(dataDir_, s.assets)) return false;

    EngineConfig cfg;
    cfg.seed = s.seed;
    cfg.dataDir = dataDir_;
    cfg.assetsDir = s.assets;
    cfg.httpTimeout = s.requestTimeout;
    cfg.adOutcome = s.ads;
    cfg.storeOutcome = s.store;
    engine_ = std::make_unique<Engine>(cfg);
    ResetRunState();
    SaveLoadManager::serverAddress = s.server;
    if (std::string why; !ConfigureSignIn(dataDir_, s.signIn, &why)) {
        Log::Error(why);
        return false;
    }
    // Errors of either file are in the log (and on standard error) already.
    if (!Localization::Load(Localization::DefaultPath())) return false;
    CatalogueResult cat = LoadCatalogue(s.assets / "catalogue.json");
    if (!cat.ok) {
        Log::Error(cat.error);
        return false;
    }
    // Problems that leave the catalogue usable are only warnings; the run goes on.
    for (const auto& p : cat.problems) Log::Warning(p);
    GameScenesConfig scenes;
    scenes.catalogue = cat.catalogue;
    scenes.withTutorial = s.tutorial;
    RegisterGameScenes(*engine_, scenes);
    // Set last, so a pending fresh start implies that engine_ exists, which PollFresh relies on.
    freshPending_ = s.fresh;
    Log::Info(fmt::format(
        "start: seed {}, data folder {}, save server {}, request time limit {} s, ads {}, store {}{}", s.seed,
        dataDir_.string(), SaveLoadManager::ServerBase(), s.requestTimeout,
        AdOutcomeName(engine_->ads().outcome), PurchaseOutcomeName(engine_->store().outcome),
        s.fresh ? ", starting over" : ""));
    return true;
}

bool GameRun::PollFresh() {
    if (!freshPending_) return false;
    if (SaveLoadManager* slm = engine_->FindObjectOfType<SaveLoadManager>(); slm && slm->loadsDone >= 1) {
        StartOver(*slm);
        // Cleared so that later frames do not wipe the new progress. False then means the restart
        // was requested, not that location 0 is open again.
        freshPending_ = false;
    }
    return freshPending_;
}

} // namespace aq
