// Sections: the connection, the server (accepting, draining on a signal).
#include "server/http_server.h"

#include "server/log.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sys/resource.h>
#include <thread>
#include <unordered_set>

namespace aqs {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// Declared ahead because Impl keeps sets of Connection pointers, while Connection calls back into
// Impl.
class Connection;

// State shared by the accept loop, the connections and the shutdown. Accept, OnAcceptError and
// Drain run on contexts[0], so the acceptor, the retry timer and the plain counters need no lock;
// what connections on other threads also read or change while serving is atomic.
struct HttpServer::Impl {
    HttpOptions options;
    SaveService& service;
    Metrics& metrics;
    std::vector<std::unique_ptr<net::io_context>> contexts;
    // Keep run() from returning while a context has nothing to do. Drain drops them, and each
    // run() then ends with its context's last piece of work.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    // Touched only from the connection's own context's thread.
    std::vector<std::unordered_set<Connection*>> live;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<net::signal_set> signals;
    std::atomic<bool> draining{false};
    std::atomic<unsigned> requestCount{0};
    // Connections alive, and whether accepting waits for one of them to close.
    std::atomic<std::size_t> connections{0};
    std::atomic<bool> acceptPaused{false};
    std::size_t maxConnections = 1;
    std::unique_ptr<net::steady_timer> acceptRetry;
    std::chrono::steady_clock::time_point lastAcceptLog{};
    unsigned acceptErrors = 0;

    bool ShouldLog(unsigned status) {
        const RequestLog& l = options.requestLog;
        switch (l.mode) {
        case RequestLog::Mode::All:
            return true;
        case RequestLog::Mode::Off:
            return false;
        case RequestLog::Mode::Errors:
            return status >= 400;
        case RequestLog::Mode::Sample:
            // Errors short-circuit past the counter, so only the other requests are counted: with
            // sampleEvery 10, numbers 0, 10, 20 and so on get a line. sampleEvery must not be 0.
            return status >= 400 || requestCount.fetch_add(1, std::memory_order_relaxed) % l.sampleEvery == 0;
        }
        return true;
    }
    std::size_t nextContext = 0;

    Impl(HttpOptions o, SaveService& s, Metrics& m) : options(std::move(o)), service(s), metrics(m) {
        // Zero or a negative thread count still gives one context, which Accept, Listen and Run
        // rely on.
        int n = std::max(1, options.threads);
        for (int i = 0; i < n; ++i) {
            // The hint 1 tells Asio that a single thread runs this context; other threads may
            // still post to it.
            contexts.push_back(std::make_unique<net::io_context>(1));
            guards.push_back(net::make_work_guard(*contexts.back()));
        }
        live.resize(contexts.size());
    }
    void Accept();
    void OnAcceptError(const beast::error_code& ec);
    void ConnectionClosed();
    void Drain();
};

// ---- the connection

class Connection : public std::enable_shared_from_this<Connection> {
public:
    static constexpr std::size_t kReadChunk = 64 * 1024;

    Connection(HttpServer::Impl& server, std::size_t context, tcp::socket socket)
        : server_(server), context_(context), stream_(std::move(socket)) {
        beast::error_code ec;
        // The peer may be gone already; with ec the call then yields a default address instead of
        // throwing.
        peer_ = stream_.socket().remote_endpoint(ec).address();
        remote_ = peer_.to_string();
    }
    // Pending handlers hold a shared_ptr to the connection, so this runs once none is left. The
    // live set has no lock, so the last reference has to drop on this context's thread.
    ~Connection() {
        server_.live[context_].erase(this);
        server_.ConnectionClosed();
    }

    void Start() {
        // Beast reads at most the buffer's free room per call (512 bytes when empty): without
        // room a 50 KB save takes a hundred reads and timer resets.
        buffer_.reserve(kReadChunk);
        // The set holds a plain pointer and does not keep the connection alive; the destructor
        // takes it out again.
        server_.live[context_].insert(this);
        ReadNext();
    }

