#pragma once
// Opening a web address in the system browser. Only http and https addresses with a host and
// no characters outside those a URL may carry are opened; anything else is refused with a log
// line. The desktop's opener (xdg-open) is started with an argument vector, never through a
// shell, and without waiting for it. The launcher is replaceable so tests open no browser.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace aq {

class UrlOpener {
public:
    // Gets the full argument vector ("xdg-open", url); true when the program was started.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    // True when `url` was handed to the launcher.
    static bool OpenURL(std::string_view url);
    // Empty when `url` may be opened, else why not.
    static std::string Refusal(std::string_view url);

    // Replaces the launcher; an empty one restores the default. Returns the previous one.
    static Launcher SetLauncher(Launcher launcher);
    // Starts argv[0] found on PATH with posix_spawnp (stdin from /dev/null) and reaps it on a
    // detached thread, so no zombie is left and the frame loop never waits.
    static bool SpawnDetached(const std::vector<std::string>& argv);
};

} // namespace aq
