// PostgreSQL storage through libpq: a pool of connections, each on its own thread, one
// transaction per job. Several server instances may share the database: the schema is migrated
// under an advisory lock, and a login that loses a race for a new link is retried.
#include "server/db.h"
#include "server/job_queue.h"
#include "server/log.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <endian.h>
#include <thread>

namespace aqs {
namespace {

// Runs the store's jobs on PostgreSQL. PgStore first migrates the schema over a temporary
// connection, then opens a fixed set of PgDb connections and gives each its own thread; Submit
// queues a job, one of the threads runs its body against its PgDb, and the job's callback receives
// the outcome. Errors travel as exceptions from PgDb::Check up to PgStore::Run, which repeats the
// job on RetryTransaction and turns other failures into text. The threads share only the queue and
// the admission count, so a PgDb needs no lock. This version must rise with each schema step added
// to Migrate.
constexpr int kSchemaVersion = 2;
constexpr long long kMigrationLock = 0x617175617269756dLL; // any constant shared by all instances

// The first step, run only on databases below version 1. Databases that already have it do not run
// it again, so a change to these tables belongs in a further step. last_version sits in the
// player's row, where NextVersion can raise it with a single UPDATE.
const char* kSchemaV1 = R"(
CREATE TABLE players(id BIGSERIAL PRIMARY KEY, created BIGINT NOT NULL, last_version BIGINT NOT NULL DEFAULT 0);
CREATE TABLE links(service TEXT NOT NULL, service_id TEXT NOT NULL,
                   player_id BIGINT NOT NULL REFERENCES players(id), PRIMARY KEY(service, service_id));
CREATE TABLE saves(player_id BIGINT NOT NULL REFERENCES players(id), version BIGINT NOT NULL,
                   created BIGINT NOT NULL, data BYTEA NOT NULL, PRIMARY KEY(player_id, version));
CREATE TABLE sessions(token_hash TEXT PRIMARY KEY, player_id BIGINT NOT NULL REFERENCES players(id),
                      expires BIGINT NOT NULL);
CREATE INDEX sessions_expires ON sessions(expires);
)";

// Identity assertions already used for a login, by hash, until they could no longer be valid:
// one assertion makes one session, on every instance of the database.
const char* kSchemaV2 = R"(
CREATE TABLE used_assertions(hash TEXT PRIMARY KEY, expires BIGINT NOT NULL);
CREATE INDEX used_assertions_expires ON used_assertions(expires);
)";

// Owns one libpq result and frees it at the end of the scope, also when an exception passes
// through. Copying is disabled because two owners would free the same result twice.
struct Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* r) : r(r) {}
    ~Result() { PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    int Rows() const { return PQntuples(r); }
    // The length comes from libpq, not from a terminator, so save data with zero bytes in it
    // survives whole.
    std::string Text(int row, int col) const {
        return std::string(PQgetvalue(r, row, col), static_cast<std::size_t>(PQgetlength(r, row, col)));
    }
    // Works only on results in text format. A NULL column reads as an empty string, which makes
    // stoll throw; the columns read this way are declared NOT NULL or computed from such columns.
    std::int64_t Int(int row, int col) const { return std::stoll(PQgetvalue(r, row, col)); }
};

// A parameter: text, or raw bytes sent in binary format (save data, which may hold any bytes).
struct Param {
    std::string text;
    bool binary = false;
    // Both constructors are implicit on purpose of use: the parameter lists below can mix text and
    // numbers, with only save data passing true.
    Param(std::string_view v, bool bin = false) : text(v), binary(bin) {}
    // Numbers travel as decimal text, and the server converts them to the column's type.
    Param(std::int64_t v) : text(std::to_string(v)) {}
};

