#pragma once
// The windowed game: the built-in location in an SDL window, played with mouse, touch and keys.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace aq {

struct DesktopOptions {
    uint32_t seed = 12345;
    std::filesystem::path dataDir; // empty: the player's data folder under $XDG_DATA_HOME
    std::filesystem::path assets;
    bool noVsync = false;
    bool stats = false; // print frame time and resident memory on exit
    // A test-only script, commands separated by ';':
    //   frames N | click X Y | drag X0 Y0 X1 Y1 | press NAME | shot FILE | setint KEY VALUE | quit
    // (X Y in layout pixels, origin bottom left; NAME the first active widget of that name).
    std::string script;
};

void AddDesktopOptions(CLI::App& app, DesktopOptions& o);
// Returns the process exit code; 2 when no window can be opened (the message says how to run
// without one).
int RunDesktop(const DesktopOptions& options, std::ostream& out, std::ostream& err);

} // namespace aq
