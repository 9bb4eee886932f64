#include "app/headless_game.h"

#include "app/automation.h"
#include "content/catalogue.h"
#include "content/demo_location.h"
#include "platform/engine.h"

#include <ostream>

namespace aq {

int RunHeadlessAutomation(const HeadlessGameOptions& o, std::istream& in, std::ostream& out,
                          std::ostream& err) {
    EngineConfig cfg;
    cfg.seed = o.seed;
    cfg.dataDir = o.dataDir;
    Engine engine(cfg);

    CatalogueResult cat = LoadCatalogue(o.assets / "catalogue.json");
    if (!cat.ok) {
        err << cat.error << "\n";
        return 1;
    }
    Scene& scene = engine.CreateScene("Game");
    engine.SetActiveScene(&scene);
    BuildDemoLocation(engine, scene, cat.catalogue, 0, /*tutorial=*/true);
    // The first frame: the game state copies its starting balances and starts the income tick.
    engine.Step(o.dt);

    AutomationDriver::Host host;
    host.dt = o.dt;
    AutomationDriver driver(engine, host);
    return RunAutomation(driver, in, out);
}

} // namespace aq
