#include "app/headless_game.h"

#include "app/automation.h"
#include "app/headless_demo.h"
#include "content/catalogue.h"
#include "content/demo_location.h"
#include "platform/engine.h"
#include "platform/localization.h"

#include <ostream>

namespace aq {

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
    Scene& scene = engine.CreateScene("Game");
    engine.SetActiveScene(&scene);
    BuildDemoLocation(engine, scene, cat.catalogue, 0);
    // The first frame: the game state copies its starting balances and starts the income tick.
    engine.Step(o.dt);

    AutomationDriver::Host host;
    host.dt = o.dt;
    AutomationDriver driver(engine, host);
    return RunAutomation(driver, in, out);
}

} // namespace aq
