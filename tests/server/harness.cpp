/*
 * Supplies server tests with an HTTP client, temporary directories, server processes, signing keys
 * and databases. Both long-running servers and one-off commands start through Spawn, which sends
 * their output to a file. A ServerProcess learns its port from a file the server writes, and a
 * Client can then connect to that port. TestKeys runs the server's own keygen command once, and
 * Assertion signs with the secrets it read.
 */
#include "tests/server/harness.h"

#include "server/form.h"

#include <libpq-fe.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace aqt {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// A failed connect does not throw: open_ becomes false, and Send then returns a Response left at
// its defaults.
Client::Client(unsigned short port) : stream_(ioc_) {
    beast::error_code ec;
    stream_.socket().connect({net::ip::make_address("127.0.0.1"), port}, ec);
    open_ = !ec;
}

// Sends one request over the connection opened by the constructor and waits for the reply. The
// connection and buffer_ are kept between calls, since a read may take in bytes beyond the current
// reply. Once open_ is false it stays so; a test that wants to go on needs a new Client.
Response Client::Send(const std::string& method, const std::string& path, const std::string& body,
                      const std::vector<std::pair<std::string, std::string>>& headers) {
    Response out;
    if (!open_) return out;
    http::request<http::string_body> req(http::string_to_verb(method), path, 11);
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/x-www-form-urlencoded");
    // Applied after the two fields above, and set replaces a field of the same name, so a caller
    // can override the host or content type.
    for (auto& [k, v] : headers) req.set(k, v);
    req.body() = body;
    req.prepare_payload();
    beast::error_code ec;
    stream_.expires_after(std::chrono::seconds(30));
    http::write(stream_, req, ec); // a server refusing the body may stop reading it: still read the reply
    http::response_parser<http::string_body> parser;
    // Allows replies up to 64 MiB; Beast's default limit for a response body is lower, at 8 MB.
    parser.body_limit(64 << 20);
    http::read(stream_, buffer_, parser, ec);
    if (ec) {
        open_ = false;
        return out;
    }
    auto& res = parser.get();
    out.status = res.result_int();
    out.body = res.body();
    for (auto& f : res) {
        std::string name(f.name_string());
        // Header names ignore case in HTTP, so they are stored in lower case and tests must look
        // them up that way. The cast to unsigned char matters because tolower is undefined for
        // negative values.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.headers[name] = std::string(f.value());
    }
    if (!res.keep_alive()) open_ = false;
    return out;
}

std::string Form(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (auto& [k, v] : fields) {
        if (!out.empty()) out += '&';
        out += aqs::FormEncode(k) + "=" + aqs::FormEncode(v);
    }
    return out;
}

TempDir::TempDir() {
    // mkdtemp writes the name it chose over the six X characters, so it needs this writable
    // string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "aqs-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code is used because a destructor must not throw.
    std::filesystem::remove_all(path_, ec);
}

std::string ServerBinary() {
    return AQ_SERVER_BINARY;
}

namespace {

// Starts the server binary with standard output and error going to outPath and returns its process
// id. The caller has to collect the process with waitpid.
int Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
          const std::string& outPath) {
    std::vector<char*> argv;
    std::string bin = ServerBinary();
    argv.push_back(bin.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envs;
    // Inherited variables starting with AQUARIUM_ are dropped, so settings from the developer's
    // shell do not change a test; the ones in env are added afterwards.
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 9) != "AQUARIUM_") envs.emplace_back(*e);
    for (auto& e : env) envs.push_back(e);
    // Pointers are taken only once envs is complete, because adding another string could move the
    // earlier ones and leave the pointers dangling.
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The file is opened once for each stream, with separate positions. O_APPEND makes every write
    // go to the end, so the two streams do not overwrite each other.
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) throw std::runtime_error("cannot start " + bin);
    return pid;
}

// Splits a waitpid status: an exit with code 3 gives exited true and code 3, while death by
// SIGKILL leaves exited false and sets signal to 9.
ExitStatus Decode(int status) {
    ExitStatus s;
    if (WIFEXITED(status)) {
        s.exited = true;
        s.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        s.signal = WTERMSIG(status);
    }
    return s;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::atomic<int> counter{0};

} // namespace

