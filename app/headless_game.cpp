/*
 * Plays the game from commands, with no window. A started GameRun supplies the engine, the menu
 * scene is loaded, and the driver then works through the host callbacks until its input is done.
 * Requests still pending get a last chance to finish before the save result decides the exit code.
 */
#include "app/headless_game.h"

#include "app/automation.h"
#include "app/sign_in_setup.h"
#include "app/tutorial_state.h"
#include "content/game_scenes.h"
#include "persistence/save_load_manager.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"

#include <ostream>
#include <string>

namespace aq {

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
        // --fresh can take effect only once the first location is open, some frames into the
        // script, hence the poll after every step.
        engine.Step(o.frameTime);
        run.PollFresh();
    };
    host.extraState = [&engine](std::vector<std::string>& members) {
        TutorialStateMembers(engine, members);
        SignInStateMembers(members);
    };
    AutomationDriver driver(engine, host);
    const int code = RunAutomation(driver, in, out);
    engine.http().Finish(o.requestTimeout);
    if (const SaveLoadManager* slm = engine.FindObjectOfType<SaveLoadManager>();
        slm && slm->lastSaveFailed()) {
        Log::Error("the quit save failed: this run's progress is not kept");
        // An error code from the commands is kept; a failed save only turns 0 into 1.
        return code == 0 ? 1 : code;
    }
    return code;
}

} // namespace aq
