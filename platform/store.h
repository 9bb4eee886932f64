#pragma once
// In-app purchases. A desktop has no store, so this layer shows a stand-in payment sheet whose
// outcome the run sets (`--store purchased|cancelled|failed`, or the line "store = ..." of the
// config file in the data folder, the same file as the videos' "ads = ..."): every path of a
// paid offer can be reached by a player, a test or the automation driver.
//
// As with the rewarded videos, purchases queue up, the sheet shows one at a time, and each is
// answered exactly once by the frame loop (Engine::Step), never from inside the call that asked
// for it. Purchases still unanswered when the engine goes away are dropped without an answer.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace aq {

enum class PurchaseOutcome {
    Purchased, // the sheet stays `sheetSeconds`, then the payment goes through
    Cancelled, // the stand-in buyer cancels after `cancelAfterSeconds` (or the sheet's cancel button)
    Failed,    // the sheet stays `sheetSeconds`, then the payment is declined
};

// "purchased", "cancelled" or "failed"; empty for anything else.
std::optional<PurchaseOutcome> ParsePurchaseOutcome(std::string_view text);
const char* PurchaseOutcomeName(PurchaseOutcome outcome);

// What the sheet shows of the product being bought.
struct Product {
    std::string id;    // the store's product id
    std::string title; // e.g. "50 diamonds"
    std::string price; // the price as the store writes it, e.g. "$3.99"
    std::string icon;  // sprite name of its picture
};

class Purchases {
public:
    using Completion = std::function<void(PurchaseOutcome outcome)>;

    // ---- what game code calls (the engine's instance)
    static void Buy(Product product, Completion done);

    // ---- configuration of the stand-in
    PurchaseOutcome outcome = PurchaseOutcome::Purchased;
    float sheetSeconds = 1.5f;      // how long the sheet stays before a payment's answer
    float cancelAfterSeconds = 1.f; // when the stand-in buyer cancels, for Cancelled
    // Reads the "store" line of the data folder's config file (Advertisement::kConfigFile);
    // a bad value is a warning and changes nothing.
    void LoadConfig(const std::filesystem::path& dataDir);

    // ---- the sheet on screen, for the desktop overlay and the automation driver
    bool showing() const;
    // The product on the sheet (nullptr when none is on screen).
    const Product* onScreen() const;
    // Seconds until the sheet on screen is answered (0 when none).
    float remaining() const;
    // The sheet's cancel button: the purchase on screen is cancelled at the next frame.
    // False when no sheet is on screen.
    bool Cancel();
    // Purchases not answered yet, the one on screen included.
    int pending() const { return static_cast<int>(queue_.size()); }

    // ---- instance side
    void request(Product product, Completion done);
    // Called by the engine once per frame with its unscaled clock.
    void Poll(double now);

private:
    struct Request {
        uint64_t serial = 0;
        Product product;
        Completion done;
        bool started = false;
        bool cancelled = false;
        PurchaseOutcome result = PurchaseOutcome::Purchased; // decided when the sheet opens
        double endsAt = 0.0;
    };
    void answer(PurchaseOutcome outcome);

    std::deque<Request> queue_;
    uint64_t nextSerial_ = 0;
    double now_ = 0.0;
};

} // namespace aq
