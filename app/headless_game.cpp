#include "app/headless_game.h"

#include "app/automation.h"
#include "app/headless_demo.h"
#include "app/sign_in_setup.h"
#include "content/catalogue.h"
#include "content/game_scenes.h"
#include "persistence/save_load_manager.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/localization.h"
#include "platform/log.h"

#include <cstdlib>
#include <ostream>
#include <string>
#include <system_error>

namespace aq {

namespace {

// A data folder for one run when none is given: the driver keeps no save, but the start-up
// flow reads and writes its files as on a device. Removed when the run ends.
struct RunFolder {
    std::filesystem::path path;
    bool temporary = false;
    explicit RunFolder(std::filesystem::path given) : path(std::move(given)) {
        if (!path.empty()) return;
        std::string t = (std::filesystem::temp_directory_path() / "aquarium-run-XXXXXX").string();
        if (::mkdtemp(t.data())) {
            path = t;
            temporary = true;
        }
    }
    ~RunFolder() {
        std::error_code ec;
        if (temporary) std::filesystem::remove_all(path, ec);
    }
};

} // namespace

int RunHeadlessAutomation(const HeadlessGameOptions& o, std::istream& in, std::ostream& out,
                          std::ostream& err) {
    RunFolder data(o.dataDir);
    if (data.path.empty()) {
        err << "no temporary data folder could be made\n";
        return 1;
    }
    if (!PrepareRunFolders(data.path, o.assets)) return 1;
    EngineConfig cfg;
    cfg.seed = o.seed;
    cfg.dataDir = data.path;
    cfg.assetsDir = o.assets;
    Engine engine(cfg);
    ResetRunState();
    SaveLoadManager::serverAddress = o.server;
    if (std::string why; !ConfigureSignIn(data.path, o.signIn, &why)) {
        err << "error: " << why << "\n";
        return 1;
    }
    if (!Localization::Load(Localization::DefaultPath())) return 1;

    CatalogueResult cat = LoadCatalogue(o.assets / "catalogue.json");
    if (!cat.ok) {
        err << cat.error << "\n";
        return 1;
    }
    GameScenesConfig scenes;
    scenes.catalogue = cat.catalogue;
    RegisterGameScenes(engine, scenes);
    // The start-up begins in the menu, as on a device; the script signs in or plays as a guest.
    engine.LoadScene(kMenuSceneIndex, LoadSceneMode::Single);
    engine.Step(o.dt);

    AutomationDriver::Host host;
    host.dt = o.dt;
    host.extraState = SignInStateMembers;
    AutomationDriver driver(engine, host);
    const int code = RunAutomation(driver, in, out);
    engine.http().Finish(15.f);
    return code;
}

} // namespace aq
