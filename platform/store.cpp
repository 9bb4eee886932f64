/*
 * Queues purchases and answers them from the frame loop. A request gets a serial and joins the
 * back; Poll opens the sheet for the front entry, leaves it up until its time runs out or it is
 * cancelled, and hands the result to the completion through answer. The sheet on screen is simply
 * the front entry once it has started, and the queries read it there.
 */
#include "platform/store.h"

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/log.h"

#include <algorithm>

namespace aq {

// The match is exact and case-sensitive, so "Purchased" gives nothing.
std::optional<PurchaseOutcome> ParsePurchaseOutcome(std::string_view text) {
    if (text == "purchased") return PurchaseOutcome::Purchased;
    if (text == "cancelled") return PurchaseOutcome::Cancelled;
    if (text == "failed") return PurchaseOutcome::Failed;
    return std::nullopt;
}

const char* PurchaseOutcomeName(PurchaseOutcome outcome) {
    switch (outcome) {
    case PurchaseOutcome::Purchased:
        return "purchased";
    case PurchaseOutcome::Cancelled:
        return "cancelled";
    case PurchaseOutcome::Failed:
        return "failed";
    }
    return "?";
}

void Purchases::Buy(Product product, Completion done) {
    Engine::current().store().request(std::move(product), std::move(done));
}

void Purchases::LoadConfig(const std::filesystem::path& dataDir) {
    ForEachConfigValue(dataDir, "store", [this](std::string_view value, const std::string& where) {
        if (std::optional<PurchaseOutcome> o = ParsePurchaseOutcome(value))
            outcome = *o;
        else
            Log::Warning(where + ": store = \"" + std::string(value) +
                         "\" is none of purchased, cancelled, failed; kept " + PurchaseOutcomeName(outcome));
    });
}

void Purchases::request(Product product, Completion done) {
    Request r;
    r.serial = nextSerial_++;
    r.product = std::move(product);
    r.done = std::move(done);
    queue_.push_back(std::move(r));
}

bool Purchases::showing() const {
    return !queue_.empty() && queue_.front().started;
}

// The pointer leads into the queue and is good only until that purchase is answered, so callers
// should not keep it across a Poll.
const Product* Purchases::onScreen() const {
    return showing() ? &queue_.front().product : nullptr;
}

// Measured from the clock of the last Poll, so the value does not move between frames.
float Purchases::remaining() const {
    if (!showing()) return 0.f;
    return static_cast<float>(std::max(0.0, queue_.front().endsAt - now_));
}

// Only sets a flag; the completion runs later, from Poll. A purchase still waiting for its sheet
// cannot be cancelled.
bool Purchases::Cancel() {
    if (!showing()) return false;
    queue_.front().cancelled = true;
    return true;
}

// Needs a non-empty queue.
void Purchases::answer(PurchaseOutcome result) {
    // Off the queue before the call: an answer may ask for another purchase.
    Request r = std::move(queue_.front());
    queue_.pop_front();
    Log::Info("Purchase of " + r.product.id + ": " + PurchaseOutcomeName(result));
    if (r.done) r.done(result);
}

void Purchases::Poll(double now) {
    now_ = now;
    // Purchases asked for by the answers of this pass wait for the next frame.
    const uint64_t asked = nextSerial_;
    // Serials rise along the queue, so testing the front one is enough.
    while (!queue_.empty() && queue_.front().serial < asked) {
        Request& r = queue_.front();
        if (!r.started) {
            r.started = true;
            // Fixed at opening: changing `outcome` later affects only sheets not yet opened.
            r.result = outcome;
            // With the default times, a sheet opened at 10.0 ends at 11.5, or at 11.0 when the
            // outcome is Cancelled.
            r.endsAt =
                now + (outcome == PurchaseOutcome::Cancelled ? std::min(cancelAfterSeconds, sheetSeconds)
                                                             : sheetSeconds);
            Log::Info("Purchase sheet opened for " + r.product.id + " (" + r.product.price + ")");
            break; // on screen for at least this frame
        }
        // Tested before the time, so a cancel wins even when the sheet has run out by the same
        // frame.
        if (r.cancelled) {
            answer(PurchaseOutcome::Cancelled);
            continue;
        }
        if (now < r.endsAt) break;
        answer(r.result);
    }
}

} // namespace aq
