// The save service: the login, save and load endpoints and the operational ones, independent
// of the network layer. Replies may be produced on a store thread; the caller moves them back
// to the connection.
#pragma once

#include "server/auth.h"
#include "server/db.h"
#include "server/metrics.h"
#include "server/rate_limit.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace aqs {

// The game's listener serves everything but the metrics; the metrics listener (loopback by
// default, for the operator's scraper) serves only them, so no player can read them.
enum class Listener { Game, Metrics };

struct ServiceConfig {
    Listener listener = Listener::Game;
    int historyDepth = 10;
    std::int64_t tokenTtlSeconds = 30 * 24 * 3600;
    double loginRatePerSecond = 5;
    double loginBurst = 20;
    // One per service, indexed by Service; a service without a key refuses every assertion.
    std::array<std::shared_ptr<const IdentityVerifier>, 3> verifiers;
};

inline constexpr const char* kLoginPath = "/velmora/login/";
inline constexpr const char* kSavePath = "/velmora/save/";
inline constexpr const char* kLoadPath = "/velmora/loadSave.php";
inline constexpr const char* kTokenHeader = "Aquarium-Session";
inline constexpr const char* kTokenExpiresHeader = "Aquarium-Session-Expires";
inline constexpr const char* kNotFound = "ID not found\n";
inline constexpr const char* kNotSet = "ID not set";

struct Request {
    bool post = false;
    bool get = false;
    std::string path; // without the query
    std::string body;
    std::string authorization;
    std::string remote; // client address, for the login rate limit
};

struct Reply {
    unsigned status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class SaveService {
public:
    SaveService(ServiceConfig config, Store& store, Metrics& metrics);
    void Handle(Request request, std::function<void(Reply)> done);

private:
    void Login(Request& request, std::function<void(Reply)>& done);
    void Save(Request& request, std::function<void(Reply)>& done);
    void Load(Request& request, std::function<void(Reply)>& done);
    void Ready(std::function<void(Reply)>& done);

    ServiceConfig config_;
    Store& store_;
    Metrics& metrics_;
    RateLimiter loginLimiter_;
};

// The endpoint label for metrics and logs: one of a fixed set, never a raw path.
std::string_view EndpointName(std::string_view path);

} // namespace aqs
