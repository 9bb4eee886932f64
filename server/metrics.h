// Request counts and latency histograms per endpoint, in the Prometheus text format. Labels are
// a fixed set (endpoint names and status codes), so no player data can become a label.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace aqs {

class Metrics {
public:
    static constexpr std::array<std::string_view, 7> kEndpoints{"login",  "save",    "load", "livez",
                                                                "readyz", "metrics", "other"};
    static constexpr std::array<unsigned, 11> kCodes{200, 400, 401, 404, 405, 413, 415, 429, 500, 503, 0};
    static constexpr std::array<double, 13> kBuckets{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                     0.1,    0.25,  0.5,    1,     2.5,  5};

    void Record(std::string_view endpoint, unsigned status, double seconds);
    std::string Render() const;

private:
    struct Endpoint {
        std::array<std::atomic<std::uint64_t>, kCodes.size()> byCode{};
        std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1> buckets{};
        std::atomic<std::uint64_t> micros{0};
    };
    std::array<Endpoint, kEndpoints.size()> endpoints_;
};

} // namespace aqs
