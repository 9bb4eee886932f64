// aquarium-server: the save server, and its operator commands (keygen, history, restore, sign,
// backup, migrate).
#include "server/auth.h"
#include "server/db.h"
#include "server/http_server.h"
#include "server/log.h"
#include "server/metrics.h"
#include "server/service.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <ctime>
#include <iostream>
#include <optional>
#include <thread>

#ifndef AQ_VERSION
// Turns the command line and the AQUARIUM_* environment variables into one operator command or a
// running server. main parses everything into ServeFlags and a few locals, then calls the function
// of the chosen subcommand; with none chosen, Serve checks the settings, opens the store, binds
// the listeners and blocks until they stop. Commands that need the database open it themselves,
// with no HTTP server involved. Each function's result becomes the exit code: 2 for a bad setting,
// 3 for a database failure, 4 for a listener that cannot be bound, 1 for other failures.
#define AQ_VERSION "unknown"
#endif

namespace {

using namespace aqs;

// The initial values here are the defaults: AddServeFlags binds each option to its field, and
// capture_default_str copies the value found there into the help text.
struct ServeFlags {
    std::string listen = "127.0.0.1:8080";
    std::string db = "aquarium.db";
    // 1 << 20 is 1,048,576 bytes, 1 MiB.
    std::size_t bodyLimit = 1 << 20;
    int history = 10;
    // Indexed like kServices: keyFiles[i] belongs to kServices[i], in AddServeFlags as in Serve.
    std::array<std::string, 3> keyFiles;
    std::string keysDir;
    // hardware_concurrency may return 0 when the count is unknown, so the floor of 1 keeps at
    // least one network thread.
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int dbThreads = 0; // 0: 2 SQLite readers, or 8 PostgreSQL connections
    // 30 days, or 2,592,000 seconds.
    std::int64_t tokenTtl = 30 * 24 * 3600;
    double loginRate = 5, loginBurst = 20;
    int idleTimeout = 75;
    std::string portFile;
    std::size_t queueLimit = 1024;
    double dbTimeout = 5;
    std::int64_t walLimit = 64 << 20;
    std::string requestLog = "all";
    std::size_t maxConnections = 0;
    std::vector<std::string> trustedProxies;
    std::string metricsListen; // empty: no metrics listener
};

// The options keep references to the fields of f, so f must outlive the parse. A value on the
// command line wins over the environment variable, which wins over the default. The range checks
// run on given values only, which is why a default may lie outside its own range, as 0 does for
// --db-threads.
void AddServeFlags(CLI::App& app, ServeFlags& f) {
    // A flag given twice takes its last value, so a wrapper can append overrides.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--listen", f.listen, "address:port to listen on (port 0 picks a free one)")
        ->envname("AQUARIUM_LISTEN")
        ->capture_default_str();
    app.add_option("--db", f.db,
                   "SQLite file, or a PostgreSQL connection string (postgresql://... or key=value)")
        ->envname("AQUARIUM_DB")
        ->capture_default_str();
    app.add_option("--body-limit", f.bodyLimit, "largest request body in bytes; larger ones get 413")
        ->envname("AQUARIUM_BODY_LIMIT")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 30))
        ->capture_default_str();
    app.add_option("--history", f.history, "saves kept per player")
        ->envname("AQUARIUM_HISTORY")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    // One option per service, so a new entry in kServices gets its flag here. For "gp" this adds
    // --gp-key and AQUARIUM_GP_KEY. The name mapping has two explicit cases and sends everything
    // else to "GC", so it must grow along with kServices.
    for (std::size_t i = 0; i < kServices.size(); ++i) {
        std::string s(ServiceName(kServices[i]));
        std::string upper = s == "gp" ? "GP" : s == "fb" ? "FB" : "GC";
        app.add_option("--" + s + "-key", f.keyFiles[i], "public key file of the " + s + " sign-in service")
            ->envname("AQUARIUM_" + upper + "_KEY");
    }
    app.add_option("--keys-dir", f.keysDir,
                   "folder with <service>.public files, for services without --*-key")
        ->envname("AQUARIUM_KEYS_DIR");
    app.add_option("--threads", f.threads, "network threads")
        ->envname("AQUARIUM_THREADS")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    app.add_option("--db-threads", f.dbThreads,
                   "database reader connections (SQLite) or pool size (PostgreSQL)")
        ->envname("AQUARIUM_DB_THREADS")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    app.add_option("--token-ttl", f.tokenTtl, "seconds a session token stays valid")
        ->envname("AQUARIUM_TOKEN_TTL")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{10} * 365 * 24 * 3600))
        ->capture_default_str();
    app.add_option("--login-rate", f.loginRate, "logins per second per client address (0: no limit)")
        ->envname("AQUARIUM_LOGIN_RATE")
        ->check(CLI::Range(0.0, 1e9))
        ->capture_default_str();
    app.add_option("--login-burst", f.loginBurst, "logins a client address may make at once")
        ->envname("AQUARIUM_LOGIN_BURST")
        ->check(CLI::Range(1.0, 1e9))
        ->capture_default_str();
    app.add_option("--idle-timeout", f.idleTimeout, "seconds before an idle keep-alive connection is closed")
        ->envname("AQUARIUM_IDLE_TIMEOUT")
        ->check(CLI::Range(1, 3600))
        ->capture_default_str();
    app.add_option("--queue-limit", f.queueLimit,
                   "database jobs waiting or running, per queue, before requests get 503")
        ->envname("AQUARIUM_QUEUE_LIMIT")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 20))
        ->capture_default_str();
    app.add_option("--db-timeout", f.dbTimeout,
                   "seconds a database lock wait, statement or connect may take before 503")
        ->envname("AQUARIUM_DB_TIMEOUT")
        ->check(CLI::Range(0.01, 3600.0))
        ->capture_default_str();
    app.add_option("--wal-limit", f.walLimit, "SQLite log bytes past which it is checkpointed and truncated")
        ->envname("AQUARIUM_WAL_LIMIT")
        ->check(CLI::Range(std::int64_t{1} << 16, std::int64_t{1} << 40))
        ->capture_default_str();
    app.add_option("--request-log", f.requestLog, "request log lines: all, errors, off or sample=N")
        ->envname("AQUARIUM_REQUEST_LOG")
        ->check([](const std::string& v) {
            // CLI11 reads an empty string from a check as success and any other text as the error
            // to show. Serve dereferences the parsed result without testing it, relying on this
            // check.
            return ParseRequestLog(v) ? std::string() : std::string("expected all, errors, off or sample=N");
        })
        ->capture_default_str();
    app.add_option("--max-connections", f.maxConnections,
                   "connections served at once (0: the open-file limit less a reserve)")
        ->envname("AQUARIUM_MAX_CONNECTIONS")
        ->capture_default_str();
    // Overrides the take-last policy set above, because the blocks add up: "--trusted-proxy A,B
    // --trusted-proxy C" gives three entries.
    app.add_option("--trusted-proxy", f.trustedProxies,
                   "CIDR blocks of proxies whose X-Forwarded-For names the client (comma-separated)")
        ->envname("AQUARIUM_TRUSTED_PROXY")
        ->delimiter(',')
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check([](const std::string& v) {
            // Parse takes a list, so each entry is checked as a list of one; the message can then
            // name the entry that is wrong.
            return TrustedProxies::Parse({v}) ? std::string()
                                              : std::string("expected a CIDR block, got " + v);
        });
    app.add_option("--metrics-listen", f.metricsListen,
                   "address:port of the separate /metrics listener (default: none; keep it on loopback)")
        ->envname("AQUARIUM_METRICS_LISTEN");
    // Mostly of use with port 0, where the caller cannot know the port beforehand.
    app.add_option("--port-file", f.portFile, "write the bound port to this file once listening");
}

