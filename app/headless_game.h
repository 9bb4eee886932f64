#pragma once
// The game headless under the automation driver: the location built from the catalogue, its
// first frame run, then commands from standard input until `quit` or the end of the input.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace aq {

struct HeadlessGameOptions {
    float dt = 1.f / 60.f;
    uint32_t seed = 12345;
    std::filesystem::path dataDir; // empty: settings and files stay in memory
    std::filesystem::path assets;
    std::string server;
    std::vector<std::string> signIn; // --sign-in KEY=VALUE settings of the sign-in services
};

// Returns the process exit code.
int RunHeadlessAutomation(const HeadlessGameOptions& options, std::istream& in, std::ostream& out,
                          std::ostream& err);

} // namespace aq
