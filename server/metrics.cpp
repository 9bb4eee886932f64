/*
 * Keeps request statistics in fixed arrays of atomics and prints them as Prometheus text. Record
 * picks one endpoint row and adds to a status counter, a duration bucket and a running sum of
 * microseconds. Render reads the same atomics without a lock, so output made during traffic may
 * hold a request in one counter and not yet in another. Buckets are stored separately and added up
 * only while rendering.
 */
#include "server/metrics.h"

#include <cstdio>

namespace aqs {

void Metrics::Record(std::string_view endpoint, unsigned status, double seconds) {
    std::size_t e = kEndpoints.size() - 1;
    // A name that matches nothing keeps the preset last index, the "other" row, so the array
    // access below stays in range.
    for (std::size_t i = 0; i < kEndpoints.size(); ++i)
        if (kEndpoints[i] == endpoint) e = i;
    std::size_t c = kCodes.size() - 1;
    // The last code, 0, is left out of the search because it collects the statuses not in the
    // list: 418 is counted there and printed as "other".
    for (std::size_t i = 0; i + 1 < kCodes.size(); ++i)
        if (kCodes[i] == status) c = i;
    Endpoint& ep = endpoints_[e];
    ep.byCode[c].fetch_add(1, std::memory_order_relaxed);
    // Finds the first bound that is not below the duration: 0.003 passes 0.0005, 0.001 and 0.0025
    // and lands at index 3 (0.005). Anything above 5 goes to the extra slot at index 13.
    std::size_t b = 0;
    while (b < kBuckets.size() && seconds > kBuckets[b]) ++b;
    ep.buckets[b].fetch_add(1, std::memory_order_relaxed);
    ep.micros.fetch_add(static_cast<std::uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

std::string Metrics::Render() const {
    std::string out;
    char line[256];
    out += "# HELP aquarium_requests_total Requests answered, by endpoint and status code.\n";
    out += "# TYPE aquarium_requests_total counter\n";
    for (std::size_t e = 0; e < kEndpoints.size(); ++e) {
        for (std::size_t c = 0; c < kCodes.size(); ++c) {
            std::uint64_t n = endpoints_[e].byCode[c].load(std::memory_order_relaxed);
            if (n == 0) continue;
            std::string code = kCodes[c] ? std::to_string(kCodes[c]) : "other";
            std::snprintf(line, sizeof line, "aquarium_requests_total{endpoint=\"%.*s\",code=\"%s\"} %llu\n",
                          static_cast<int>(kEndpoints[e].size()), kEndpoints[e].data(), code.c_str(),
                          static_cast<unsigned long long>(n));
            out += line;
        }
    }
    out += "# HELP aquarium_request_duration_seconds Time from a complete request to its reply.\n";
    out += "# TYPE aquarium_request_duration_seconds histogram\n";
    for (std::size_t e = 0; e < kEndpoints.size(); ++e) {
        const Endpoint& ep = endpoints_[e];
        auto name = kEndpoints[e];
        // Prometheus buckets are cumulative, so stored counts 2, 1, 0 print as 2, 3, 3.
        std::uint64_t cumulative = 0;
        for (std::size_t b = 0; b <= kBuckets.size(); ++b) {
            cumulative += ep.buckets[b].load(std::memory_order_relaxed);
            if (b < kBuckets.size())
                std::snprintf(line, sizeof line,
                              "aquarium_request_duration_seconds_bucket{endpoint=\"%.*s\",le=\"%g\"} %llu\n",
                              static_cast<int>(name.size()), name.data(), kBuckets[b],
                              static_cast<unsigned long long>(cumulative));
            else
                std::snprintf(
                    line, sizeof line,
                    "aquarium_request_duration_seconds_bucket{endpoint=\"%.*s\",le=\"+Inf\"} %llu\n",
                    static_cast<int>(name.size()), name.data(), static_cast<unsigned long long>(cumulative));
            out += line;
        }
        // The count reuses the running total instead of a counter of its own, so it equals the
        // +Inf bucket even while Record is running.
        std::snprintf(line, sizeof line,
                      "aquarium_request_duration_seconds_sum{endpoint=\"%.*s\"} %.6f\n"
                      "aquarium_request_duration_seconds_count{endpoint=\"%.*s\"} %llu\n",
                      static_cast<int>(name.size()), name.data(),
                      static_cast<double>(ep.micros.load(std::memory_order_relaxed)) / 1e6,
                      static_cast<int>(name.size()), name.data(),
                      static_cast<unsigned long long>(cumulative));
        out += line;
    }
    return out;
}

} // namespace aqs
