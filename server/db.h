// The storage layer: one database connection (Db) with the primitive operations the service
// needs, and a Store that runs jobs on connections owned by its own threads, never on the
// network threads.
#pragma once

#include "server/auth.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace aqs {

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The error text a store reports when it is overloaded or the database is too slow (a full
// queue, a lock or statement time limit): the caller answers 503 with Retry-After, not 500.
inline constexpr std::string_view kStoreBusy = "database busy";
inline bool IsStoreBusy(const std::string& error) {
    return std::string_view(error).starts_with(kStoreBusy);
}

// Thrown by a job when a concurrent writer (another server instance) got there first; the
// store rolls the job back and runs it again from the start.
struct RetryTransaction : std::runtime_error {
    RetryTransaction() : std::runtime_error("concurrent update; retry") {}
};

struct SaveInfo {
    std::int64_t version = 0;
    std::int64_t created = 0; // unix seconds
    std::size_t size = 0;
};

// One connection, used by one thread at a time. Every call throws DbError on failure.
class Db {
public:
    virtual ~Db() = default;

    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;

    virtual std::optional<std::int64_t> FindLink(Service s, std::string_view id) = 0;
    virtual std::int64_t CreatePlayer(std::int64_t now) = 0;
    virtual bool PlayerExists(std::int64_t player) = 0;
    // False when the id is already linked (to anyone): the caller then retries from scratch.
    virtual bool AddLink(Service s, std::string_view id, std::int64_t player) = 0;

    virtual void AddSession(std::string_view tokenHash, std::int64_t player, std::int64_t expires) = 0;
    virtual void PruneSessions(std::int64_t now) = 0;
    // Records an identity assertion (by hash) as used until `expires`; false when it already was.
    virtual bool UseAssertion(std::string_view hash, std::int64_t expires) = 0;
    virtual void PruneAssertions(std::int64_t now) = 0;
    virtual std::optional<std::int64_t> SessionPlayer(std::string_view tokenHash, std::int64_t now) = 0;

    // Takes the player's next save version under a row lock; nullopt for an unknown player.
    virtual std::optional<std::int64_t> NextVersion(std::int64_t player) = 0;
    virtual void InsertSave(std::int64_t player, std::int64_t version, std::int64_t now,
                            std::string_view data) = 0;
    virtual void PruneSaves(std::int64_t player, std::int64_t olderThanVersion) = 0;
    virtual std::optional<std::string> LatestSave(std::int64_t player) = 0;
    virtual std::optional<std::string> SaveAt(std::int64_t player, std::int64_t version) = 0;
    virtual std::vector<SaveInfo> History(std::int64_t player) = 0;

    // The load in one step: the token's player, and the newest save when that player is
    // `player`. The default makes two queries; a store may answer it in one.
    virtual std::optional<std::int64_t> SessionAndSave(std::string_view tokenHash, std::int64_t now,
                                                       std::int64_t player,
                                                       std::optional<std::string>& data) {
        auto owner = SessionPlayer(tokenHash, now);
        if (owner && *owner == player) data = LatestSave(player);
        return owner;
    }

    virtual void Ping() = 0;
};

// Runs jobs on the store's own threads. A job's body runs inside a transaction; `done` runs on
// the store's thread after the commit is durable (or with the error that stopped the job).
class Store {
public:
    // A job refused because the store already holds its limit calls `done` at once, on the
    // caller's thread, with a kStoreBusy error.
    using Body = std::function<void(Db&)>;
    using Done = std::function<void(const std::string* error)>;

    virtual ~Store() = default;
    virtual void Submit(bool write, Body body, Done done) = 0;
    // Finishes every job already submitted, then stops the threads.
    virtual void Stop() = 0;
    // A connection for a command that runs alone (restore, history), outside the threads.
    virtual std::unique_ptr<Db> Connect() = 0;
};

struct StoreOptions {
    std::string target;               // a file path for SQLite, or a PostgreSQL connection string
    int readers = 4;                  // SQLite reader connections; PostgreSQL pool size
    std::size_t queueLimit = 1024;    // jobs accepted and unfinished, per queue, before refusing
    int timeoutMs = 5000;             // lock wait, statement and connect time limit
    std::int64_t walLimit = 64 << 20; // SQLite: log bytes past which the writer truncates it
};

bool IsPostgresTarget(std::string_view target);

// Opens the database, creates or migrates its schema, and starts the store's threads.
// Throws DbError with a message meant for the operator.
// Copies a live SQLite database to `to` (which must not exist) as of the moment the copy
// begins, beside a running server. Throws DbError.
void BackupSqlite(const std::string& from, const std::string& to);
// The newest schema version each store's code knows; opening a store applies the steps up
// to it, and refuses a database whose version is higher.
int SqliteSchemaVersion();
int PostgresSchemaVersion();
std::unique_ptr<Store> OpenSqliteStore(const StoreOptions& options);
std::unique_ptr<Store> OpenPostgresStore(const StoreOptions& options);
std::unique_ptr<Store> OpenStore(const StoreOptions& options);

// One connection to a database the server already set up, for the operator commands: a missing
// file or an empty database is an error, never a new database, and no schema is changed.
std::unique_ptr<Db> ConnectExistingSqlite(const std::string& path);
std::unique_ptr<Db> ConnectExistingPostgres(const std::string& conninfo);
std::unique_ptr<Db> ConnectExisting(const std::string& target);

} // namespace aqs
