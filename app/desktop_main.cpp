/*
 * Plays the game in a window by repeating one pass: poll events, step the engine, dress the loaded
 * scenes, advance the test script, draw. The main loop runs passes itself, and automation commands
 * run the same pass from inside the port's poll, so both share one `open` flag and one frame
 * count. Setup goes from the game run to the window, sound and first scene, then the optional
 * port. Shutdown needs its order too: quit hooks, then pending requests, then the check of the
 * save, and the window last.
 */
#include "app/desktop_main.h"

#include "app/automation.h"
#include "app/automation_port.h"
#include "app/headless_demo.h"
#include "app/sign_in_setup.h"
#include "app/tutorial_state.h"

#include "content/catalogue.h"
#include "content/game_scenes.h"
#include "content/location_look.h"
#include "economy/game_manager.h"
#include "interface/interface_manager.h"
#include "persistence/save_load_manager.h"
#include "platform/backend-sdl/audio_sdl.h"
#include "platform/backend-sdl/sdl_backend.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/localization.h"
#include "platform/storage.h"
#include "platform/ui.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

namespace aq {

namespace {

// Resident memory in kilobytes, from the kernel's view of this process.
long ResidentKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    // The line reads like "VmRSS:   51200 kB": 6 skips the label, and atol passes the blanks and
    // stops at the unit, giving 51200. Where the file or the line is absent the answer is -1.
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Steps through the test script between frames.
class Script {
public:
    // Splits at ';' and drops blank pieces, so a trailing ';' adds no command: "frames 5; click 10
    // 20;" gives two. Leading blanks stay, as the later >> skips them.
    explicit Script(const std::string& text) {
        std::stringstream ss(text);
        std::string cmd;
        while (std::getline(ss, cmd, ';'))
            if (cmd.find_first_not_of(" \t") != std::string::npos) commands_.push_back(cmd);
    }
    // Tells whether a script was given, not whether it has finished: commands are never removed,
    // only passed over by next_.
    bool empty() const { return commands_.empty(); }

