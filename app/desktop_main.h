#pragma once
// The windowed game: the game's scenes in an SDL window, played with mouse, touch and keys; it
// starts as the headless game does (menu, game scene, location through the scene loader) and
// saves when the window closes.
#include "platform/ads.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace aq {

struct DesktopOptions {
    uint32_t seed = 12345;
    std::filesystem::path dataDir; // the persistent data folder (created on first use)
    std::filesystem::path assets;
    std::string server;           // save server base address; empty: environment or default
    float requestTimeout = 15.f;  // seconds of real time per server request
    bool fresh = false;           // start over: the save is replaced by a fresh record
    std::optional<AdOutcome> ads; // stand-in rewarded videos; empty: the config file's, else watched
    bool noVsync = false;
    bool stats = false;              // print frame time and resident memory on exit
    std::vector<std::string> signIn; // --sign-in KEY=VALUE settings of the sign-in services
    // A test-only script, commands separated by ';':
    //   frames N | click X Y | drag X0 Y0 X1 Y1 | press NAME | key NAME | shot FILE | setint KEY VALUE |
    //   quit
    // (X Y in layout pixels, origin bottom left; NAME the first active widget of that name).
    std::string script;
    // The automation driver's loopback port; -1: none. With it the frame time is fixed at `dt`.
    int automationPort = -1;
    float dt = 1.f / 60.f;
};

void AddDesktopOptions(CLI::App& app, DesktopOptions& o);
// Returns the process exit code; 2 when no window can be opened (the message says how to run
// without one).
int RunDesktop(const DesktopOptions& options, std::ostream& out, std::ostream& err);

} // namespace aq
