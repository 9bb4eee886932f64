#pragma once
// HTTP client: form-encoded POST requests with a text response, transferred by the engine
// between frames (one non-blocking poll per frame), awaited by routines. No thread of the
// game ever blocks on the network.
//
// A request ends in exactly one of two ways: an answer (a 2xx status with its body) or a
// failure with a reason (no connection, time-out, any other status). A failure is never
// handed out as an answer, so callers cannot mistake an error page for data.
#include "platform/routine.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace aq {

// Name-value pairs, sent in this order.
struct HttpForm {
    std::vector<std::pair<std::string, std::string>> fields;
    HttpForm& Add(std::string name, std::string value) {
        fields.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    HttpForm& Add(std::string name, int value) { return Add(std::move(name), std::to_string(value)); }
    // "application/x-www-form-urlencoded" text: unreserved characters kept, space as '+',
    // everything else as %XX of its UTF-8 bytes.
    std::string Encode() const;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

class HttpRequest {
public:
    enum class State { Pending, Answered, Failed };

    State state() const { return state_; }
    bool isDone() const { return state_ != State::Pending; }
    // True only for a 2xx answer.
    bool ok() const { return state_ == State::Answered; }
    const std::string& url() const { return url_; }
    // The answer's body; empty unless ok().
    const std::string& text() const { return ok() ? body_ : empty_; }
    // HTTP status when one was received (also on a failed, non-2xx request), else 0.
    long status() const { return status_; }
    // Why the request failed ("time-out after 15 s", "HTTP status 500", ...); empty unless failed.
    const std::string& error() const { return error_; }
    // A header of the answer by its name (any case); empty when absent or not ok().
    const std::string& header(std::string_view name) const;

private:
    friend class HttpClient;
    std::string url_;
    std::string body_;
    std::string error_;
    std::vector<std::pair<std::string, std::string>> headers_; // names in lower case
    long status_ = 0;
    State state_ = State::Pending;
    static inline const std::string empty_;
};
using HttpRequestPtr = std::shared_ptr<HttpRequest>;

// The engine's transfer queue (Engine::http()).
class HttpClient {
public:
    explicit HttpClient(float timeoutSeconds);
    ~HttpClient(); // requests still pending fail with "cancelled"
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // `headers`: extra request headers as name-value pairs; a name or value with a line break
    // or other control character fails the request instead of being sent. Requests given the
    // same non-empty `queue` go out one at a time in the order posted, each once the one
    // before it has ended (its time limit counts from then): uploads of whole saves then
    // reach the server in the order they were made, so an older one never lands last.
    HttpRequestPtr Post(const std::string& url, const HttpForm& form, const HttpHeaders& headers = {},
                        const std::string& queue = {});
    // One non-blocking step of every transfer; the engine calls it once per frame.
    void Poll();
    // Blocks until no request is pending or `seconds` of real time have passed; for the end of
    // a run, so the last upload is not cut off. Requests still pending then fail as cancelled.
    void Finish(float seconds);
    int pending() const;

    // Time limit of each request from its start, in seconds of real time (a time-out is a
    // failure). Applies to requests started afterwards.
    float timeoutSeconds() const { return timeout_; }
    void setTimeoutSeconds(float s) { timeout_ = s; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    float timeout_;
};

// What game code calls: the current engine's client.
namespace Http {
HttpRequestPtr Post(const std::string& url, const HttpForm& form, const HttpHeaders& headers = {},
                    const std::string& queue = {});
}

// co_await WaitFor(request): resumes in the frame in which the request ended.
detail::WaitAwaiter WaitFor(HttpRequestPtr request);

} // namespace aq
