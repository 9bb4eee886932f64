#include "app/headless_game.h"

#include "app/automation.h"
#include "app/json_text.h"
#include "app/sign_in_setup.h"
#include "content/game_scenes.h"
#include "platform/engine.h"
#include "platform/highlight.h"
#include "platform/http.h"
#include "platform/log.h"
#include "tutorial/tutorial_manager.h"

#include <ostream>
#include <string>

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

int RunHeadlessAutomation(const RunSettings& o, std::istream& in, std::ostream& out) {
    GameRun run;
    if (!run.Start(o, GameRun::NoDataDir::Scratch)) return 1;
    Engine& engine = run.engine();
    // The start-up begins in the menu, as on a device; the script signs in or plays as a guest.
    engine.LoadScene(kMenuSceneIndex, LoadSceneMode::Single);
    engine.Step(o.frameTime);

    AutomationDriver::Host host;
    host.dt = o.frameTime;
    host.stepFrame = [&] {
        engine.Step(o.frameTime);
        run.PollFresh();
    };
    host.extraState = [&engine](std::vector<std::string>& members) {
        TutorialState(engine, members);
        SignInStateMembers(members);
    };
    AutomationDriver driver(engine, host);
    const int code = RunAutomation(driver, in, out);
    engine.http().Finish(o.requestTimeout);
    return code;
}

} // namespace aq