    // Called on the connection's thread when the server drains.
    void CloseIfIdle() {
        // Idle means waiting for a request of which no byte has arrived. A connection in the
        // middle of a request is left alone and closes after its reply. Closing the socket ends
        // the pending read, whose handler then releases the connection.
        if (reading_ && (!parser_ || !parser_->got_some()) && buffer_.size() == 0) {
            beast::error_code ec;
            stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
            stream_.socket().close(ec);
        }
    }

private:
    void ReadNext() {
        if (server_.draining) return Close();
        // A parser handles one message, so each request gets a new one. buffer_ is kept, because
        // it may already hold the start of the next request.
        parser_.emplace();
        parser_->body_limit(server_.options.bodyLimit);
        reading_ = true;
        // One deadline for the whole request, not for each read: a body that takes longer than
        // idleSeconds to arrive is cut off too.
        stream_.expires_after(std::chrono::seconds(server_.options.idleSeconds));
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t n) { self->OnRead(ec, n); });
    }

    void OnRead(beast::error_code ec, std::size_t bytes) {
        reading_ = false;
        // The clock starts when the read has finished, so the logged time covers handling and
        // writing the reply but not the upload.
        start_ = std::chrono::steady_clock::now();
        // The client has left, the deadline has passed or the socket was closed here: nobody is
        // left to answer, so there is no reply, metric or log line.
        if (ec == http::error::end_of_stream || ec == net::error::operation_aborted ||
            ec == beast::error::timeout || ec == net::error::connection_reset ||
            ec == net::error::bad_descriptor)
            return Close();
        bytesIn_ = bytes;
        if (ec == http::error::body_limit) {
            // Must be set before Fail, since OnWrite looks at it once the 413 is sent.
            linger_ = true;
            return Fail(413, "request body too large\n");
        }
        if (ec) return Fail(400, "malformed request\n");
        // The read deadline is still running and would otherwise cut off a reply that the store
        // takes long to produce.
        stream_.expires_never();

        auto& req = parser_->get();
        Request request;
        request.post = req.method() == http::verb::post;
        request.get = req.method() == http::verb::get;
        std::string_view target(req.target().data(), req.target().size());
        // "/a?b=1" gives "/a"; without a '?' find returns npos and the whole target is kept.
        request.path = std::string(target.substr(0, target.find('?')));
        request.authorization = std::string(req[http::field::authorization]);
        // Repeated headers form one list, joined in order: "a" and "b" become "a,b". The address
        // is worked out again for each request, because one proxy connection can carry requests of
        // several clients.
        if (!server_.options.trustedProxies.Empty()) {
            std::string forwarded;
            for (auto [it, end] = req.equal_range("X-Forwarded-For"); it != end; ++it)
                forwarded += (forwarded.empty() ? "" : ",") + std::string(it->value());
            remote_ = server_.options.trustedProxies.ClientAddress(peer_, forwarded);
        }
        request.remote = remote_;
        request.body = std::move(req.body());
        keepAlive_ = req.keep_alive();
        version_ = req.version();
        method_ = std::string(req.method_string());
        path_ = request.path;
        endpoint_ = std::string(EndpointName(request.path));

        // The reply may come from a store thread: hold the context's work and post back.
        auto ex = net::prefer(stream_.get_executor(), net::execution::outstanding_work.tracked);
        // `self` is moved into the posted call so the last reference always drops on this thread.
        server_.service.Handle(std::move(request), [self = shared_from_this(), ex](Reply reply) mutable {
            // post never runs the callback inline, so Write starts from the connection's own event
            // loop even when the service replies before Handle returns. The tracked executor keeps
            // that loop running after Drain has dropped its guard.
            net::post(ex, [self = std::move(self), reply = std::move(reply)]() mutable {
                self->Write(std::move(reply));
            });
        });
    }

    // Answers a request that could not be read, without calling the service. The parser may have
    // stopped inside the header; method and path are then logged empty.
    void Fail(unsigned status, std::string body) {
        keepAlive_ = false; // the rest of the request is unread; the stream cannot be resynchronised
        version_ = 11;
        method_ = parser_ && parser_->is_header_done() ? std::string(parser_->get().method_string()) : "";
        path_ = parser_ && parser_->is_header_done() ? std::string(parser_->get().target()) : "";
        path_ = path_.substr(0, path_.find('?'));
        endpoint_ = std::string(EndpointName(path_));
        Write(Reply{status, std::move(body), {}});
    }

    void Write(Reply reply) {
        // async_write keeps only a reference to the response, so the handler's shared_ptr holds it
        // until the write is done.
        auto res = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(reply.status), version_);
        res->set(http::field::server, "aquarium-server");
        res->set(http::field::content_type, "text/plain; charset=utf-8");
        // set replaces an existing field, so a content type among the reply's headers takes the
        // place of the default above.
        for (auto& [name, value] : reply.headers) res->set(name, value);
        // While draining, the reply tells the client that the connection closes, so keep-alive
        // cannot hold up the shutdown.
        res->keep_alive(keepAlive_ && !server_.draining);
        res->body() = std::move(reply.body);
        // Derives Content-Length from the body, so it has to come after the body is set.
        res->prepare_payload();
        status_ = reply.status;
        http::async_write(stream_, *res,
                          [self = shared_from_this(), res](beast::error_code ec, std::size_t n) {
                              self->OnWrite(ec, n, res->keep_alive());
                          });
    }

    // Ends one request's cycle: records it, logs it if chosen, then lingers, closes or reads the
    // next request. A failed write is still recorded, with the status that was meant to be sent.
    void OnWrite(beast::error_code ec, std::size_t bytesOut, bool keepAlive) {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        server_.metrics.Record(endpoint_, status_, seconds);
        char timing[32];
        std::snprintf(timing, sizeof timing, "%.3f", seconds * 1000);
        if (server_.ShouldLog(status_))
            LogLine("info", "\"msg\":\"request\",\"remote\":\"" + JsonEscape(remote_) + "\",\"method\":\"" +
                                JsonEscape(method_) + "\",\"path\":\"" + JsonEscape(path_.substr(0, 200)) +
                                "\",\"endpoint\":\"" + endpoint_ + "\",\"status\":" +
                                std::to_string(status_) + ",\"bytes_in\":" + std::to_string(bytesIn_) +
                                ",\"bytes_out\":" + std::to_string(bytesOut) + ",\"ms\":" + timing);
        if (!ec && linger_) return Linger();
        if (ec || !keepAlive) return Close();
        ReadNext();
    }

    // After refusing an oversized body, read and drop what the client is still sending for a
    // short while: closing at once would reset the connection and the client could lose the 413.
    void Linger() {
        beast::error_code ec;
        // Ends the sending side only: the client sees the reply is complete while its own data can
        // still be read.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        // DrainSome does not renew this deadline, so the two seconds cover the whole linger
        // however steadily data arrives.
        stream_.expires_after(std::chrono::seconds(2));
        DrainSome();
    }
    void DrainSome() {
        discard_.resize(64 * 1024);
        stream_.async_read_some(
            net::buffer(discard_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                self->drained_ += n;
                // Also bounds the volume: with a bodyLimit of 1 MiB, reading stops once more than
                // 5 MiB have been dropped.
                if (ec || self->drained_ > 4 * self->server_.options.bodyLimit + (1 << 20))
                    return self->Close();
                self->DrainSome();
            });
    }

    // Errors are ignored because the peer may have closed first. The object itself goes only when
    // the last handler holding it is done.
    void Close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.socket().close(ec);
    }

    HttpServer::Impl& server_;
    std::size_t context_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    net::ip::address peer_;
    std::string remote_, method_, path_, endpoint_;
    std::chrono::steady_clock::time_point start_;
    std::size_t bytesIn_ = 0;
    unsigned status_ = 0, version_ = 11;
    bool keepAlive_ = true, reading_ = false, linger_ = false;
    std::vector<char> discard_;
    std::size_t drained_ = 0;
};

