#include "app/headless_game.h"

#include "app/automation.h"
#include "app/headless_demo.h"
#include "content/catalogue.h"
#include "content/demo_location.h"
#include "content/game_scenes.h"
#include "persistence/save_load_manager.h"
#include "platform/engine.h"
#include "platform/localization.h"

#include <ostream>

namespace aq {

namespace {

// The program's own start: the menu enters the game as a guest; returns once the first
// location is open (bounded, since a guest needs no server).
bool StartScenes(Engine& engine, const HeadlessGameOptions& o, const Catalogue& catalogue,
                 std::ostream& err) {
    ResetRunState();
    SaveLoadManager::serverAddress = o.server;
    GameScenesConfig config;
    config.catalogue = catalogue;
    RegisterGameScenes(engine, config);
    engine.LoadScene(kMenuSceneIndex, LoadSceneMode::Single);
    for (int frame = 0; frame < 10000; ++frame) {
        engine.Step(o.dt);
        if (auto* slm = engine.FindObjectOfType<SaveLoadManager>(); slm && slm->loadsDone > 0) return true;
    }
    err << "the first location did not open\n";
    return false;
}

} // namespace

int RunHeadlessAutomation(const HeadlessGameOptions& o, std::istream& in, std::ostream& out,
                          std::ostream& err) {
    if (!PrepareRunFolders(o.dataDir, o.assets)) return 1;
    EngineConfig cfg;
    cfg.seed = o.seed;
    cfg.dataDir = o.dataDir;
    cfg.assetsDir = o.assets;
    Engine engine(cfg);
    if (!Localization::Load(Localization::DefaultPath())) return 1;

    CatalogueResult cat = LoadCatalogue(o.assets / "catalogue.json");
    if (!cat.ok) {
        err << cat.error << "\n";
        return 1;
    }
    if (o.scenes) {
        if (!StartScenes(engine, o, cat.catalogue, err)) return 1;
    } else {
        Scene& scene = engine.CreateScene("Game");
        engine.SetActiveScene(&scene);
        BuildDemoLocation(engine, scene, cat.catalogue, 0);
        // The first frame: the game state copies its starting balances and starts the income tick.
        engine.Step(o.dt);
    }

    AutomationDriver::Host host;
    host.dt = o.dt;
    AutomationDriver driver(engine, host);
    return RunAutomation(driver, in, out);
}

} // namespace aq