// Splits at the last colon, so an IPv6 address keeps its own: "[::1]:8080" gives host "::1" and
// port 8080. On false, host may already have been changed, so callers must not use the outputs
// then.
bool SplitListen(const std::string& listen, std::string& host, std::uint16_t& port) {
    auto colon = listen.rfind(':');
    if (colon == std::string::npos) return false;
    host = listen.substr(0, colon);
    // Brackets are removed only when something stands between them; "[]" is left as it is.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string p = listen.substr(colon + 1);
    // With only digits and at most five of them, stoul cannot throw or accept a sign or blanks.
    // "99999" still passes here and is turned away by the range test below.
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long v = std::stoul(p);
    if (v > 65535) return false;
    port = static_cast<std::uint16_t>(v);
    // An address without a host, such as ":8080", is refused; listening on every interface has to
    // be spelled out.
    return !host.empty();
}

// The operator commands write for people; the server's own stream is JSON lines only, so its
// start-up errors are log lines too.
int Fail(int code, const std::string& message) {
    std::cerr << "aquarium-server: " << message << "\n";
    return code;
}

// The message may quote a flag value or a path, so it is escaped before it goes into the JSON
// string.
int FailServing(int code, const std::string& message) {
    LogLine("error", "\"msg\":\"" + JsonEscape(message) + "\"");
    return code;
}

