#include "app/headless_game.h"

#include "app/automation.h"
#include "app/headless_demo.h"
#include "app/json_text.h"
#include "content/catalogue.h"
#include "content/demo_location.h"
#include "platform/engine.h"
#include "platform/highlight.h"
#include "platform/localization.h"
#include "tutorial/tutorial_manager.h"

#include <ostream>

namespace aq {

namespace {

using json::AppendNumber;
using json::AppendString;

void AppendRect(std::string& out, const Rect& r) {
    out += '[';
    AppendNumber(out, r.x);
    out += ',';
    AppendNumber(out, r.y);
    out += ',';
    AppendNumber(out, r.width);
    out += ',';
    AppendNumber(out, r.height);
    out += ']';
}

// The tutorial's member of `state`: its step, whether it waits for a button (and which), and
// what the overlay shows.
void TutorialState(Engine& engine, std::vector<std::string>& members) {
    const TutorialManager* t = engine.FindObjectOfType<TutorialManager>();
    const HighlightOverlay* o = engine.FindObjectOfType<HighlightOverlay>();
    if (!t && !o) return;
    std::string m = "\"tutorial\":{\"step\":";
    AppendNumber(m, static_cast<long long>(t ? t->step : 0));
    m += ",\"finished\":";
    m += t && t->finished() ? "true" : "false";
    m += ",\"awaits\":";
    if (const Button* b = t ? t->awaitedButton() : nullptr)
        AppendString(m, AutomationDriver::PathOf(b->gameObject()));
    else
        m += "null";
    const HighlightView v = o ? o->view() : HighlightView{};
    m += ",\"showing\":";
    m += v.visible ? "true" : "false";
    if (v.visible) {
        m += ",\"spotlight\":";
        AppendRect(m, v.spotlight);
        m += ",\"hint\":";
        AppendString(m, v.hint);
        m += ",\"dismissOnClick\":";
        m += o->currentOptions().dismissOnClick ? "true" : "false";
    }
    m += '}';
    members.push_back(std::move(m));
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
    Scene& scene = engine.CreateScene("Game");
    engine.SetActiveScene(&scene);
    BuildDemoLocation(engine, scene, cat.catalogue, 0, /*tutorial=*/true);
    // The first frame: the game state copies its starting balances and starts the income tick.
    engine.Step(o.dt);

    AutomationDriver::Host host;
    host.dt = o.dt;
    host.extraState = [&engine](std::vector<std::string>& members) { TutorialState(engine, members); };
    AutomationDriver driver(engine, host);
    return RunAutomation(driver, in, out);
}

} // namespace aq