// One connection, for use by one thread at a time. The data methods open no transaction
// themselves: they run inside whatever Begin started, or each statement commits alone if nothing
// did.
class PgDb final : public Db {
public:
    PgDb(const std::string& conninfo, int timeoutMs) : conninfo_(conninfo), timeoutMs_(timeoutMs) {
        // The connection string is expanded after the default connect_timeout, so its own wins.
        std::string connectSeconds = std::to_string(std::max(1, (timeoutMs + 999) / 1000));
        const char* keys[] = {"connect_timeout", "dbname", nullptr};
        const char* values[] = {connectSeconds.c_str(), conninfo.c_str(), nullptr};
        // The last argument, 1, lets dbname hold a complete connection string that libpq expands.
        c_ = PQconnectdbParams(keys, values, 1);
        if (PQstatus(c_) != CONNECTION_OK) {
            // The text belongs to the connection, so it is copied before PQfinish frees it. The
            // connection has to be closed here because a constructor that throws does not get its
            // destructor run.
            std::string msg = PQerrorMessage(c_);
            PQfinish(c_);
            c_ = nullptr;
            while (!msg.empty() && msg.back() == '\n') msg.pop_back();
            throw DbError("cannot connect to PostgreSQL: " + msg);
        }
        // libpq prints notices as plain text on standard error; the server's stream is JSON lines.
        PQsetNoticeProcessor(
            c_,
            [](void*, const char* message) {
                std::string m = message;
                while (!m.empty() && m.back() == '\n') m.pop_back();
                LogLine("warn", "\"msg\":\"postgresql notice\",\"notice\":\"" + JsonEscape(m) + "\"");
            },
            nullptr);
        Exec("SET client_min_messages TO warning");
        Configure();
    }
    ~PgDb() override { PQfinish(c_); }

    // After a lost connection, the next job reconnects instead of failing forever.
    void EnsureConnected() {
        // PQstatus reports what the last call saw, without asking the server. A connection that
        // dropped while idle still looks fine here; the statement that meets the drop fails in
        // Check, and a later job gets past this line to the reset.
        if (PQstatus(c_) == CONNECTION_OK) return;
        PQreset(c_);
        if (PQstatus(c_) != CONNECTION_OK)
            throw DbError(std::string(kStoreBusy) + ": PostgreSQL unreachable");
        // A reset starts a new session with the server's default settings, so the time limits must
        // be set again.
        Configure();
    }

    // Session settings, again after every reconnect.
    void Configure() {
        Exec("SET client_min_messages TO warning");
        // SET takes no bound parameters, so the number is put into the text; it is an int and
        // cannot carry other SQL. PostgreSQL reads a number without a unit as milliseconds.
        Exec(("SET statement_timeout = " + std::to_string(timeoutMs_)).c_str());
        Exec(("SET lock_timeout = " + std::to_string(timeoutMs_)).c_str());
    }

    // Uses PQexec, which accepts several statements in one string, as the schema steps need; the
    // parameterised call in Run accepts just one.
    void Exec(const char* sql) { Result r(Check(PQexec(c_, sql), sql)); }

    // 0 when the server never set this database up.
    int SchemaVersion() {
        // to_regclass gives NULL for a table that does not exist, where a plain SELECT from it
        // would raise an error.
        Result t(Run("SELECT to_regclass('schema_version') IS NOT NULL", {}));
        if (t.Text(0, 0) != "t") return 0;
        Result r(Run("SELECT version FROM schema_version", {}));
        return r.Rows() ? static_cast<int>(r.Int(0, 0)) : 0;
    }

    // Brings the schema up to kSchemaVersion in one transaction, so a failure in any step leaves
    // the database as it was. A new database runs both steps, one at version 1 only the second,
    // and one at version 2 neither.
    void Migrate() {
        Exec("BEGIN");
        try {
            // The lock is held until the transaction ends, by commit or by rollback. The version
            // must be read after it: an instance that waited then sees the version the previous
            // holder committed and skips the steps already done.
            Result lock(
                Run("SELECT pg_advisory_xact_lock($1)", {Param(static_cast<std::int64_t>(kMigrationLock))}));
            Exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
            Result r(Run("SELECT version FROM schema_version", {}));
            int version = r.Rows() ? static_cast<int>(r.Int(0, 0)) : 0;
            if (version > kSchemaVersion)
                throw DbError("database schema version " + std::to_string(version) +
                              " is newer than this server understands (" + std::to_string(kSchemaVersion) +
                              ")");
            if (version < 1) Exec(kSchemaV1);
            if (version < 2) Exec(kSchemaV2);
            // Deleting before inserting leaves exactly one row, whether the table was just created
            // or already held a version.
            Exec("DELETE FROM schema_version");
            Result insert(Run("INSERT INTO schema_version VALUES($1)",
                              {Param(static_cast<std::int64_t>(kSchemaVersion))}));
            Exec("COMMIT");
        } catch (...) {
            Rollback();
            throw;
        }
    }

    void Begin() override { Exec("BEGIN"); }
    void Commit() override { Exec("COMMIT"); }
    // Goes around Check on purpose of its use in catch handlers: it throws nothing, so the first
    // error is the one that gets reported, even when the connection is gone.
    void Rollback() override { PQclear(PQexec(c_, "ROLLBACK")); }

