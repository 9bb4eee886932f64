// A token bucket per client address.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace aqs {

class RateLimiter {
public:
    RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst) {}

    // 0 when the request may go ahead; otherwise the whole seconds to wait before the next one.
    int Take(const std::string& key,
             std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point last;
    };
    double rate_, burst_;
    std::mutex m_;
    std::unordered_map<std::string, Bucket> buckets_;
};

} // namespace aqs
