#pragma once
// The headless demo: the built-in location, a few purchases, then income ticks printed as
// the resource bar would show them.
#include <cstdint>
#include <filesystem>
#include <iosfwd>

namespace aq {

struct DemoOptions {
    float seconds = 60.f;
    float frameTime = 1.f / 60.f;
    uint32_t seed = 12345;
    std::filesystem::path dataDir; // empty: settings and files stay in memory
    std::filesystem::path assets;
};

// What every run checks before anything starts: the data folder (created when missing) can be
// written, and the assets folder has the catalogue and the translations. False, with the
// folder and the reason logged as an error, when either cannot serve.
bool PrepareRunFolders(const std::filesystem::path& dataDir, const std::filesystem::path& assets);

// Returns the process exit code.
int RunHeadlessDemo(const DemoOptions& options, std::ostream& out);

} // namespace aq
