#include "app/headless_game.h"

#include "app/automation.h"
#include "app/headless_demo.h"
#include "app/json_text.h"
#include "app/sign_in_setup.h"
#include "content/catalogue.h"
#include "content/game_scenes.h"
#include "persistence/save_load_manager.h"
#include "platform/engine.h"
#include "platform/highlight.h"
#include "platform/http.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "tutorial/tutorial_manager.h"

#include <cstdlib>
#include <ostream>
#include <string>
#include <system_error>

namespace aq {

namespace {

// A data folder of the run's own, removed when the run ends: without --data-dir the driver
// plays a new game and keeps nothing, but the save cycle and the location moves still need a
// folder to write to.
struct ScratchFolder {
    std::filesystem::path path;
    bool Make(std::ostream& err) {
        std::string t = (std::filesystem::temp_directory_path() / "aquarium-automation-XXXXXX").string();
        if (!mkdtemp(t.data())) {
            err << "cannot create a temporary data folder in "
                << std::filesystem::temp_directory_path().string() << "\n";
            return false;
        }
        path = t;
        return true;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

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
    ScratchFolder scratch;
    if (o.dataDir.empty() && !scratch.Make(err)) return 1;
    EngineConfig cfg;
    cfg.seed = o.seed;
    cfg.dataDir = o.dataDir.empty() ? scratch.path : o.dataDir;
    cfg.assetsDir = o.assets;
    cfg.adOutcome = o.ads;
    cfg.httpTimeout = o.requestTimeout;
    Engine engine(cfg);
    ResetRunState();
    SaveLoadManager::serverAddress = o.server;
    if (std::string why; !ConfigureSignIn(cfg.dataDir, o.signIn, &why)) {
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
    scenes.withTutorial = o.tutorial;
    RegisterGameScenes(engine, scenes);
    // The start-up begins in the menu, as on a device; the script signs in or plays as a guest.
    engine.LoadScene(kMenuSceneIndex, LoadSceneMode::Single);
    engine.Step(o.dt);

    AutomationDriver::Host host;
    host.dt = o.dt;
    host.extraState = [&engine](std::vector<std::string>& members) {
        TutorialState(engine, members);
        SignInStateMembers(members);
    };
    AutomationDriver driver(engine, host);
    const int code = RunAutomation(driver, in, out);
    engine.http().Finish(o.requestTimeout);
    if (const SaveLoadManager* slm = engine.FindObjectOfType<SaveLoadManager>();
        slm && slm->lastSaveFailed()) {
        err << "error: the quit save failed: this run's progress is not kept\n";
        return code == 0 ? 1 : code;
    }
    return code;
}

} // namespace aq