// ---- the server

std::optional<RequestLog> ParseRequestLog(std::string_view text) {
    using Mode = RequestLog::Mode;
    if (text == "all") return RequestLog{Mode::All, 1};
    if (text == "errors") return RequestLog{Mode::Errors, 1};
    if (text == "off") return RequestLog{Mode::Off, 1};
    constexpr std::string_view prefix = "sample=";
    if (!text.starts_with(prefix)) return std::nullopt;
    std::string_view n = text.substr(prefix.size());
    // Nine digits at most, so stoul cannot overflow and the value fits a 32-bit unsigned:
    // 999999999 is below 4294967295. The digit check also refuses signs and spaces, which stoul
    // would accept.
    if (n.empty() || n.size() > 9 || n.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    unsigned every = static_cast<unsigned>(std::stoul(std::string(n)));
    // ShouldLog takes a remainder by this number, so 0 must not get through.
    if (every == 0) return std::nullopt;
    return RequestLog{Mode::Sample, every};
}

// Runs on contexts[0], the acceptor's.
void HttpServer::Impl::Accept() {
    if (draining) return;
    // At the limit nothing is accepted until a connection closes. Both this function and
    // ConnectionClosed clear the flag with exchange, so only the one that finds it true goes on,
    // and two accept loops cannot start.
    if (connections >= maxConnections) {
        acceptPaused = true;
        // A connection may have closed between the check and the flag: then go on here.
        if (connections >= maxConnections || !acceptPaused.exchange(false)) return;
    }
    // Hands out the contexts in turn: with two of them 0, 1, 0, 1.
    std::size_t index = nextContext++ % contexts.size();
    // The new socket is tied to contexts[index], but this handler runs on the acceptor's context,
    // contexts[0].
    acceptor->async_accept(*contexts[index], [this, index](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            // Drain has closed the acceptor, so the loop ends here without a retry.
            if (ec == net::error::operation_aborted || !acceptor->is_open()) return;
            return OnAcceptError(ec);
        } else {
            // Counted here rather than when the connection starts, so the Accept call below
            // already sees it. The connection's destructor takes it off again.
            ++connections;
            beast::error_code ignored;
            // Small replies must leave at once, not wait for an acknowledgement (Nagle).
            socket.set_option(tcp::no_delay(true), ignored);
            // The socket belongs to contexts[index]; start it on that context's thread.
            net::post(*contexts[index], [this, index, s = std::move(socket)]() mutable {
                std::make_shared<Connection>(*this, index, std::move(s))->Start();
            });
        }
        if (!draining) Accept();
    });
}

