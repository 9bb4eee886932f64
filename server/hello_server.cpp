// A minimal responder on the same network design as aquarium-server (Beast, one io_context per
// thread, keep-alive, TCP_NODELAY): the ceiling the load test compares the server against.
// Usage: aq-hello-server PORT THREADS [REPLY_BYTES]
#include <functional>
#include <optional>
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// One keep-alive connection that alternates between Read and Write. The pending handler holds the
// shared pointer, so the object goes away by itself once a read or write fails or the client does
// not want to keep the connection.
class Conn : public std::enable_shared_from_this<Conn> {
public:
    Conn(tcp::socket s, const std::string& reply) : stream_(std::move(s)), reply_(reply) {
        buffer_.reserve(64 * 1024); // as the server does: a read per 64 KB, not per 512 bytes
    }
    void Read() {
        // A Beast parser handles a single message, so each request gets a new one; buffer_ stays,
        // as it may already hold the start of the next request.
        parser_.emplace();
        parser_->body_limit(1 << 20);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec) return;
                             self->Write();
                         });
    }

private:
    void Write() {
        auto res =
            std::make_shared<http::response<http::string_body>>(http::status::ok, parser_->get().version());
        res->set(http::field::content_type, "text/plain");
        res->keep_alive(parser_->get().keep_alive());
        res->body() = reply_;
        res->prepare_payload();
        // async_write keeps only a reference to the message, so the handler owns res until the
        // write is done.
        http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
            if (!ec && res->keep_alive()) self->Read();
        });
    }
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    // The string lives in main, declared before the contexts, so it outlives them and their
    // handlers.
    const std::string& reply_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: aq-hello-server PORT|0 THREADS [REPLY_BYTES]\n";
        return 2;
    }
    auto port = static_cast<unsigned short>(std::atoi(argv[1]));
    int threads = std::max(1, std::atoi(argv[2]));
    std::string reply =
        argc > 3 ? std::string(static_cast<std::size_t>(std::atol(argv[3])), 'x') : "Hello, world\n";
    std::vector<std::unique_ptr<net::io_context>> contexts;
    for (int i = 0; i < threads; ++i) contexts.push_back(std::make_unique<net::io_context>(1));
    tcp::acceptor acceptor(*contexts[0], tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    // Port 0 takes a free one; the caller reads which from this line.
    std::cout << "port " << acceptor.local_endpoint().port() << std::endl;
    std::size_t next = 0;
    // Each accept starts the next one, and next deals connections out in turn: with 2 threads they
    // go to 0, 1, 0, 1. The inner handler copies i because the local is gone when it runs.
    std::function<void()> accept = [&] {
        std::size_t i = next++ % contexts.size();
        acceptor.async_accept(*contexts[i], [&, i](beast::error_code ec, tcp::socket s) {
            if (!ec) {
                s.set_option(tcp::no_delay(true), ec);
                // The accept handler runs on context 0, so the connection is started through its
                // own context and stays on that thread.
                net::post(*contexts[i], [&reply, s = std::move(s)]() mutable {
                    std::make_shared<Conn>(std::move(s), reply)->Read();
                });
            }
            accept();
        });
    };
    accept();
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    // Without a guard run() would return at once on a context that has no connection yet, and its
    // thread would end.
    for (auto& c : contexts) guards.push_back(net::make_work_guard(*c));
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < contexts.size(); ++i) pool.emplace_back([&, i] { contexts[i]->run(); });
    contexts[0]->run();
    for (auto& t : pool) t.join();
}