    // Runs commands until one waits for frames; false once the script asks to quit or fails.
    bool Run(SdlBackend& window, std::ostream& err, int& exitCode) {
        // Called once a pass. "frames 2" sets the count on one pass, the next two passes count it
        // down, and the following command runs on the pass after those.
        if (wait_ > 0) {
            --wait_;
            return true;
        }
        while (next_ < commands_.size()) {
            std::istringstream in(commands_[next_++]);
            std::string op;
            in >> op;
            // Even with 0 or no number this ends the pass's turn, so the next command runs one
            // pass later.
            if (op == "frames") {
                in >> wait_;
                return true;
            }
            if (op == "click") {
                Vector2 p;
                in >> p.x >> p.y;
                Click(window, p);
                wait_ = 3;
                return true;
            }
            if (op == "drag") {
                Vector2 a, b;
                in >> a.x >> a.y >> b.x >> b.y;
                window.QueueMouse(a, false);
                // Nine samples with the button down, both ends included: a drag from x 0 to x 80
                // goes through 0, 10, 20 and so on to 80. With the button-up samples around them,
                // 11 are queued before the wait of 12 passes.
                for (int i = 0; i <= 8; ++i)
                    window.QueueMouse(a + (b - a) * (static_cast<float>(i) / 8.f), true);
                window.QueueMouse(b, false);
                wait_ = 12;
                return true;
            }
            if (op == "press") {
                std::string name;
                std::getline(in >> std::ws, name); // widget names have spaces
                while (!name.empty() && name.back() == ' ') name.pop_back();
                // Looked up when the command runs, so a widget that appears late needs a "frames"
                // before it. An object without a RectTransform fails the same way as a missing
                // one.
                SceneObject* o = SceneObject::Find(name);
                RectTransform* rt = o ? o->GetComponent<RectTransform>() : nullptr;
                if (!rt) return Fail(err, exitCode, "no active widget named " + name);
                Click(window, rt->screenRect().center());
                wait_ = 3;
                return true;
            }
            if (op == "key") {
                std::string name;
                in >> name;
                static const std::pair<const char*, KeyCode> keys[] = {
                    {"Escape", KeyCode::Escape}, {"Space", KeyCode::Space}, {"S", KeyCode::S},
                    {"L", KeyCode::L},           {"I", KeyCode::I},         {"Return", KeyCode::Return}};
                KeyCode k = KeyCode::None;
                for (const auto& [n, code] : keys)
                    if (name == n) k = code;
                if (k == KeyCode::None) return Fail(err, exitCode, "unknown key " + name);
                window.PressKey(k);
                wait_ = 1;
                return true;
            }
            if (op == "shot") {
                std::string file, why;
                in >> file;
                // A shot takes no frame: the loop goes straight on to the next command in the same
                // pass.
                if (!window.Screenshot(file, &why)) return Fail(err, exitCode, why);
                continue;
            }
            if (op == "setint") {
                std::string key;
                // A missing or unreadable number stores 0.
                int v = 0;
                in >> key >> v;
                Settings::SetInt(key, v);
                continue;
            }
            // Leaves the exit code as it was; the caller closes the loop and still runs the quit
            // hooks.
            if (op == "quit") return false;
            return Fail(err, exitCode, "unknown script command: " + op);
        }
        // Past the last command the game keeps running; only "quit" or a failure ends it from the
        // script.
        return true;
    }

private:
    static void Click(SdlBackend& window, Vector2 p) {
        window.QueueMouse(p, false); // the pointer arrives first
        window.QueueMouse(p, true);
        window.QueueMouse(p, false);
    }
    // Always false, so a command can report, set the exit code and stop the script in one return.
    static bool Fail(std::ostream& err, int& exitCode, const std::string& why) {
        err << "script: " << why << "\n";
        exitCode = 1;
        return false;
    }
    std::vector<std::string> commands_;
    size_t next_ = 0;
    int wait_ = 0;
};

} // namespace

void AddDesktopOptions(CLI::App& app, DesktopOptions& o) {
    app.add_flag("--no-vsync", o.noVsync, "Windowed: draw as fast as possible");
    app.add_flag("--stats", o.stats, "Windowed: print the mean frame time and resident memory on exit");
    app.add_option(
        "--script", o.script,
        "Windowed, for tests: commands separated by ';' "
        "(frames N, click X Y, drag X0 Y0 X1 Y1, press NAME, key NAME, shot FILE, setint KEY V, quit)");
    // The range keeps negative numbers out, because RunDesktop takes any port of 0 or more as a
    // request for automation.
    app.add_option("--automation-port", o.automationPort,
                   "Windowed: take automation commands on this loopback TCP port (0: a free one, printed)")
        ->check(CLI::Range(0, 65535));
}

// Returns 2 when the window cannot open, and 1 when the run or the port cannot start, the script
// fails or the quit save fails.
int RunDesktop(const DesktopOptions& d, std::ostream& out, std::ostream& err) {
    const RunSettings& o = d.run;
    GameRun run;
    if (!run.Start(o, GameRun::NoDataDir::Refuse)) return 1;
    Engine& engine = run.engine();

    std::string why;
    WindowOptions look;
    look.vsync = !d.noVsync;
    std::unique_ptr<SdlBackend> window = SdlBackend::Open(engine, look, &why);
    if (!window) {
        err << "The windowed game cannot start: " << why << ".\n"
            << "Without a display, run the game headless: aquarium --headless (see --help).\n";
        return 2;
    }
    // Sound through the mixers; without a device the game goes on silent (logged once).
    std::unique_ptr<SdlAudioOutput> sound = SdlAudioOutput::Open();
    DressTemplates(engine);
    engine.LoadScene(kMenuSceneIndex, LoadSceneMode::Single);

    Script script(d.script);
    int exitCode = 0;
    long frames = 0;
    double stepping = 0.0, drawing = 0.0;
    bool open = true;
    // One pass of the window's loop: events, a frame of the game, drawing. With the automation
    // port (or a given --frame-time) the frame time is fixed, so a script replays the same game.
    const bool fixedFrame = d.automationPort >= 0 || o.frameTimeGiven;
    auto pass = [&](bool runScript) {
        // Testing `open` first makes later passes do nothing once one has closed the game, as when
        // an automation command is still stepping frames.
        if (!open || !window->PollEvents()) return open = false;
        const auto t0 = std::chrono::steady_clock::now();
        engine.Step(fixedFrame ? o.frameTime : window->FrameTime());
        // Scenes load over the frames; each gets its look once it is in place.
        for (int i = 0; i < engine.sceneCount(); ++i) DressScene(engine, *engine.GetSceneAt(i));
        run.PollFresh();
        // Measured on the engine's clock, not the wall clock. The pass that reaches the limit is
        // neither drawn nor counted.
        if (d.seconds && engine.time() >= *d.seconds) return open = false;
        // Runs after the step and before drawing, so commands see this frame's objects. Passes run
        // for automation leave the script where it is.
        if (runScript && !script.empty() && !script.Run(*window, err, exitCode)) return open = false;
        const auto t1 = std::chrono::steady_clock::now();
        window->Draw();
        stepping += std::chrono::duration<double>(t1 - t0).count();
        drawing += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        ++frames;
        return true;
    };

    std::unique_ptr<AutomationPort> port;
    std::unique_ptr<AutomationDriver> driver;
    if (d.automationPort >= 0) {
        port = std::make_unique<AutomationPort>();
        std::string portError;
        if (!port->Listen(d.automationPort, portError)) {
            err << "error: the automation port cannot listen: " << portError << "\n";
            return 1;
        }
        AutomationDriver::Host host;
        // The same value the engine steps by, since having a port makes the frame time fixed;
        // `wait` would otherwise miscount its frames.
        host.dt = o.frameTime;
        host.extraState = [&engine](std::vector<std::string>& members) {
            TutorialStateMembers(engine, members);
            SignInStateMembers(members);
        };
        host.pressKey = [&](KeyCode k) { window->PressKey(k); };
        host.stepFrame = [&] { pass(false); };
        host.screenshot = [&](const std::string& file, std::string& why) {
            return window->Screenshot(file, &why);
        };
        driver = std::make_unique<AutomationDriver>(engine, host);
        // Prints the port really bound, which matters when 0 was asked for, and flushes so that a
        // program reading through a pipe gets it at once.
        out << "automation port " << port->port() << std::endl;
    }
    while (open) {
        if (port) port->Poll(*driver); // commands that step frames run passes themselves
        // Checked before the next pass, so no frame runs after the quit hooks.
        if (driver && driver->quitRequested()) break;
        pass(true);
    }
    // The driver's `quit` has already run the hooks; this covers the other ways out, so they run
    // once either way.
    if (!driver || !driver->quitRequested()) engine.Quit(); // the quit hooks save the game
    engine.http().Finish(o.requestTimeout);
    // Only meaningful after the quit hooks have saved. An earlier script failure keeps its own
    // exit code.
    if (const SaveLoadManager* slm = engine.FindObjectOfType<SaveLoadManager>();
        slm && slm->lastSaveFailed()) {
        err << "error: the quit save failed: this run's progress is not kept\n";
        if (exitCode == 0) exitCode = 1;
    }
    // Without a counted frame the means would divide by zero. 120 frames with 0.24 s stepping and
    // 0.96 s drawing print 10.00 ms, of which 2.00 is the game and 8.00 drawing; event polling is
    // in neither.
    if (d.stats && frames > 0) {
        const double n = static_cast<double>(frames);
        out << fmt::format(
            "{} frames: {:.2f} ms per frame ({:.2f} ms the game, {:.2f} ms drawing and presenting), "
            "resident memory {:.1f} MB\n",
            frames, (stepping + drawing) * 1000.0 / n, stepping * 1000.0 / n, drawing * 1000.0 / n,
            static_cast<double>(ResidentKb()) / 1024.0);
    }
    window.reset(); // remembers the window's place in the stored settings
    return exitCode;
}

} // namespace aq