// Runs the server until it is stopped. All flags and key files are checked before the store is
// opened, so a bad setting returns 2 without touching the database.
int Serve(const ServeFlags& f) {
    HttpOptions http;
    if (!SplitListen(f.listen, http.host, http.port))
        return FailServing(2, "--listen must be address:port, got \"" + f.listen + "\"");
    http.threads = f.threads;
    http.bodyLimit = f.bodyLimit;
    http.idleSeconds = f.idleTimeout;
    http.portFile = f.portFile;
    // The dereference relies on the check in AddServeFlags having accepted the value; the default
    // "all" is one of the accepted forms. The same goes for the proxy list below, whose entries
    // were checked one by one.
    http.requestLog = *ParseRequestLog(f.requestLog);
    http.maxConnections = f.maxConnections;
    http.trustedProxies = *TrustedProxies::Parse(f.trustedProxies);
    // The metrics listener gets fixed small limits, one thread and 4096-byte bodies, and shares
    // only the idle timeout with the main one.
    HttpOptions metricsHttp;
    metricsHttp.name = "metrics";
    metricsHttp.threads = 1;
    metricsHttp.bodyLimit = 4096;
    metricsHttp.idleSeconds = f.idleTimeout;
    if (!f.metricsListen.empty() && !SplitListen(f.metricsListen, metricsHttp.host, metricsHttp.port))
        return FailServing(2, "--metrics-listen must be address:port, got \"" + f.metricsListen + "\"");

    ServiceConfig config;
    config.historyDepth = f.history;
    config.tokenTtlSeconds = f.tokenTtl;
    config.loginRatePerSecond = f.loginRate;
    config.loginBurst = f.loginBurst;
    // Collects the services without a key as quoted, comma-separated names, for example "fb","gc",
    // ready to stand inside a JSON array.
    std::string keyNote;
    for (std::size_t i = 0; i < kServices.size(); ++i) {
        std::string path = f.keyFiles[i];
        // A service's own key flag wins; the folder only fills in for services without one.
        if (path.empty() && !f.keysDir.empty())
            path = f.keysDir + "/" + std::string(ServiceName(kServices[i])) + ".public";
        // No path at all is allowed and merely leaves this verifier unset. Once a path exists the
        // file must be readable, so with --keys-dir set, a missing <service>.public file stops the
        // start with code 2.
        if (path.empty()) {
            keyNote += std::string(keyNote.empty() ? "" : ",") + "\"" +
                       std::string(ServiceName(kServices[i])) + "\"";
            continue;
        }
        std::string error;
        auto key = ReadPublicKeyFile(path, error);
        if (!key) return FailServing(2, error);
        // The position in verifiers must match the position in kServices.
        config.verifiers[i] = std::make_shared<Ed25519Verifier>(kServices[i], *key);
    }
    if (!keyNote.empty())
        LogLine("warn",
                "\"msg\":\"no public key for these services; their logins are refused\",\"services\":[" +
                    keyNote + "]");

    std::unique_ptr<Store> store;
    try {
        // More readers than two only contend for the SQLite file; PostgreSQL connections each
        // wait a round trip, so more of them keep the server busy.
        int dbThreads = f.dbThreads ? f.dbThreads : IsPostgresTarget(f.db) ? 8 : 2;
        StoreOptions options{f.db, dbThreads};
        options.queueLimit = f.queueLimit;
        // Seconds become whole milliseconds: the default 5 gives 5000, and the smallest allowed
        // value, 0.01, gives 10. The upper bound of 3600 gives 3,600,000, which fits an int.
        options.timeoutMs = static_cast<int>(f.dbTimeout * 1000);
        options.walLimit = f.walLimit;
        store = OpenStore(options);
    } catch (const std::exception& e) {
        return FailServing(3, e.what());
    }
    // Only the kind of backend is logged, not the target, since a PostgreSQL connection string can
    // contain a password.
    LogLine("info", std::string("\"msg\":\"storage\",\"backend\":\"") +
                        (IsPostgresTarget(f.db) ? "postgresql" : "sqlite") + "\"");
    // The objects from here on refer to the store and to these metrics, so the order of
    // declaration matters: locals are destroyed in reverse, servers first, then services, then
    // metrics, then the store.
    Metrics metrics;
    SaveService service(std::move(config), *store, metrics);
    HttpServer server(http, service, metrics);
    // A second service with its own configuration, marked as the metrics listener, works on the
    // same store and the same counters as the main one.
    ServiceConfig metricsConfig;
    metricsConfig.listener = Listener::Metrics;
    SaveService metricsService(std::move(metricsConfig), *store, metrics);
    std::optional<HttpServer> metricsServer;
    if (!f.metricsListen.empty()) metricsServer.emplace(metricsHttp, metricsService, metrics);
    // Both addresses are bound before either server runs, so a port already in use ends the start
    // with code 4 before any request is served.
    try {
        if (metricsServer) metricsServer->Listen();
        server.Listen();
    } catch (const std::exception& e) {
        // The store's threads are already running at this point, so they are stopped before the
        // early return.
        store->Stop();
        return FailServing(4, e.what());
    }
    // Both servers stop on the same SIGTERM or SIGINT; the metrics one is also stopped
    // explicitly, in case the signal came before it was listening for it.
    std::thread metricsThread;
    if (metricsServer) metricsThread = std::thread([&] { metricsServer->Run(); });
    // Blocks until the server stops. The metrics server needs a thread of its own because its Run
    // blocks in the same way.
    server.Run();
    if (metricsServer) {
        metricsServer->Stop();
        // A std::thread still joinable at its destruction terminates the process, so the join has
        // to happen on this path.
        metricsThread.join();
    }
    // Comes last, after both Run calls have returned, so the store outlives the servers that hand
    // it work.
    store->Stop();
    LogLine("info", "\"msg\":\"stopped\"");
    return 0;
}