    std::optional<std::int64_t> FindLink(Service s, std::string_view id) override {
        Result r(Run("SELECT player_id FROM links WHERE service=$1 AND service_id=$2",
                     {Param(ServiceName(s)), Param(id)}));
        if (r.Rows()) return r.Int(0, 0);
        return std::nullopt;
    }
    std::int64_t CreatePlayer(std::int64_t now) override {
        Result r(Run("INSERT INTO players(created) VALUES($1) RETURNING id", {Param(now)}));
        return r.Int(0, 0);
    }
    bool PlayerExists(std::int64_t player) override {
        Result r(Run("SELECT 1 FROM players WHERE id=$1", {Param(player)}));
        return r.Rows() > 0;
    }
    // Returns false when this service id is already linked. If another transaction is inserting
    // the same key, PostgreSQL waits for it to finish before deciding, so of two racing logins
    // only one gets true. The conflict raises no error, so the transaction stays usable.
    bool AddLink(Service s, std::string_view id, std::int64_t player) override {
        Result r(
            Run("INSERT INTO links(service, service_id, player_id) VALUES($1, $2, $3) ON CONFLICT DO NOTHING",
                {Param(ServiceName(s)), Param(id), Param(player)}));
        return std::strcmp(PQcmdTuples(r.r), "1") == 0;
    }
    void AddSession(std::string_view hash, std::int64_t player, std::int64_t expires) override {
        Result r(Run("INSERT INTO sessions(token_hash, player_id, expires) VALUES($1, $2, $3)",
                     {Param(hash), Param(player), Param(expires)}));
    }
    // Removes at most 16 expired rows per call, which bounds the work one login can be made to do.
    void PruneSessions(std::int64_t now) override {
        // A few at a time, and never those another login is already deleting: concurrent logins
        // all picked the same oldest rows and each waited for the one before it to commit,
        // only to find them gone.
        Result r(Run("DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM sessions "
                     "WHERE expires <= $1 LIMIT 16 FOR UPDATE SKIP LOCKED)",
                     {Param(now)}));
    }
    // True only for the first use of this hash: the primary key turns a second insert into zero
    // affected rows. Because it is part of the transaction, a rollback makes the assertion unused
    // again.
    bool UseAssertion(std::string_view hash, std::int64_t expires) override {
        Result r(Run("INSERT INTO used_assertions(hash, expires) VALUES($1, $2) ON CONFLICT DO NOTHING",
                     {Param(hash), Param(expires)}));
        return std::strcmp(PQcmdTuples(r.r), "1") == 0;
    }
    void PruneAssertions(std::int64_t now) override {
        // Rows another login is deleting are skipped, not waited for, as in PruneSessions.
        Result r(Run("DELETE FROM used_assertions WHERE hash IN (SELECT hash FROM used_assertions "
                     "WHERE expires <= $1 LIMIT 16 FOR UPDATE SKIP LOCKED)",
                     {Param(now)}));
    }
    // A session counts only while expires is later than now, the exact opposite of the condition
    // in PruneSessions, so a row that still works is not pruned at the same instant.
    std::optional<std::int64_t> SessionPlayer(std::string_view hash, std::int64_t now) override {
        Result r(Run("SELECT player_id FROM sessions WHERE token_hash=$1 AND expires > $2",
                     {Param(hash), Param(now)}));
        if (r.Rows()) return r.Int(0, 0);
        return std::nullopt;
    }
    // The UPDATE locks the player's row until the transaction ends, so concurrent saves of one
    // player queue up and get different numbers. The first save gets 1, as last_version starts at
    // 0. An unknown player matches no row and gives nullopt.
    std::optional<std::int64_t> NextVersion(std::int64_t player) override {
        Result r(Run("UPDATE players SET last_version = last_version + 1 WHERE id=$1 RETURNING last_version",
                     {Param(player)}));
        if (r.Rows()) return r.Int(0, 0);
        return std::nullopt;
    }
    void InsertSave(std::int64_t player, std::int64_t version, std::int64_t now,
                    std::string_view data) override {
        // Save data goes in binary format, so its bytes need no escaping and may include zero
        // bytes.
        Result r(Run("INSERT INTO saves(player_id, version, created, data) VALUES($1, $2, $3, $4)",
                     {Param(player), Param(version), Param(now), Param(data, true)}));
    }
    // The bound itself is kept: with olderThan 3, versions 1 and 2 go and version 3 stays.
    void PruneSaves(std::int64_t player, std::int64_t olderThan) override {
        Result r(
            Run("DELETE FROM saves WHERE player_id=$1 AND version < $2", {Param(player), Param(olderThan)}));
    }
    // Asks for a binary result; in text format a bytea column would come back in escaped form
    // instead of the stored bytes.
    std::optional<std::string> LatestSave(std::int64_t player) override {
        Result r(Run("SELECT data FROM saves WHERE player_id=$1 ORDER BY version DESC LIMIT 1",
                     {Param(player)}, true));
        if (r.Rows()) return r.Text(0, 0);
        return std::nullopt;
    }
    std::optional<std::string> SaveAt(std::int64_t player, std::int64_t version) override {
        Result r(Run("SELECT data FROM saves WHERE player_id=$1 AND version=$2",
                     {Param(player), Param(version)}, true));
        if (r.Rows()) return r.Text(0, 0);
        return std::nullopt;
    }
    // The size is computed by the server, so the list does not transfer the saves themselves.
    // Newest version first.
    std::vector<SaveInfo> History(std::int64_t player) override {
        Result r(Run("SELECT version, created, octet_length(data) FROM saves WHERE player_id=$1 "
                     "ORDER BY version DESC",
                     {Param(player)}));
        std::vector<SaveInfo> out;
        for (int i = 0; i < r.Rows(); ++i)
            out.push_back({r.Int(i, 0), r.Int(i, 1), static_cast<std::size_t>(r.Int(i, 2))});
        return out;
    }
    void Ping() override { Exec("SELECT 1"); }

private:
    // Passes a good result on to the caller, who then owns it, and frees a bad one before
    // throwing. It also accepts the null result libpq gives when it is out of memory or cannot
    // send: the status then reads as a fatal error and the message comes from the connection.
    PGresult* Check(PGresult* r, const char* sql) {
        ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return r;
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        // Code and message are copied because PQclear below frees the memory they point into.
        std::string code = state ? state : "";
        std::string msg = r ? PQresultErrorMessage(r) : PQerrorMessage(c_);
        PQclear(r);
        // Serialization failures and deadlocks are another instance's concurrent work: retry.
        if (code == "40001" || code == "40P01") throw RetryTransaction();
        while (!msg.empty() && msg.back() == '\n') msg.pop_back();
        // A statement or lock time limit reached, or the connection gone: the database is slow.
        bool busy = code == "57014" || code == "55P03" || PQstatus(c_) != CONNECTION_OK;
        // The kStoreBusy prefix marks errors that are due to load or a lost connection. The first
        // 60 characters of the SQL show which statement failed.
        throw DbError((busy ? std::string(kStoreBusy) + ": " : std::string()) + "postgresql: " + msg + " (" +
                      std::string(sql).substr(0, 60) + ")");
    }