// Out of file descriptors (or another failure that repeats at once): retrying at once spins a
// core and floods the log while the clients keep waiting. Wait a little, and say it once a second.
void HttpServer::Impl::OnAcceptError(const beast::error_code& ec) {
    // Counts the failures since the last log line, so the line also reports those that were not
    // logged.
    ++acceptErrors;
    auto now = std::chrono::steady_clock::now();
    if (now - lastAcceptLog >= std::chrono::seconds(1)) {
        LogLine("error", "\"msg\":\"accept failed\",\"error\":\"" + JsonEscape(ec.message()) +
                             "\",\"count\":" + std::to_string(acceptErrors) +
                             ",\"connections\":" + std::to_string(connections.load()));
        lastAcceptLog = now;
        acceptErrors = 0;
    }
    // Drain does not cancel this timer: it fires within its 50 ms and Accept returns at once
    // because draining is set.
    acceptRetry->expires_after(std::chrono::milliseconds(50));
    acceptRetry->async_wait([this](beast::error_code timerEc) {
        if (!timerEc) Accept();
    });
}

// Runs on any connection's thread.
void HttpServer::Impl::ConnectionClosed() {
    // The count drops before the flag is read, while Accept sets the flag before it reads the
    // count again, so at least one side notices the other. Accept is posted because the acceptor
    // belongs to contexts[0].
    if (--connections < maxConnections && acceptPaused.exchange(false))
        net::post(*contexts[0], [this] { Accept(); });
}

void HttpServer::Impl::Drain() {
    // A second signal or Stop finds the flag set and does nothing.
    if (draining.exchange(true)) return;
    LogLine("info", "\"msg\":\"stopping: finishing requests in flight\"");
    beast::error_code ec;
    // Completes the pending accept with operation_aborted, which ends the accept loop.
    acceptor->close(ec);
    for (std::size_t i = 0; i < contexts.size(); ++i) {
        // Each live set may be touched only on its own thread, so the idle connections are closed
        // there. The task is posted before the guard is dropped, so run() cannot return without
        // doing it.
        net::post(*contexts[i], [this, i] {
            // Copy first: closing a connection may destroy it and edit the set.
            std::vector<Connection*> now(live[i].begin(), live[i].end());
            // Closing one connection may destroy another in the copy, so a pointer is used only
            // while the set still holds it.
            for (Connection* c : now)
                if (live[i].count(c)) c->CloseIfIdle();
        });
        guards[i].reset();
    }
}

