// The network layer: Beast over Asio, one io_context per thread, each serving many keep-alive
// connections without blocking; requests are handed to the Service and its replies posted back
// to the connection's own thread.
#pragma once

#include "server/metrics.h"
#include "server/proxy.h"
#include "server/service.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace aqs {

// Which requests get a log line: every one, only errors (status 400 and above), none, or
// errors plus one in `sampleEvery` of the rest.
struct RequestLog {
    enum class Mode { All, Errors, Off, Sample } mode = Mode::All;
    unsigned sampleEvery = 1;
};
// "all", "errors", "off" or "sample=N" (N from 1); nullopt for anything else.
std::optional<RequestLog> ParseRequestLog(std::string_view text);

struct HttpOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8080;
    int threads = 2;
    std::size_t bodyLimit = 1 << 20;
    int idleSeconds = 75; // an idle keep-alive connection is closed after this
    std::string portFile; // when set, the bound port is written there once listening
    RequestLog requestLog;
    // Connections served at once; more wait in the listen queue. 0: the file limit less a reserve.
    std::size_t maxConnections = 0;
    // Peers whose X-Forwarded-For names the client (for the login limit and the log).
    TrustedProxies trustedProxies;
    std::string name = "game"; // which listener, in the start-up log line
};

class HttpServer {
public:
    HttpServer(HttpOptions options, SaveService& service, Metrics& metrics);
    ~HttpServer();
    // Binds and listens; throws std::runtime_error with a message for the operator.
    void Listen();
    // Serves until SIGTERM or SIGINT, then stops accepting, finishes the requests in flight and
    // returns once every connection is closed.
    void Run();
    // Stops as a signal would; safe from any thread, before or during Run.
    void Stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace aqs