// Prints tab-separated lines under one header line. A player without saves is reported as an error
// with code 1, so a script can tell that from an empty listing.
int History(const std::string& db, std::int64_t player) {
    try {
        auto conn = ConnectExisting(db);
        auto saves = conn->History(player);
        if (saves.empty()) return Fail(1, "player " + std::to_string(player) + " has no saves");
        std::cout << "version\tsaved (UTC)\tbytes\n";
        for (const SaveInfo& s : saves) {
            std::time_t t = s.created;
            char when[32];
            // The formatted time is 19 characters plus the terminator, well inside the 32 bytes.
            // gmtime gives UTC, as the header promises.
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::gmtime(&t));
            std::cout << s.version << "\t" << when << "\t" << s.size << "\n";
        }
        return 0;
    } catch (const std::exception& e) {
        return Fail(3, e.what());
    }
}

// Without a depth, restore keeps every version: it cannot know how many the server keeps, and
// the server prunes to its own depth at the next save anyway.
int Restore(const std::string& db, std::int64_t player, std::int64_t version, std::optional<int> depth) {
    try {
        auto conn = ConnectExisting(db);
        // Reading the old save, taking the next version number and inserting the copy share one
        // transaction, so either the whole restore is stored or none of it.
        conn->Begin();
        auto data = conn->SaveAt(player, version);
        if (!data) {
            conn->Rollback();
            return Fail(1, "player " + std::to_string(player) + " has no save version " +
                               std::to_string(version) + " (see: aquarium-server history --player " +
                               std::to_string(player) + ")");
        }
        // The old text becomes the newest save; the versions in between stay in the history.
        std::int64_t next = conn->NextVersion(player).value_or(0);
        std::int64_t now = std::time(nullptr);
        conn->InsertSave(player, next, now, *data);
        // Deletes versions below next - depth + 1, which leaves the newest depth numbers. With
        // next 12 and depth 10 the bound is 3, so versions 3 to 12 stay, the restored one among
        // them.
        if (depth) conn->PruneSaves(player, next - *depth + 1);
        conn->Commit();
        std::cout << "restored version " << version << " of player " << player << " as version " << next
                  << "\n";
        return 0;
    } catch (const std::exception& e) {
        return Fail(3, e.what());
    }
}

