#pragma once
// The game headless under the automation driver: the game's own scenes started as a guest's
// (menu, game scene, location 0 from the save of the data folder), then commands from standard
// input until `quit` or the end of the input.
#include "platform/ads.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace aq {

struct HeadlessGameOptions {
    float dt = 1.f / 60.f;
    uint32_t seed = 12345;
    std::filesystem::path dataDir; // empty: a temporary folder, removed at the end
    std::optional<AdOutcome> ads;  // empty: the config file's, else watched
    std::filesystem::path assets;
    // The first-run tutorial, as a new player's game has it (off by default, so scripts of
    // single features start on the plain game).
    bool tutorial = false;
    std::string server;
    float requestTimeout = 15.f;     // seconds; also how long the end waits for the last requests
    std::vector<std::string> signIn; // --sign-in KEY=VALUE settings of the sign-in services
};

// Returns the process exit code.
int RunHeadlessAutomation(const HeadlessGameOptions& options, std::istream& in, std::ostream& out,
                          std::ostream& err);

} // namespace aq
