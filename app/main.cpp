// The game's executable: windowed by default; --headless runs the game with no window at a
// fixed frame time.
#include "app/desktop_main.h"
#include "app/headless_demo.h"
#include "app/headless_game.h"
#include "platform/format.h"
#include "platform/log.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <system_error>

#ifndef AQ_ASSET_DIR
#define AQ_ASSET_DIR "assets"
#endif
#ifndef AQ_VERSION
#define AQ_VERSION "unknown"
#endif

namespace {

// The assets folder when --assets is not given: the installed prefix's share/aquarium (the
// binary lives in <prefix>/bin, so an installed game runs from any folder), or next to the
// executable (a copied tree keeps it beside the binary or one level up), else the source tree
// this build was configured from (a development build).
std::filesystem::path FindAssets(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    const auto dir = exe.parent_path();
    for (const auto& candidate :
         {dir.parent_path() / "share" / "aquarium", dir / "assets", dir.parent_path() / "assets"})
        if (std::filesystem::exists(candidate / "catalogue.json", ec)) return candidate;
    return AQ_ASSET_DIR;
}

// CLI::Range compares with < and >, which are both false for NaN; this one accepts only what
// lies inside [min, max], so NaN and infinities get the same message as any value outside.
CLI::Validator FiniteRange(double min, double max) {
    // Serves only for its description in the help text; the check itself is the lambda, which
    // copies the limits because it outlives this call.
    const CLI::Range range(min, max);
    return CLI::Validator(
        [min, max](std::string& input) -> std::string {
            double v = 0;
            // An empty result means accepted. With limits 0.1 and 600, "nan" fails v >= min, "inf"
            // fails v <= max, and text that is no number fails the cast; all three get the message
            // below.
            if (CLI::detail::lexical_cast(input, v) && v >= min && v <= max) return {};
            return "Value " + input + " not in range " + std::to_string(min) + " to " + std::to_string(max);
        },
        range.get_description());
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Aquarium, an idle aquarium game"};
    app.set_version_flag("--version", "aquarium " AQ_VERSION);
    bool headless = false, verbose = false;
    aq::RunSettings run;
    float seconds = 60.f;
    std::string dataDir, assets;
    bool automation = false;
    app.add_flag("--headless", headless, "Run without a window, frame by frame");
    app.add_flag("--automation", automation,
                 "Take commands on standard input, one per line, each answered by one line of JSON "
                 "(always headless; the window takes them on --automation-port)");
    auto* secondsFlag =
        app.add_option("--seconds", seconds,
                       "Game time to run, in seconds (the window: until closed unless given; "
                       "not with --automation or --automation-port, whose commands step the game)")
            ->capture_default_str()
            ->check(FiniteRange(0.0, 86400.0));
    auto* frameTimeFlag =
        app.add_option("--frame-time,--dt", run.frameTime,
                       "Fixed frame time, in seconds (the window: real frame times unless given)")
            ->capture_default_str()
            ->check(FiniteRange(0.0001, 10.0));
    app.add_option("--seed", run.seed, "Seed of the random numbers")->capture_default_str();
    app.add_option("--data-dir", dataDir,
                   "Persistent data folder (default: $XDG_DATA_HOME/aquarium, else ~/.local/share/aquarium; "
                   "--automation without it keeps nothing)");
    app.add_option("--server", run.server,
                   "Save server base address (default: $AQUARIUM_SERVER, else http://127.0.0.1:8080)");
    app.add_option("--request-timeout", run.requestTimeout, "Time limit of each server request, in seconds")
        ->capture_default_str()
        ->check(FiniteRange(0.1, 600.0));
    app.add_flag("--fresh", run.fresh, "Start over: the saved progress is replaced by a fresh game");
    auto* tutorialFlag =
        app.add_flag("--tutorial", run.tutorial,
                     "With --automation: the first-run tutorial runs until the stored \"Tutorial\" is 1 "
                     "(the window always runs it; the headless game has none)");
    app.add_option("--assets", assets,
                   "Assets folder (default: next to the executable, else the source tree of this build)");
    app.add_flag("--verbose", verbose, "Also write information lines of the log to standard error");
    std::string separator;
    app.add_option("--decimal-separator", separator,
                   "Decimal separator of the texts (default: from the locale, LC_ALL, LC_NUMERIC or LANG)")
        ->check(CLI::IsMember({".", ","}));
    app.add_option("--sign-in", run.signIn,
                   "A setting of the sign-in services, KEY=VALUE, over those of <data folder>/sign-in.conf "
                   "(gp.status, gp.id, gp.name, gp.picture, fb.init, fb.login, fb.id, callbacks, keys)");
    std::string ads;
    app.add_option("--ads", ads,
                   "Outcome of the stand-in rewarded videos (default: the data folder's aquarium.cfg, else "
                   "watched; the headless game shows none)")
        ->check(CLI::IsMember({"watched", "skipped", "unavailable"}));
    std::string store;
    app.add_option("--store", store,
                   "Outcome of the stand-in store's purchases of diamonds (default: the data folder's "
                   "aquarium.cfg, else purchased)")
        ->check(CLI::IsMember({"purchased", "cancelled", "failed"}));
    aq::DesktopOptions desk;
    aq::AddDesktopOptions(app, desk);
    CLI11_PARSE(app, argc, argv);
    if (!ads.empty()) run.ads = aq::ParseAdOutcome(ads);
    if (!store.empty()) run.store = aq::ParsePurchaseOutcome(store);
    run.frameTimeGiven = frameTimeFlag->count() > 0;

    // A flag whose front-end is not the one chosen stops the run: silently ignoring it would
    // leave the player thinking it had applied.
    const bool windowed = !headless && !automation;
    const bool commandDriven = automation || desk.automationPort >= 0;
    std::string refused;
    if (!windowed)
        for (const char* f : {"--no-vsync", "--stats", "--script", "--automation-port"})
            if (app.count(f) > 0) refused = std::string(f) + " applies to the window only";
    if (commandDriven && secondsFlag->count() > 0)
        refused =
            "--seconds does not apply with --automation or --automation-port: the commands step the game";
    if (!automation && !windowed && tutorialFlag->count() > 0)
        refused = "--tutorial applies with --automation (the headless game has no tutorial)";
    if (!refused.empty()) {
        std::cerr << "error: " << refused << "\n";
        return 1; // 2 is kept for "no display", on which play.sh runs the headless game
    }

    aq::Log::SetEcho(verbose ? aq::LogLevel::Info : aq::LogLevel::Warning);
    aq::NumberFormat::SetDecimalSeparator(separator.empty() ? aq::NumberFormat::SeparatorFromEnvironment()
                                                            : separator[0]);
    // The automation driver takes the data folder as given: without one it keeps no save.
    run.dataDir = !dataDir.empty() ? std::filesystem::path(dataDir)
                  : automation     ? std::filesystem::path()
                                   : aq::DefaultDataDir();
    run.assets = assets.empty() ? FindAssets(argv[0]) : std::filesystem::path(assets);
    if (automation) return aq::RunHeadlessAutomation(run, std::cin, std::cout);
    if (windowed) {
        desk.run = run;
        desk.run.tutorial = true; // a player's game
        if (secondsFlag->count() > 0) desk.seconds = seconds;
        return aq::RunDesktop(desk, std::cout, std::cerr);
    }
    aq::DemoOptions demo;
    demo.run = run;
    demo.seconds = seconds;
    return aq::RunHeadlessDemo(demo, std::cout);
}
