#pragma once
// The automation driver: one command a line in, exactly one line of JSON out. QA scripts and
// our end-to-end tests play the game through it as a player would, with a fixed frame time
// and a seed, so a script replays exactly. The protocol is in docs/automation.md.
#include "platform/input.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace aq {

class Engine;
class SceneObject;

class AutomationDriver {
public:
    struct Host {
        // Advances the game one frame (headless: Engine::Step with the fixed frame time; the
        // window: one pass of its frame loop).
        std::function<void()> stepFrame;
        // Writes a PNG of the current frame; empty in a headless run.
        std::function<bool(const std::string& file, std::string& error)> screenshot;
        // Extra members of the `state` answer (keys and values already as JSON text, each
        // "\"key\":value"), for the layers the driver does not know.
        std::function<void(std::vector<std::string>& members)> extraState;
        // A key pressed and released before the next frame, as the host's keyboard gives it
        // (the window also acts on Esc itself); empty: the key is only released.
        std::function<void(KeyCode key)> pressKey;
        // The fixed frame time, for `wait`.
        float dt = 1.f / 60.f;
    };

    AutomationDriver(Engine& engine, Host host);

    // Runs one command line and returns its answer (one JSON object, no newline). An unknown
    // command or a bad argument answers ok:false with the reason and changes nothing.
    std::string Execute(std::string_view line);
    // Set once `quit` ran the quit hooks: the host stops reading and exits.
    bool quitRequested() const { return quit_; }

    // PATH: object names joined by "/" from a scene root; a bare name is the first active
    // object of that name in hierarchy order. Null when nothing is named so.
    SceneObject* Resolve(std::string_view path) const;
    static std::string PathOf(const SceneObject& o);

private:
    struct Reply;
    Reply step(const std::vector<std::string>& args);
    Reply wait(const std::vector<std::string>& args);
    Reply click(const std::vector<std::string>& args);
    Reply tap(const std::vector<std::string>& args);
    Reply touch(const std::vector<std::string>& args);
    Reply key(const std::vector<std::string>& args);
    Reply set(const std::vector<std::string>& args);
    Reply text(const std::vector<std::string>& args);
    Reply active(const std::vector<std::string>& args);
    Reply find(const std::vector<std::string>& args);
    Reply tree(const std::vector<std::string>& args);
    Reply state(const std::vector<std::string>& args);
    Reply prefs(const std::vector<std::string>& args);
    Reply log(const std::vector<std::string>& args);
    Reply screenshot(const std::vector<std::string>& args);
    Reply quit(const std::vector<std::string>& args);
    Reply ads(const std::vector<std::string>& args);
    Reply store(const std::vector<std::string>& args);

    void frames(long n);

    Engine& engine_;
    Host host_;
    size_t logRead_ = 0;
    bool quit_ = false;
};

// Reads commands from `in` until end of input or `quit`, answering each on `out`.
// Returns the process exit code.
int RunAutomation(AutomationDriver& driver, std::istream& in, std::ostream& out);

} // namespace aq