ServerProcess::ServerProcess(const std::string& dir, std::vector<std::string> args,
                             const std::vector<std::string>& env) {
    // The number is unique within the test process, so several servers can share one directory
    // without sharing a port file or log.
    int n = counter++;
    std::string portFile = dir + "/port" + std::to_string(n);
    logPath_ = dir + "/server" + std::to_string(n) + ".log";
    bool hasListen = false;
    for (auto& a : args) hasListen |= a == "--listen";
    if (!hasListen) {
        args.push_back("--listen");
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // the port file tells which one it was.
        args.push_back("127.0.0.1:0");
    }
    args.push_back("--port-file");
    args.push_back(portFile);
    pid_ = Spawn(args, env, logPath_);
    for (int i = 0; i < 1000; ++i) { // at most 10 s
        std::ifstream in(portFile);
        unsigned p = 0;
        if (in >> p && p) {
            port_ = static_cast<unsigned short>(p);
            // Log lines are written in batches; wait for the start-up lines before going on.
            for (int j = 0; j < 300 && Log().find("\"msg\":\"listening\"") == std::string::npos; ++j)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        int status = 0;
        // A server that exits during start-up is collected here and its status kept for Wait. With
        // status_ set, Signal and the destructor no longer use the process id, which the system
        // may give to another process.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = Decode(status);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ServerProcess::~ServerProcess() {
    // A server still running is killed and then collected, so that it does not stay behind as a
    // zombie. SIGKILL cannot be caught or ignored.
    if (!status_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        int status;
        waitpid(pid_, &status, 0);
    }
}

void ServerProcess::Signal(int sig) {
    if (!status_) kill(pid_, sig);
}

// Polls every 10 ms and looks at least once, even with a timeout of 0; a timeout of 50 gives up to
// six looks. If time runs out the result is a default ExitStatus and status_ stays empty, so Wait
// can be called again.
ExitStatus ServerProcess::Wait(int timeoutMs) {
    for (int waited = 0; !status_ && waited <= timeoutMs; waited += 10) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = Decode(status);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_.value_or(ExitStatus{});
}

std::string ServerProcess::Log() const {
    return ReadFile(logPath_);
}

// For commands that end by themselves, as the wait has no time limit. The output is read after the
// process has ended, so it is complete, and before dir is removed.
ExitStatus RunServerCommand(const std::vector<std::string>& args, std::string* output,
                            const std::vector<std::string>& env) {
    TempDir dir;
    std::string out = dir.path() + "/out";
    int pid = Spawn(args, env, out);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output) *output = ReadFile(out);
    return Decode(status);
}

const Keys& TestKeys() {
    // Declared before keys and kept for the life of the program, so the key files remain available
    // to servers started by later tests.
    static TempDir dir;
    static Keys keys = [] {
        Keys k;
        k.dir = dir.path() + "/keys";
        if (RunServerCommand({"keygen", "--dir", k.dir}).code != 0) throw std::runtime_error("keygen failed");
        for (std::size_t i = 0; i < 3; ++i) {
            std::string error;
            auto sk = aqs::ReadSecretKeyFile(
                k.dir + "/" + std::string(aqs::ServiceName(aqs::kServices[i])) + ".secret", error);
            if (!sk) throw std::runtime_error(error);
            k.secret[i] = *sk;
        }
        return k;
    }();
    return keys;
}

std::string Assertion(aqs::Service s, const std::string& id, std::int64_t time) {
    // The secrets are stored in the order of aqs::kServices but picked by the enum's value, so the
    // two orders must agree.
    return aqs::SignAssertion(s, id, time, TestKeys().secret[static_cast<std::size_t>(s)]);
}

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool UsingPostgres() {
    return std::getenv("AQ_TEST_PG_HOST") && std::getenv("AQ_TEST_PG_PORT");
}

// Gives either a file path inside dir or a PostgreSQL connection string, depending on the
// environment.
std::string FreshDatabase(const std::string& dir) {
    if (!UsingPostgres()) return dir + "/store.db";
    std::string base = std::string("host=") + std::getenv("AQ_TEST_PG_HOST") +
                       " port=" + std::getenv("AQ_TEST_PG_PORT") + " user=postgres";
    static std::atomic<int> n{0};
    // The process id and a counter keep names apart between test programs sharing one database
    // server: the second call in process 812 gives aqt_812_1.
    std::string name = "aqt_" + std::to_string(getpid()) + "_" + std::to_string(n++);
    // CREATE DATABASE has to be sent from a connection to an existing database, here postgres.
    PGconn* c = PQconnectdb((base + " dbname=postgres").c_str());
    if (PQstatus(c) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(c));
    PQclear(PQexec(c, ("CREATE DATABASE " + name).c_str()));
    PQfinish(c);
    return base + " dbname=" + name;
}

} // namespace aqt