    // Binary results only for the single bytea column of save reads.
    [[nodiscard]] PGresult* Run(const char* sql, std::initializer_list<Param> params,
                                bool binaryResult = false) {
        // Room for eight parameters, with no check on the count; the longest list in this class,
        // in InsertSave, has four.
        const char* values[8];
        int lengths[8];
        int formats[8];
        int n = 0;
        for (const Param& p : params) {
            // The pointers refer to the strings inside params, which live until the calling
            // expression ends, and PQexecParams is done with them by then.
            values[n] = p.text.data();
            lengths[n] = static_cast<int>(p.text.size());
            formats[n] = p.binary ? 1 : 0;
            ++n;
        }
        // With no parameter types given, the server infers them from the statement. The lengths
        // matter only for binary parameters; text ones are read up to their terminator, which
        // std::string provides.
        return Check(PQexecParams(c_, sql, n, nullptr, values, lengths, formats, binaryResult ? 1 : 0), sql);
    }

    std::string conninfo_;
    int timeoutMs_;
    PGconn* c_ = nullptr;
};

// body does the database work and may run more than once; done is called once with the final
// outcome.
struct Job {
    bool write = false;
    Store::Body body;
    Store::Done done;
};

// A fixed pool in which each thread keeps one connection for its whole life and takes jobs from a
// common queue. Jobs submitted one after another can therefore run at the same time and finish in
// a different order.
class PgStore final : public Store {
public:
    explicit PgStore(const StoreOptions& o)
        : conninfo_(o.target), timeoutMs_(o.timeoutMs), admission_(o.queueLimit) {
        {
            // In a scope of its own, so this connection is closed before the pool opens. A failed
            // migration throws here, before any thread exists.
            PgDb first(conninfo_, timeoutMs_);
            first.Migrate();
        }
        for (int i = 0; i < std::max(1, o.readers); ++i)
            dbs_.push_back(std::make_unique<PgDb>(conninfo_, timeoutMs_));
        // Started only after every connection is open: if one of those failed with threads already
        // running, destroying the joinable threads would terminate the process. d is copied as a
        // plain pointer because the loop variable db moves on.
        for (auto& db : dbs_) threads_.emplace_back([this, d = db.get()] { Loop(*d); });
    }
    ~PgStore() override { Stop(); }

