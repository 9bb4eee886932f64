// The server at its limits, over loopback: a database too slow to keep up, a stream of saves
// against the SQLite log, the file-descriptor limit, and clients behind a proxy.
// Sections: fixture, a slow database, a stream of saves, request logging, connections, proxies.
#include "tests/server/harness.h"

#include "server/proxy.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace aqt {
namespace {

// ---- fixture

using Clock = std::chrono::steady_clock;

struct Session {
    std::int64_t player = 0;
    std::string token;
};

class LimitsTest : public ::testing::Test {
protected:
    void Start(const std::vector<std::string>& extra = {}, const std::vector<std::string>& env = {}) {
        server.reset();
        std::vector<std::string> args{"--db",      db,  "--keys-dir",   TestKeys().dir,
                                      "--threads", "2", "--login-rate", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<ServerProcess>(dir.path(), args, env);
        ASSERT_TRUE(server->ok()) << server->Log();
    }

    Response Post(const std::string& path, const std::string& body,
                  std::vector<std::pair<std::string, std::string>> headers = {}) {
        Client c(server->port());
        return c.Send("POST", path, body, headers);
    }

    // An assertion makes one login: each is signed over a second of its own, minutes ago and
    // still valid (the count only goes up while the clock does too).
    static std::string LoginBody(const std::string& gp) {
        static int n = 0;
        return Form({{"gp_id", gp},
                     {"fb_id", "NotSet"},
                     {"gc_id", "NotSet"},
                     {"gp_assertion", Assertion(aqs::Service::Gp, gp, Now() - 290 + n++ % 250)}});
    }

    Session Login(const std::string& gp) {
        Response r = Post("/velmora/login/", LoginBody(gp));
        EXPECT_EQ(r.status, 200u) << r.body;
        return {r.status == 200 ? std::stoll(r.body) : 0, r.Header("aquarium-session")};
    }

    static std::string SaveBody(const Session& s, const std::string& data) {
        return Form({{"data", data}, {"user_id", std::to_string(s.player)}});
    }
    Response Save(const Session& s, const std::string& data) {
        return Post("/velmora/save/", SaveBody(s, data), {{"Authorization", "Bearer " + s.token}});
    }

    TempDir dir;
    std::string db = FreshDatabase(dir.path());
    std::unique_ptr<ServerProcess> server;
};

// ---- a slow database

// Makes every save wait on the database for longer than the server's time limit: another
// connection holding SQLite's write lock, or a trigger sleeping in each PostgreSQL insert.
class SlowDatabase {
public:
    explicit SlowDatabase(const std::string& target) {
        if (UsingPostgres()) {
            pg_ = PQconnectdb(target.c_str());
            Exec("CREATE FUNCTION aqt_slow() RETURNS trigger AS $$ BEGIN PERFORM pg_sleep(3); RETURN NEW; "
                 "END $$ LANGUAGE plpgsql");
            Exec("CREATE TRIGGER aqt_slow BEFORE INSERT ON saves FOR EACH ROW EXECUTE FUNCTION aqt_slow()");
        } else {
            sqlite3_open(target.c_str(), &lite_);
            EXPECT_EQ(sqlite3_exec(lite_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
    }
    ~SlowDatabase() { Release(); }
    void Release() {
        if (pg_) {
            Exec("DROP TRIGGER aqt_slow ON saves");
            PQfinish(pg_);
            pg_ = nullptr;
        }
        if (lite_) {
            sqlite3_exec(lite_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(lite_);
            lite_ = nullptr;
        }
    }

private:
    void Exec(const char* sql) {
        PGresult* r = PQexec(pg_, sql);
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
        PQclear(r);
    }
    PGconn* pg_ = nullptr;
    sqlite3* lite_ = nullptr;
};

TEST_F(LimitsTest, ASlowDatabaseGetsQuick503sWithRetryAfterAndRecovers) {
    Start({"--queue-limit", "4", "--db-timeout", "1", "--db-threads", "2"});
    Session s = Login("g-slow");
    SlowDatabase slow(db);

    constexpr int kClients = 24;
    std::vector<Response> replies(kClients);
    std::vector<double> seconds(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            auto t0 = Clock::now();
            replies[i] = Save(s, "slow " + std::to_string(i));
            seconds[i] = std::chrono::duration<double>(Clock::now() - t0).count();
        });
    for (auto& c : clients) c.join();
    int quick = 0;
    for (int i = 0; i < kClients; ++i) {
        // Admitted jobs stop at the time limit (one after another on the player's row, at
        // most the queue's four); the rest are refused without waiting.
        EXPECT_EQ(replies[i].status, 503u) << replies[i].body;
        EXPECT_EQ(replies[i].Header("retry-after"), "1");
        EXPECT_LT(seconds[i], 5.5);
        quick += seconds[i] < 0.5;
    }
    EXPECT_GE(quick, kClients - 4 - 2); // at most the queue, plus a few that raced their admission

    slow.Release();
    EXPECT_EQ(Save(s, "after").status, 200u);
}

// ---- a stream of saves

TEST_F(LimitsTest, AStreamOfSavesKeepsTheSqliteLogUnderItsLimit) {
    if (UsingPostgres()) GTEST_SKIP() << "the log file is SQLite's";
    constexpr std::int64_t kLimit = 1 << 20;
    Start({"--wal-limit", std::to_string(kLimit)});
    constexpr int kWriters = 4;
    std::vector<Session> sessions;
    for (int i = 0; i < kWriters; ++i) sessions.push_back(Login("g-wal-" + std::to_string(i)));
    std::atomic<bool> stop{false};
    std::atomic<int> saved{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back([&, i] {
            Client c(server->port());
            for (int n = 0; !stop && c.Open() && n < 20000; ++n) {
                Response r = c.Send("POST", "/velmora/save/", SaveBody(sessions[i], std::string(1000, 'w')),
                                    {{"Authorization", "Bearer " + sessions[i].token}});
                if (r.status != 200) break;
                ++saved;
            }
        });
    std::uintmax_t largest = 0;
    for (auto t0 = Clock::now(); Clock::now() - t0 < std::chrono::seconds(4);) {
        std::error_code ec;
        largest = std::max(largest, std::filesystem::file_size(db + "-wal", ec) * !ec);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop = true;
    for (auto& w : writers) w.join();
    ASSERT_GT(saved.load(), 200) << "too few saves to grow the log";
    // The limit plus the batch that crossed it.
    EXPECT_LT(largest, static_cast<std::uintmax_t>(3 * kLimit)) << saved.load() << " saves";
}

// ---- request logging

TEST_F(LimitsTest, RequestLogLinesFollowTheChosenMode) {
    struct Case {
        std::string mode;
        std::size_t lines; // of 6 answered with 200 and 2 with 404
    };
    for (const Case& c : {Case{"all", 8}, Case{"errors", 2}, Case{"off", 0}, Case{"sample=3", 4}}) {
        Start({"--request-log", c.mode});
        Client client(server->port());
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(client.Send("GET", i % 4 == 3 ? "/nowhere" : "/livez", "").status,
                      i % 4 == 3 ? 404u : 200u);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // lines are written in batches
        std::string log = server->Log();
        std::size_t lines = 0;
        for (auto at = log.find("\"msg\":\"request\""); at != std::string::npos;
             at = log.find("\"msg\":\"request\"", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.lines) << c.mode;
    }
    for (const char* bad : {"sometimes", "sample=0", "sample="})
        EXPECT_EQ(RunServerCommand({"--request-log", bad, "--db", db}).code, 2) << bad;
}

// ---- connections

namespace net = boost::asio;

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(LimitsTest, OutOfFileDescriptorsTheServerBacksOffQuietlyAndServesAgain) {
    // The undefined-behaviour sanitizer checks each error code's category through a pipe, which
    // it cannot open without a free descriptor, and then reports every check as a bad object.
    std::string suppressions = dir.path() + "/ubsan.supp";
    std::ofstream(suppressions) << "vptr:boost/system/\n";
    const char* ubsan = std::getenv("UBSAN_OPTIONS");
    Start({}, {"UBSAN_OPTIONS=" + std::string(ubsan ? ubsan : "") + ":suppressions=" + suppressions});
    ASSERT_TRUE(server->LimitFiles(48));
    net::io_context ioc;
    std::vector<std::unique_ptr<net::ip::tcp::socket>> held;
    for (int i = 0; i < 80; ++i) {
        held.push_back(std::make_unique<net::ip::tcp::socket>(ioc));
        boost::system::error_code ec;
        held.back()->connect({net::ip::make_address("127.0.0.1"), server->port()}, ec);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    std::string log = server->Log();
    EXPECT_GE(Count(log, "accept failed"), 1u);
    EXPECT_LE(Count(log, "accept failed"), 5u); // one a second, not one per attempt
    held.clear();
    Client c(server->port());
    EXPECT_EQ(c.Send("GET", "/livez", "").status, 200u) << server->Log().substr(log.size());
}

TEST_F(LimitsTest, ConnectionsPastTheCapWaitUntilOneCloses) {
    Start({"--max-connections", "3"});
    std::vector<std::unique_ptr<Client>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<Client>(server->port()));
        ASSERT_EQ(open.back()->Send("GET", "/livez", "").status, 200u);
    }
    std::atomic<unsigned> status{0};
    std::thread extra([&] { status = Client(server->port()).Send("GET", "/livez", "").status; });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(status.load(), 0u) << "a fourth connection was served past the cap";
    open.pop_back();
    for (int i = 0; i < 300 && status == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(status.load(), 200u);
    extra.join();
}

// ---- proxies

TEST(TrustedProxies, TheClientIsTheRightmostHopThatIsNotATrustedProxy) {
    auto proxies = aqs::TrustedProxies::Parse({"10.0.0.0/8", "192.168.1.7", "fd00::/8"});
    ASSERT_TRUE(proxies);
    struct Case {
        const char* peer;
        const char* forwarded;
        const char* client;
    };
    for (const Case& c : {
             Case{"203.0.113.9", "198.51.100.1", "203.0.113.9"},        // not a proxy: header ignored
             Case{"10.1.2.3", "", "10.1.2.3"},                          // a proxy without the header
             Case{"10.1.2.3", "198.51.100.1", "198.51.100.1"},          // one proxy
             Case{"10.1.2.3", "6.6.6.6, 198.51.100.1", "198.51.100.1"}, // the client's own claim is skipped
             Case{"10.1.2.3", "198.51.100.1,192.168.1.7", "198.51.100.1"}, // two proxies
             Case{"fd00::1", "2001:db8::5", "2001:db8::5"},
             Case{"10.1.2.3", "10.9.9.9, 10.8.8.8", "10.9.9.9"}, // only proxies: the leftmost
             Case{"10.1.2.3", "not-an-address", "10.1.2.3"},
             Case{"192.168.1.8", "198.51.100.1", "192.168.1.8"}, // a bare address is a /32
         }) {
        auto peer = boost::asio::ip::make_address(c.peer);
        EXPECT_EQ(proxies->ClientAddress(peer, c.forwarded), c.client) << c.peer << " " << c.forwarded;
    }
    for (const char* bad : {"10.0.0.0/33", "10.0.0/8", "fd00::/129", "10.0.0.0/", "10.0.0.0/8x", ""})
        EXPECT_FALSE(aqs::TrustedProxies::Parse({bad})) << bad;
}

TEST_F(LimitsTest, TheLoginLimitCountsForwardedClientsOnlyFromATrustedProxy) {
    auto login = [&](const std::string& forwarded) {
        return Post("/velmora/login/", LoginBody("g-proxy"), {{"X-Forwarded-For", forwarded}}).status;
    };
    // One login per address: behind the proxy each client has its own, and a client cannot
    // escape its bucket by naming another address left of the proxy's own entry.
    Start({"--login-rate", "0.001", "--login-burst", "1", "--trusted-proxy", "10.0.0.0/8,127.0.0.1/32"});
    EXPECT_EQ(login("203.0.113.5"), 200u);
    EXPECT_EQ(login("203.0.113.6"), 200u);
    EXPECT_EQ(login("198.51.100.1, 203.0.113.5"), 429u);
    // A peer that is not a trusted proxy is its own client, whatever the header says.
    Start({"--login-rate", "0.001", "--login-burst", "1", "--trusted-proxy", "10.0.0.0/8"});
    EXPECT_EQ(login("203.0.113.7"), 200u);
    EXPECT_EQ(login("203.0.113.8"), 429u);
    EXPECT_EQ(RunServerCommand({"--trusted-proxy", "10.0.0.0/40", "--db", db}).code, 2);
}

} // namespace
} // namespace aqt