HttpServer::HttpServer(HttpOptions options, SaveService& service, Metrics& metrics)
    : impl_(std::make_unique<Impl>(std::move(options), service, metrics)) {}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
HttpServer::~HttpServer() = default;

// Prepares everything Run needs: the connection limit, the retry timer and a listening acceptor.
// The acceptor is stored in impl_ only once it listens, so a failure on the way leaves none
// behind.
void HttpServer::Listen() {
    auto& o = impl_->options;
    // Every connection is a descriptor: take all the system allows, and serve no more
    // connections than fit beside the database's files and the listener.
    rlimit files{};
    // Raises the soft limit to the hard one, then reads it back, since setrlimit may be refused
    // and the limit in force is what counts.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
    }
    constexpr rlim_t kReserve = 64;
    // A limit of 1024 leaves 960 connections; at 128 or below, or when the limit could not be
    // read, 64 are assumed.
    std::size_t fit =
        files.rlim_cur > 2 * kReserve ? static_cast<std::size_t>(files.rlim_cur - kReserve) : 64;
    // An unlimited setting would give a meaningless huge number, so it is replaced by 1048576.
    if (files.rlim_cur == RLIM_INFINITY) fit = 1 << 20;
    // A configured maximum is taken as it is, without comparing it to the file limit.
    impl_->maxConnections = o.maxConnections ? o.maxConnections : fit;
    impl_->acceptRetry = std::make_unique<net::steady_timer>(*impl_->contexts[0]);
    beast::error_code ec;
    auto address = net::ip::make_address(o.host, ec);
    if (ec) throw std::runtime_error("bad listen address " + o.host + ": " + ec.message());
    tcp::endpoint endpoint(address, o.port);
    auto acceptor = std::make_unique<tcp::acceptor>(*impl_->contexts[0]);
    std::string where = o.host + ":" + std::to_string(o.port);
    if (acceptor->open(endpoint.protocol(), ec); ec)
        throw std::runtime_error("cannot open socket: " + ec.message());
    // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
    acceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (acceptor->bind(endpoint, ec); ec)
        throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    if (acceptor->listen(net::socket_base::max_listen_connections, ec); ec)
        throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    // With port 0 the system picks a free one; reading it back puts the real number in the port
    // file and the log.
    o.port = acceptor->local_endpoint().port();
    impl_->acceptor = std::move(acceptor);
    if (!o.portFile.empty()) {
        std::string tmp = o.portFile + ".tmp";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the rename, and a process waiting for the port file never reads half a number.
        std::ofstream(tmp) << o.port << "\n";
        std::rename(tmp.c_str(), o.portFile.c_str());
    }
    LogLine("info", "\"msg\":\"listening\",\"listener\":\"" + JsonEscape(o.name) + "\",\"address\":\"" +
                        JsonEscape(o.host) + "\",\"port\":" + std::to_string(o.port) +
                        ",\"threads\":" + std::to_string(impl_->contexts.size()) +
                        ",\"max_connections\":" + std::to_string(impl_->maxConnections));
}

void HttpServer::Stop() {
    Impl* impl = impl_.get();
    // Drain uses the acceptor, so it has to run on contexts[0]. This only queues it and returns
    // without waiting for connections to finish.
    net::post(*impl->contexts[0], [impl] { impl->Drain(); });
}

// Listen must have succeeded first, because Accept uses the acceptor it creates.
void HttpServer::Run() {
    auto& impl = *impl_;
    // The handlers are in place before the first accept, so a signal that arrives from then on
    // drains the server instead of killing the process.
    impl.signals = std::make_unique<net::signal_set>(*impl.contexts[0], SIGTERM, SIGINT);
    impl.signals->async_wait([&impl](beast::error_code ec, int) {
        if (!ec) impl.Drain();
    });
    impl.Accept();
    std::vector<std::thread> threads;
    // The calling thread serves contexts[0] itself, so n contexts need n - 1 more threads.
    for (std::size_t i = 1; i < impl.contexts.size(); ++i)
        threads.emplace_back([&impl, i] { impl.contexts[i]->run(); });
    impl.contexts[0]->run();
    // Other contexts may still be finishing requests when contexts[0] runs out of work.
    for (auto& t : threads) t.join();
}

} // namespace aqs
