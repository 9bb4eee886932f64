/*
 * Keeps a first-in, first-out queue of rewarded video requests and settles them from a per-frame
 * poll. The static calls forward to the current engine's instance, where a request only joins the
 * queue. Poll then starts the front request, times it against the clock it is handed, and answers
 * it through its completion callback. Showing, remaining time, preview and skipping all work on
 * that front entry. The config reader sets the outcome that Poll consults when a request's turn
 * comes.
 */
#include "platform/ads.h"

#include "platform/engine.h"
#include "platform/log.h"

#include <algorithm>
#include <fstream>

namespace aq {

std::optional<AdOutcome> ParseAdOutcome(std::string_view text) {
    if (text == "watched") return AdOutcome::Watched;
    if (text == "skipped") return AdOutcome::Skipped;
    if (text == "unavailable") return AdOutcome::Unavailable;
    return std::nullopt;
}

const char* AdOutcomeName(AdOutcome outcome) {
    switch (outcome) {
    case AdOutcome::Watched:
        return "watched";
    case AdOutcome::Skipped:
        return "skipped";
    case AdOutcome::Unavailable:
        return "unavailable";
    }
    return "?";
}

// ---- what game code calls -----------------------------------------------------------------------

bool Advertisement::isInitialized() {
    return Engine::current().ads().initialized();
}
void Advertisement::SetUserConsent(bool granted) {
    Engine::current().ads().setConsent(granted);
}
void Advertisement::Initialize() {
    Engine::current().ads().initialize();
}
void Advertisement::ShowRewardedVideo(Completion complete, RewardPreview preview) {
    Engine::current().ads().request(std::move(complete), std::move(preview));
}

// ---- configuration ------------------------------------------------------------------------------

namespace {
std::string_view Trim(std::string_view s) {
    // The carriage return counts as blank, so a file with CRLF line ends yields "watched" and not
    // "watched\r".
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}
} // namespace

void ForEachConfigValue(const std::filesystem::path& dataDir, std::string_view key,
                        const std::function<void(std::string_view value, const std::string& where)>& f) {
    if (dataDir.empty()) return;
    const std::filesystem::path file = dataDir / Advertisement::kConfigFile;
    std::ifstream in(file);
    if (!in) return; // no config file: the defaults hold
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string_view l = Trim(line);
        if (l.empty() || l.front() == '#') continue;
        const size_t eq = l.find('=');
        if (eq == std::string_view::npos || Trim(l.substr(0, eq)) != key) continue;
        // Only the first '=' splits the line, so a value may contain more of them. The value is a
        // view into `line`, which the next getline overwrites, so a callback must copy what it
        // wants to keep.
        f(Trim(l.substr(eq + 1)), file.string() + ":" + std::to_string(number));
    }
}

void Advertisement::LoadConfig(const std::filesystem::path& dataDir) {
    ForEachConfigValue(dataDir, "ads", [this](std::string_view value, const std::string& where) {
        // With several "ads" lines, the last valid one wins.
        if (std::optional<AdOutcome> o = ParseAdOutcome(value))
            outcome = *o;
        else
            Log::Warning(where + ": ads = \"" + std::string(value) +
                         "\" is none of watched, skipped, unavailable; kept " + AdOutcomeName(outcome));
    });
}

// ---- the queue ------------------------------------------------------------------------------------

void Advertisement::request(Completion complete, RewardPreview preview) {
    Request r;
    r.serial = nextSerial_++;
    r.complete = std::move(complete);
    r.preview = std::move(preview);
    queue_.push_back(std::move(r));
}

bool Advertisement::showing() const {
    return !queue_.empty() && queue_.front().started;
}

// Measured from the clock of the latest Poll, so it stays constant between polls.
float Advertisement::remaining() const {
    if (!showing()) return 0.f;
    return static_cast<float>(std::max(0.0, queue_.front().endsAt - now_));
}

const RewardPreview& Advertisement::preview() const {
    // Static, so the returned reference stays valid when nothing is on screen.
    static const RewardPreview none;
    return showing() ? queue_.front().preview : none;
}

bool Advertisement::Skip() {
    if (!showing()) return false;
    // Only marks the request; the next Poll removes and answers it.
    queue_.front().skipped = true;
    return true;
}

// Needs a non-empty queue. References to the front entry are dead after this call.
void Advertisement::answer(bool completed) {
    // Off the queue before the call: an answer may ask for the next video.
    Request r = std::move(queue_.front());
    queue_.pop_front();
    Log::Info(completed ? "Rewarded video watched to the end" : "Rewarded video not completed");
    if (r.complete) r.complete(completed);
}

void Advertisement::Poll(double now) {
    now_ = now;
    // Requests made by the answers of this pass wait for the next frame.
    const uint64_t asked = nextSerial_;
    while (!queue_.empty() && queue_.front().serial < asked) {
        Request& r = queue_.front();
        if (!r.started) {
            if (!initialized_) {
                Log::Warning(
                    "Rewarded video asked for before the advertising layer was initialised; none shown");
                answer(false);
                continue;
            }
            if (outcome == AdOutcome::Unavailable) {
                Log::Info("Rewarded video unavailable");
                answer(false);
                continue;
            }
            r.started = true;
            // Fixed at the start, so a later change of `outcome` leaves the running video alone.
            // With the default lengths and a start at 10.0, a watched video ends at 15.0 and a
            // skipped one at 11.5.
            r.watch = outcome == AdOutcome::Watched;
            r.endsAt = now + (r.watch ? videoSeconds : std::min(skipAfterSeconds, videoSeconds));
            Log::Info("Rewarded video started");
            break; // on screen for at least this frame
        }
        if (!r.skipped && now < r.endsAt) break;
        // The loop goes on after this answer, so the next queued video can start in the same pass.
        answer(r.watch && !r.skipped);
    }
}

} // namespace aq
