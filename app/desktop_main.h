#pragma once
// The windowed game: the game's scenes in an SDL window, played with mouse, touch and keys; it
// starts as the headless game does (menu, game scene, location through the scene loader) and
// saves when the window closes.
#include "app/run_start.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace aq {

struct DesktopOptions {
    RunSettings run;              // its frame time is fixed only when given or with the port
    std::optional<float> seconds; // game time after which the window closes; empty: the player's
    bool noVsync = false;
    bool stats = false; // print frame time and resident memory on exit
    // A test-only script, commands separated by ';':
    //   frames N | click X Y | drag X0 Y0 X1 Y1 | press NAME | key NAME | shot FILE | setint KEY VALUE |
    //   quit
    // (X Y in layout pixels, origin bottom left; NAME the first active widget of that name).
    std::string script;
    // The automation driver's loopback port; -1: none. With it the frame time is fixed.
    int automationPort = -1;
};

// The flags only the window has.
void AddDesktopOptions(CLI::App& app, DesktopOptions& o);
// Returns the process exit code; 2 when no window can be opened (the message says how to run
// without one).
int RunDesktop(const DesktopOptions& options, std::ostream& out, std::ostream& err);

} // namespace aq