int Backup(const std::string& db, const std::string& to) {
    // Tested before anything is opened, because a connection string is not a file that could be
    // copied.
    if (IsPostgresTarget(db))
        return Fail(2, "backup copies SQLite files; for PostgreSQL use pg_dump (docs/operations.md)");
    try {
        BackupSqlite(db, to);
    } catch (const std::exception& e) {
        return Fail(3, e.what());
    }
    std::cout << "backed up " << db << " to " << to << "\n";
    return 0;
}

int Migrate(const std::string& db) {
    // Opening the store applies the pending steps (under the advisory lock on PostgreSQL, so
    // instances starting meanwhile wait) and refuses a schema newer than this build knows.
    try {
        // One reader is enough, as no job is submitted; only the work done while opening matters.
        auto store = OpenStore(StoreOptions{db, 1});
        store->Stop();
    } catch (const std::exception& e) {
        return Fail(3, e.what());
    }
    std::cout << "schema at version "
              << (IsPostgresTarget(db) ? PostgresSchemaVersion() : SqliteSchemaVersion()) << "\n";
    return 0;
}

// Prints one signed assertion for the given service and player id. The service is found by
// comparing with the names in kServices, so an unknown name leaves s empty and returns 2.
int Sign(const std::string& service, const std::string& id, const std::string& keyFile, std::int64_t when) {
    std::optional<Service> s;
    for (Service c : kServices)
        if (ServiceName(c) == service) s = c;
    if (!s) return Fail(2, "--service must be gp, fb or gc");
    std::string error;
    auto key = ReadSecretKeyFile(keyFile, error);
    if (!key) return Fail(2, error);
    // A time of 0 stands for "not given" and is replaced by the current time.
    std::cout << SignAssertion(*s, id, when ? when : std::time(nullptr), *key) << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Runs before the parse, when it is not yet known whether a command or the server was asked
    // for; the failure is written as a log line.
    if (!InitCrypto()) return FailServing(1, "libsodium failed to initialise");
    // Writing to a socket whose peer has gone would otherwise raise SIGPIPE and end the process;
    // ignored, the write returns an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    CLI::App app{"aquarium-server: the save server of the aquarium game"};
    // Zero subcommands means serving; two in one call are refused.
    app.require_subcommand(0, 1);
    // The two strings are joined by the compiler, so AQ_VERSION must be defined as a quoted string
    // literal.
    app.set_version_flag("--version", "aquarium-server " AQ_VERSION);
    ServeFlags serve;
    AddServeFlags(app, serve);

    // Shared by several subcommands. At most one of them can be chosen, so they cannot overwrite
    // each other's values.
    std::string db = "aquarium.db";
    std::int64_t player = 0, version = 0;
    std::optional<int> depth;
    auto* history = app.add_subcommand("history", "list the stored saves of a player");
    history->add_option("--db", db, "database (as for the server)")
        ->envname("AQUARIUM_DB")
        ->capture_default_str();
    history->add_option("--player", player, "global player id")->required()->check(CLI::PositiveNumber);

    auto* restore = app.add_subcommand("restore", "make an earlier save of a player the current one");
    restore->add_option("--db", db, "database (as for the server)")
        ->envname("AQUARIUM_DB")
        ->capture_default_str();
    restore->add_option("--player", player, "global player id")->required()->check(CLI::PositiveNumber);
    restore->add_option("--version", version, "save version (see history)")
        ->required()
        ->check(CLI::PositiveNumber);
    // The server's own AQUARIUM_HISTORY also fills this in, so a restore run in the server's
    // environment prunes to that depth even without the flag.
    restore->add_option("--history", depth, "saves kept per player (default: keep every version)")
        ->envname("AQUARIUM_HISTORY")
        ->check(CLI::Range(1, 1000));

    std::string backupTo;
    auto* backup =
        app.add_subcommand("backup", "copy a live SQLite database to a new file, beside a running server");
    backup->add_option("--db", db, "SQLite file (as for the server)")
        ->envname("AQUARIUM_DB")
        ->capture_default_str();
    backup->add_option("--to", backupTo, "the backup file to create (must not exist)")->required();

    auto* migrate = app.add_subcommand("migrate", "bring the database's schema to this build's version");
    migrate->add_option("--db", db, "database (as for the server)")
        ->envname("AQUARIUM_DB")
        ->capture_default_str();

    std::string keysDir = "keys";
    auto* keygen = app.add_subcommand("keygen", "create the sign-in services' key pairs that are missing");
    keygen->add_option("--dir", keysDir, "folder for <service>.public and <service>.secret")
        ->capture_default_str();

    std::string service, id, keyFile;
    std::int64_t when = 0;
    auto* sign = app.add_subcommand("sign", "print an identity assertion (for emulated sign-in and tests)");
    sign->add_option("--service", service, "gp, fb or gc")->required();
    sign->add_option("--id", id, "the service's id of the player")->required();
    sign->add_option("--key", keyFile, "the service's secret key file")->required();
    sign->add_option("--time", when, "unix seconds to sign (default: now)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // The parser's own codes (105, 109, ...) say nothing to an operator's scripts; every bad
        // setting is 2, as a bad key file or address is. --help stays 0.
        if (e.get_exit_code() == 0 || *history || *restore || *keygen || *sign)
            return app.exit(e) == 0 ? 0 : 2;
        return FailServing(2, e.what());
    }
    // A subcommand converts to true when it was on the command line, so at most one of these
    // branches is taken.
    if (*history) return History(db, player);
    if (*restore) return Restore(db, player, version, depth);
    if (*migrate) return Migrate(db);
    if (*backup) return Backup(db, backupTo);
    if (*sign) return Sign(service, id, keyFile, when);
    if (*keygen) {
        std::string report, error;
        if (!GenerateKeys(keysDir, report, error)) return Fail(1, error);
        std::cout << report;
        return 0;
    }
    return Serve(serve);
}
