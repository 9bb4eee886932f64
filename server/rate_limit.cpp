/*
 * Limits requests per key with token buckets that are refilled from the elapsed time when Take is
 * called, under one mutex, so no timer is needed.
 */
#include "server/rate_limit.h"

#include <cmath>

namespace aqs {

int RateLimiter::Take(const std::string& key, std::chrono::steady_clock::time_point now) {
    if (rate_ <= 0) return 0; // limit switched off
    std::lock_guard lock(m_);
    // Full buckets carry no information; dropping them bounds the map under many addresses.
    if (buckets_.size() > 100000) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            double age = std::chrono::duration<double>(now - it->second.last).count();
            it = it->second.tokens + age * rate_ >= burst_ ? buckets_.erase(it) : std::next(it);
        }
    }
    // A new key starts with a full bucket, so a burst of 5 lets five requests through at once.
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        double elapsed = std::chrono::duration<double>(now - b.last).count();
        b.tokens = std::min(burst_, b.tokens + elapsed * rate_);
        b.last = now;
    }
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return 0;
    }
    // Rounds up so that the caller does not return too early: 0.2 tokens at a rate of 0.5 need 1.6
    // seconds, reported as 2.
    return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / rate_)));
}

} // namespace aqs
