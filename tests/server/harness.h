// Test harness: a real aquarium-server process on a free loopback port, a small blocking HTTP
// client, and signed assertions made with the keys the server's own keygen wrote.
#pragma once

#include "server/auth.h"

#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace aqt {

struct Response {
    unsigned status = 0;
    std::string body;
    std::map<std::string, std::string> headers; // names in lower case
    std::string Header(const std::string& lower) const {
        auto it = headers.find(lower);
        return it == headers.end() ? "" : it->second;
    }
};

// One keep-alive connection.
class Client {
public:
    explicit Client(unsigned short port);
    Response Send(const std::string& method, const std::string& path, const std::string& body,
                  const std::vector<std::pair<std::string, std::string>>& headers = {});
    bool Open() const { return open_; }

private:
    boost::asio::io_context ioc_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    bool open_ = false;
};

// Form body from name/value pairs, each value percent-encoded.
std::string Form(const std::vector<std::pair<std::string, std::string>>& fields);

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct ExitStatus {
    bool exited = false;
    int code = -1;
    int signal = 0;
};

class ServerProcess {
public:
    // Starts the server with the given flags plus --listen 127.0.0.1:0 and a port file, and waits
    // (bounded) for it to listen. `ok` is false when it exited instead.
    ServerProcess(const std::string& dir, std::vector<std::string> args,
                  const std::vector<std::string>& env = {});
    ~ServerProcess();
    bool ok() const { return port_ != 0; }
    unsigned short port() const { return port_; }
    void Signal(int sig);
    ExitStatus Wait(int timeoutMs = 15000);
    std::string Log() const;

private:
    int pid_ = -1;
    unsigned short port_ = 0;
    std::string logPath_;
    std::optional<ExitStatus> status_;
};

// Runs aquarium-server to completion with the given arguments.
ExitStatus RunServerCommand(const std::vector<std::string>& args, std::string* output = nullptr,
                            const std::vector<std::string>& env = {});

std::string ServerBinary();

// The three services' key pairs, written once per test process by `aquarium-server keygen`.
struct Keys {
    std::string dir;
    std::array<std::array<unsigned char, 64>, 3> secret{};
};
const Keys& TestKeys();

std::string Assertion(aqs::Service s, const std::string& id, std::int64_t time);
std::int64_t Now();

// Where the store under test lives: a fresh SQLite file, or a fresh PostgreSQL database when
// AQ_TEST_PG_HOST and AQ_TEST_PG_PORT name a running cluster.
bool UsingPostgres();
std::string FreshDatabase(const std::string& dir);

} // namespace aqt
