#pragma once
// Rewarded video advertisements. A desktop has no advertising network, so this layer plays a
// stand-in video whose outcome the run sets (`--ads watched|skipped|unavailable`, or the line
// "ads = ..." of the config file in the data folder): every path of a rewarded offer can be
// reached by a player, a test or the automation driver.
//
// Requests queue up and play one at a time. Each is answered exactly once, by the frame loop
// (Engine::Step), never from inside the call that asked for it: the answer changes game state
// and the interface, which must happen on the main thread between components' hooks.
// Requests still unanswered when the engine goes away are dropped without an answer: the run
// is over and the game objects their answers would touch are gone.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace aq {

// Lines "key = value" of the config file `dataDir`/aquarium.cfg, for each line whose key is
// `key`: `value` trimmed and `where` ("FILE:LINE") for warnings. Blank lines and lines starting
// with '#' are skipped; no file, nothing is called.
void ForEachConfigValue(const std::filesystem::path& dataDir, std::string_view key,
                        const std::function<void(std::string_view value, const std::string& where)>& f);

// What a rewarded video grants, for the stand-in to show while it plays: an icon sprite name
// and a line of text. Empty shows the video without them.
struct RewardPreview {
    std::string icon;
    std::string caption;
};

enum class AdOutcome {
    Watched,     // the stand-in plays to its end (unless its skip button is pressed)
    Skipped,     // the stand-in viewer presses skip after `skipAfterSeconds`
    Unavailable, // no video can be shown: answered at the next frame, nothing on screen
};

// "watched", "skipped" or "unavailable"; empty for anything else.
std::optional<AdOutcome> ParseAdOutcome(std::string_view text);
const char* AdOutcomeName(AdOutcome outcome);

class Advertisement {
public:
    using Completion = std::function<void(bool completed)>;

    // ---- what game code calls (the engine's instance)
    static bool isInitialized();
    static void SetUserConsent(bool granted);
    static void Initialize();
    // Plays a rewarded video; `complete` gets true only when it was watched to the end.
    static void ShowRewardedVideo(Completion complete, RewardPreview preview = {});

    // ---- configuration of the stand-in
    AdOutcome outcome = AdOutcome::Watched;
    float videoSeconds = 5.f;      // length of the stand-in video (unscaled game time)
    float skipAfterSeconds = 1.5f; // when the stand-in viewer skips, for AdOutcome::Skipped
    // The config file's name in the data folder.
    static constexpr const char* kConfigFile = "aquarium.cfg";
    // Reads the "ads" line of `dataDir`/aquarium.cfg when the file exists. Other keys belong
    // to other readers and are left alone; a bad value is a warning and changes nothing.
    void LoadConfig(const std::filesystem::path& dataDir);

    // ---- the video on screen, for the desktop overlay and the automation driver
    bool showing() const;
    // Seconds left of the video on screen (0 when none).
    float remaining() const;
    // The overlay's skip button: the video on screen ends at the next frame, not watched.
    // False when no video is on screen.
    bool Skip();
    // Requests not answered yet, the one on screen included.
    int pending() const { return static_cast<int>(queue_.size()); }
    // What the video on screen grants (empty when none is on screen).
    const RewardPreview& preview() const;
    bool initialized() const { return initialized_; }
    bool consent() const { return consent_; }

    // ---- instance side
    void initialize() { initialized_ = true; }
    void setConsent(bool granted) { consent_ = granted; }
    void request(Completion complete, RewardPreview preview = {});
    // Called by the engine once per frame with its unscaled clock: starts the next video,
    // ends the one whose time is up, answers what is settled.
    void Poll(double now);

private:
    struct Request {
        uint64_t serial = 0;
        Completion complete;
        RewardPreview preview;
        bool started = false;
        bool skipped = false;
        bool watch = false; // decided when the video starts
        double endsAt = 0.0;
    };
    void answer(bool completed);

    bool initialized_ = false;
    bool consent_ = false;
    std::deque<Request> queue_;
    uint64_t nextSerial_ = 0;
    double now_ = 0.0;
};

} // namespace aq