    // When the queue is full, done runs at once on the caller's thread with the busy text;
    // otherwise it runs later on a pool thread. The text lives only for the length of the call, so
    // done must copy what it wants to keep.
    void Submit(bool write, Body body, Done done) override {
        if (!admission_.Enter()) {
            const std::string busy(kStoreBusy);
            return done(&busy);
        }
        jobs_.Push(Job{write, std::move(body), std::move(done)});
    }

    // Closes the queue, then waits for each thread to leave its loop. A second call returns at
    // once, so the destructor may follow an explicit Stop. It must not be called from a job, since
    // a thread cannot join itself.
    void Stop() override {
        if (stopped_) return;
        stopped_ = true;
        jobs_.Close();
        for (auto& t : threads_) t.join();
    }

    // A separate connection outside the pool and its queue limit, owned by the caller; it does not
    // migrate the schema.
    std::unique_ptr<Db> Connect() override { return std::make_unique<PgDb>(conninfo_, timeoutMs_); }

private:
    void Loop(PgDb& db) {
        Job job;
        while (jobs_.Pop(job)) {
            std::string error = Run(db, job);
            // A null pointer means success; the error text is valid only during the call.
            job.done(error.empty() ? nullptr : &error);
            // Drops what body and done captured now, not when the next job arrives, which may take
            // long on an idle server.
            job = Job{};
            // Pairs with Enter in Submit. It comes after done, so a running job counts against the
            // limit until its callback has returned.
            admission_.Leave();
        }
    }

    // Returns an empty string on success, otherwise the error text. On a retry the body runs again
    // from its start, so it must set its results afresh and not add to those of the attempt
    // before. After eight attempts without success the job fails.
    static std::string Run(PgDb& db, Job& job) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            try {
                // Inside the try, so an unreachable server becomes this job's error and does not
                // end the thread.
                db.EnsureConnected();
                // Reads run without BEGIN, so each statement sees its own snapshot; a body that
                // needs several statements to agree must be submitted as a write.
                if (!job.write) {
                    job.body(db);
                    return {};
                }
                db.Begin();
                job.body(db);
                db.Commit();
                return {};
            } catch (const RetryTransaction&) {
                // Ends the failed transaction, as the server refuses further statements in it, and
                // lets the loop begin a new one.
                db.Rollback();
            } catch (const std::exception& e) {
                if (job.write) db.Rollback();
                return e.what();
            }
        }
        return "gave up after repeated concurrent updates";
    }

    std::string conninfo_;
    int timeoutMs_;
    Admission admission_;
    std::vector<std::unique_ptr<PgDb>> dbs_;
    std::vector<std::thread> threads_;
    JobQueue<Job> jobs_;
    bool stopped_ = false;
};

} // namespace

int PostgresSchemaVersion() {
    return kSchemaVersion;
}

// Opens a database that has already been set up, without migrating it. Version 0 is refused as
// empty and anything above kSchemaVersion as too new; an older version from 1 up is accepted as it
// stands. The time limit is the default of StoreOptions, not the server's flag.
std::unique_ptr<Db> ConnectExistingPostgres(const std::string& conninfo) {
    auto db = std::make_unique<PgDb>(conninfo, StoreOptions{}.timeoutMs);
    int version = db->SchemaVersion();
    if (version < 1) throw DbError("the PostgreSQL database holds no aquarium tables");
    if (version > kSchemaVersion)
        throw DbError("database schema version " + std::to_string(version) +
                      " is newer than this server understands (" + std::to_string(kSchemaVersion) + ")");
    return db;
}

std::unique_ptr<Store> OpenPostgresStore(const StoreOptions& options) {
    return std::make_unique<PgStore>(options);
}

} // namespace aqs
