#pragma once
// The game headless under the automation driver: the location built from the catalogue, its
// first frame run, then commands from standard input until `quit` or the end of the input.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace aq {

struct HeadlessGameOptions {
    float dt = 1.f / 60.f;
    uint32_t seed = 12345;
    std::filesystem::path dataDir; // empty: settings and files stay in memory
    std::filesystem::path assets;
    // The whole start-up (menu, loading screen, game and location scenes, with saving) instead
    // of the built-in location without saving.
    bool scenes = false;
    std::string server; // save server base address for `scenes`; empty: the usual fallbacks
};

// Returns the process exit code.
int RunHeadlessAutomation(const HeadlessGameOptions& options, std::istream& in, std::ostream& out,
                          std::ostream& err);

} // namespace aq
