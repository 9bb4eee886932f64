// SQLite storage: one writer thread that commits concurrent write jobs together (one sync per
// batch instead of one per save, which is what lifts saves past the disk's sync rate), and a
// few reader connections that WAL lets run beside it.
#include "server/db.h"
#include "server/job_queue.h"
#include "server/log.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace aqs {
namespace {

constexpr int kSchemaVersion = 2;

const char* kSchemaV1 = R"(
CREATE TABLE players(id INTEGER PRIMARY KEY AUTOINCREMENT, created INTEGER NOT NULL,
                     last_version INTEGER NOT NULL DEFAULT 0);
CREATE TABLE links(service TEXT NOT NULL, service_id TEXT NOT NULL,
                   player_id INTEGER NOT NULL REFERENCES players(id),
                   PRIMARY KEY(service, service_id)) WITHOUT ROWID;
CREATE TABLE saves(player_id INTEGER NOT NULL REFERENCES players(id), version INTEGER NOT NULL,
                   created INTEGER NOT NULL, data TEXT NOT NULL, PRIMARY KEY(player_id, version));
CREATE TABLE sessions(token_hash TEXT PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),
                      expires INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX sessions_expires ON sessions(expires);
)";

// A lock wait past the busy timeout or a statement stopped at its time limit is the database
// being too slow, which the caller answers with 503 rather than 500.
[[noreturn]] void ThrowSqlite(sqlite3* db, const std::string& what) {
    int code = sqlite3_errcode(db) & 0xff;
    bool busy = code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_INTERRUPT;
    throw DbError((busy ? std::string(kStoreBusy) + ": " : std::string()) + what);
}

// Identity assertions already used for a login, by hash, until they could no longer be valid:
// one assertion makes one session, on every instance of the database.
const char* kSchemaV2 = R"(
CREATE TABLE used_assertions(hash TEXT PRIMARY KEY, expires INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX used_assertions_expires ON used_assertions(expires);
)";

class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) != SQLITE_OK)
            throw DbError(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& Bind(int i, std::int64_t v) {
        Check(sqlite3_bind_int64(s_, i, v));
        return *this;
    }
    Stmt& Bind(int i, std::string_view v) {
        Check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
        return *this;
    }
    // True while a row is available.
    bool Step() {
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        ThrowSqlite(db_, std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    std::int64_t Int(int col) { return sqlite3_column_int64(s_, col); }
    bool IsNull(int col) { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
    std::string Text(int col) {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s_, col)));
    }
    void Reset() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) throw DbError(std::string("sqlite bind: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

// Resets the statement when the operation ends, whichever way.
struct Use {
    explicit Use(Stmt& s) : s(s) {}
    ~Use() { s.Reset(); }
    Stmt& s;
};

class SqliteDb final : public Db {
public:
    SqliteDb(const std::string& path, int timeoutMs, bool create = true)
        : timeout_(std::chrono::milliseconds(timeoutMs)) {
        int rc = sqlite3_open_v2(
            path.c_str(), &db_,
            SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            throw DbError((create ? "cannot open SQLite database " : "no SQLite database at ") + path + ": " +
                          msg);
        }
        sqlite3_busy_timeout(db_, timeoutMs);
        // Checked every thousand virtual machine steps: a statement past its deadline stops.
        sqlite3_progress_handler(
            db_, 1000,
            [](void* self) -> int {
                auto& d = *static_cast<SqliteDb*>(self);
                return d.deadline_ && std::chrono::steady_clock::now() > *d.deadline_ ? 1 : 0;
            },
            this);
        // FULL syncs the WAL at every commit: a save is acknowledged only once it is on disk.
        // The page size only takes effect while the file is new. Every page a commit touches is
        // written whole to the log before the sync, and a game's save (about 1 KB) touches
        // some eight pages: 8 KB pages write half of what 16 KB ones do, which is what a save
        // in sequence waits for; 16 KB pages only help 50 KB saves committed in large batches
        // (fewer frames for the one writer); 4 KB ones measured no better than 8 KB.
        Exec("PRAGMA page_size=8192; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA "
             "foreign_keys=ON;");
        // Saves are 50 KB overflow chains: reading them through a map and a larger page cache
        // spares a system call per page.
        Exec("PRAGMA cache_size=-65536; PRAGMA mmap_size=1073741824;");
        // Each save in a batch runs under a savepoint; its undo journal stays in memory rather
        // than in a temporary file per transaction.
        Exec("PRAGMA temp_store=MEMORY;");
        // The system library overwrites every freed page with zeros by default, so pruning a
        // 50 KB save wrote its 13 pages a second time. FAST still clears deleted rows inside
        // pages a commit writes anyway, but writes no page for it.
        Exec("PRAGMA secure_delete=FAST;");
    }
    ~SqliteDb() override {
        stmts_.clear();
        sqlite3_close(db_);
    }

    void Exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "unknown error";
            sqlite3_free(err);
            ThrowSqlite(db_, "sqlite: " + msg);
        }
    }

    int SchemaVersion() {
        Use u(S("PRAGMA user_version"));
        return u.s.Step() ? static_cast<int>(u.s.Int(0)) : 0;
    }

    void Migrate() {
        Exec("BEGIN IMMEDIATE");
        try {
            int version = 0;
            {
                Use u(S("PRAGMA user_version"));
                if (u.s.Step()) version = static_cast<int>(u.s.Int(0));
            }
            if (version > kSchemaVersion)
                throw DbError("database schema version " + std::to_string(version) +
                              " is newer than this server understands (" + std::to_string(kSchemaVersion) +
                              ")");
            if (version < 1) Exec(kSchemaV1);
            if (version < 2) Exec(kSchemaV2);
            Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
            Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    // Statements started from now on stop once the time limit has passed.
    void StartClock() { deadline_ = std::chrono::steady_clock::now() + timeout_; }
    void StopClock() { deadline_.reset(); }

    // Log frames after the last commit on this connection, as SQLite reports them.
    void WatchLog() {
        sqlite3_wal_hook(
            db_,
            [](void* frames, sqlite3*, const char*, int n) {
                *static_cast<int*>(frames) = n;
                return SQLITE_OK;
            },
            &logFrames_);
    }
    int LogFrames() const { return logFrames_; }
    std::int64_t PageSize() {
        Use u(S("PRAGMA page_size"));
        return u.s.Step() ? u.s.Int(0) : 4096;
    }
    // Copies the whole log into the database and cuts it to nothing. Only a checkpoint that
    // finds no newer frames can restart the log, and passive ones from beside a busy writer
    // never do: without this the file grows for as long as saves keep coming.
    bool TruncateLog() {
        StartClock();
        int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        StopClock();
        if (rc == SQLITE_OK) logFrames_ = 0;
        return rc == SQLITE_OK;
    }

    // Copies committed pages from the WAL into the database without blocking writers.
    void Checkpoint() {
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

    void Begin() override { Exec("BEGIN IMMEDIATE"); }
    void Commit() override { Exec("COMMIT"); }
    void Rollback() override { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
    void Savepoint() { Exec("SAVEPOINT job"); }
    void Release() { Exec("RELEASE job"); }
    void RollbackToSavepoint() { Exec("ROLLBACK TO job; RELEASE job"); }

    std::optional<std::int64_t> FindLink(Service s, std::string_view id) override {
        Use u(S("SELECT player_id FROM links WHERE service=?1 AND service_id=?2"));
        u.s.Bind(1, ServiceName(s)).Bind(2, id);
        if (u.s.Step()) return u.s.Int(0);
        return std::nullopt;
    }
    std::int64_t CreatePlayer(std::int64_t now) override {
        Use u(S("INSERT INTO players(created) VALUES(?1) RETURNING id"));
        u.s.Bind(1, now);
        if (!u.s.Step()) throw DbError("sqlite: insert of a player returned no id");
        return u.s.Int(0);
    }
    bool PlayerExists(std::int64_t player) override {
        Use u(S("SELECT 1 FROM players WHERE id=?1"));
        u.s.Bind(1, player);
        return u.s.Step();
    }
    bool AddLink(Service s, std::string_view id, std::int64_t player) override {
        Use u(
            S("INSERT INTO links(service, service_id, player_id) VALUES(?1, ?2, ?3) ON CONFLICT DO NOTHING"));
        u.s.Bind(1, ServiceName(s)).Bind(2, id).Bind(3, player);
        u.s.Step();
        return sqlite3_changes(db_) == 1;
    }
    void AddSession(std::string_view hash, std::int64_t player, std::int64_t expires) override {
        Use u(S("INSERT INTO sessions(token_hash, player_id, expires) VALUES(?1, ?2, ?3)"));
        u.s.Bind(1, hash).Bind(2, player).Bind(3, expires);
        u.s.Step();
    }
    void PruneSessions(std::int64_t now) override {
        // A few at a time, so no single login pays for a large clean-up.
        Use u(S("DELETE FROM sessions WHERE token_hash IN "
                "(SELECT token_hash FROM sessions WHERE expires <= ?1 LIMIT 16)"));
        u.s.Bind(1, now);
        u.s.Step();
    }
    bool UseAssertion(std::string_view hash, std::int64_t expires) override {
        Use u(S("INSERT INTO used_assertions(hash, expires) VALUES(?1, ?2) ON CONFLICT DO NOTHING"));
        u.s.Bind(1, hash).Bind(2, expires);
        u.s.Step();
        return sqlite3_changes(db_) == 1;
    }
    void PruneAssertions(std::int64_t now) override {
        Use u(S("DELETE FROM used_assertions WHERE hash IN "
                "(SELECT hash FROM used_assertions WHERE expires <= ?1 LIMIT 16)"));
        u.s.Bind(1, now);
        u.s.Step();
    }
    std::optional<std::int64_t> SessionPlayer(std::string_view hash, std::int64_t now) override {
        Use u(S("SELECT player_id FROM sessions WHERE token_hash=?1 AND expires > ?2"));
        u.s.Bind(1, hash).Bind(2, now);
        if (u.s.Step()) return u.s.Int(0);
        return std::nullopt;
    }
    std::optional<std::int64_t> NextVersion(std::int64_t player) override {
        Use u(S("UPDATE players SET last_version = last_version + 1 WHERE id=?1 RETURNING last_version"));
        u.s.Bind(1, player);
        if (u.s.Step()) return u.s.Int(0);
        return std::nullopt;
    }
    void InsertSave(std::int64_t player, std::int64_t version, std::int64_t now,
                    std::string_view data) override {
        Use u(S("INSERT INTO saves(player_id, version, created, data) VALUES(?1, ?2, ?3, ?4)"));
        u.s.Bind(1, player).Bind(2, version).Bind(3, now).Bind(4, data);
        u.s.Step();
    }
    void PruneSaves(std::int64_t player, std::int64_t olderThan) override {
        Use u(S("DELETE FROM saves WHERE player_id=?1 AND version < ?2"));
        u.s.Bind(1, player).Bind(2, olderThan);
        u.s.Step();
    }
    std::optional<std::string> LatestSave(std::int64_t player) override {
        Use u(S("SELECT data FROM saves WHERE player_id=?1 ORDER BY version DESC LIMIT 1"));
        u.s.Bind(1, player);
        if (u.s.Step()) return u.s.Text(0);
        return std::nullopt;
    }
    std::optional<std::string> SaveAt(std::int64_t player, std::int64_t version) override {
        Use u(S("SELECT data FROM saves WHERE player_id=?1 AND version=?2"));
        u.s.Bind(1, player).Bind(2, version);
        if (u.s.Step()) return u.s.Text(0);
        return std::nullopt;
    }
    std::vector<SaveInfo> History(std::int64_t player) override {
        Use u(S("SELECT version, created, length(CAST(data AS BLOB)) FROM saves WHERE player_id=?1 "
                "ORDER BY version DESC"));
        u.s.Bind(1, player);
        std::vector<SaveInfo> out;
        while (u.s.Step()) out.push_back({u.s.Int(0), u.s.Int(1), static_cast<std::size_t>(u.s.Int(2))});
        return out;
    }
    std::optional<std::int64_t> SessionAndSave(std::string_view hash, std::int64_t now, std::int64_t player,
                                               std::optional<std::string>& data) override {
        Use u(S("SELECT t.player_id, (SELECT data FROM saves WHERE player_id=t.player_id AND t.player_id=?3 "
                "ORDER BY version DESC LIMIT 1) FROM sessions t WHERE t.token_hash=?1 AND t.expires > ?2"));
        u.s.Bind(1, hash).Bind(2, now).Bind(3, player);
        if (!u.s.Step()) return std::nullopt;
        if (!u.s.IsNull(1)) data = u.s.Text(1);
        return u.s.Int(0);
    }
    void Ping() override {
        Use u(S("SELECT count(*) FROM sqlite_master"));
        u.s.Step();
    }

private:
    Stmt& S(const char* sql) {
        auto it = stmts_.find(sql);
        if (it == stmts_.end()) it = stmts_.emplace(sql, std::make_unique<Stmt>(db_, sql)).first;
        return *it->second;
    }

    sqlite3* db_ = nullptr;
    std::chrono::milliseconds timeout_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    int logFrames_ = 0;
    std::unordered_map<const char*, std::unique_ptr<Stmt>> stmts_;
};

struct Job {
    Store::Body body;
    Store::Done done;
};

class SqliteStore final : public Store {
public:
    explicit SqliteStore(const StoreOptions& o)
        : path_(o.target), timeoutMs_(o.timeoutMs), writeAdmission_(o.queueLimit),
          readAdmission_(o.queueLimit) {
        writerDb_ = std::make_unique<SqliteDb>(path_, timeoutMs_);
        writerDb_->Migrate();
        for (int i = 0; i < std::max(1, o.readers); ++i)
            readerDbs_.push_back(std::make_unique<SqliteDb>(path_, timeoutMs_));
        // Checkpoints run beside the writer instead of inside a commit, so no save waits for one.
        writerDb_->Exec("PRAGMA wal_autocheckpoint=0");
        // When the log is reset, a file larger than this is cut back instead of reused whole.
        writerDb_->Exec(("PRAGMA journal_size_limit=" + std::to_string(o.walLimit)).c_str());
        writerDb_->WatchLog();
        logFrameLimit_ = std::max<std::int64_t>(1, o.walLimit / writerDb_->PageSize());
        checkpointDb_ = std::make_unique<SqliteDb>(path_, timeoutMs_);
        writer_ = std::thread([this] { WriterLoop(); });
        checkpointer_ = std::thread([this] { CheckpointLoop(); });
        for (auto& db : readerDbs_) readers_.emplace_back([this, d = db.get()] { ReaderLoop(*d); });
    }
    ~SqliteStore() override { Stop(); }

    void Submit(bool write, Body body, Done done) override {
        if (!(write ? writeAdmission_ : readAdmission_).Enter()) {
            const std::string busy(kStoreBusy);
            return done(&busy);
        }
        (write ? writes_ : reads_).Push(Job{std::move(body), std::move(done)});
    }

    void Stop() override {
        if (stopped_) return;
        stopped_ = true;
        writes_.Close();
        reads_.Close();
        writer_.join();
        for (auto& t : readers_) t.join();
        {
            std::lock_guard lock(checkpointMutex_);
            checkpointStop_ = true;
        }
        checkpointWake_.notify_all();
        checkpointer_.join();
    }

    std::unique_ptr<Db> Connect() override { return std::make_unique<SqliteDb>(path_, timeoutMs_); }

private:
    // Takes every write job waiting (up to a bound), runs each under its own savepoint so one
    // failing job does not undo the others, and commits them all with one sync.
    void WriterLoop() {
        std::vector<Job> batch;
        std::vector<std::string> errors;
        while (writes_.PopAll(batch, 512)) {
            errors.assign(batch.size(), {});
            std::string batchError;
            try {
                writerDb_->StartClock();
                writerDb_->Begin();
                for (std::size_t i = 0; i < batch.size(); ++i) RunInSavepoint(batch[i], errors[i]);
                writerDb_->Commit();
            } catch (const std::exception& e) {
                writerDb_->Rollback();
                batchError = e.what();
            }
            writerDb_->StopClock();
            for (std::size_t i = 0; i < batch.size(); ++i) {
                const std::string& err = batchError.empty() ? errors[i] : batchError;
                batch[i].done(err.empty() ? nullptr : &err);
                writeAdmission_.Leave();
            }
            batch.clear();
            // Between batches no transaction of ours is open, so the checkpoint can finish
            // unless a reader still holds an old snapshot; then the next batch tries again.
            if (writerDb_->LogFrames() > logFrameLimit_) {
                bool cut = writerDb_->TruncateLog();
                if (!cut && !logWarned_)
                    LogLine("warn", "\"msg\":\"database log past its limit and not yet truncated\"");
                logWarned_ = !cut;
            }
        }
    }

    void RunInSavepoint(Job& job, std::string& error) {
        writerDb_->Savepoint();
        try {
            job.body(*writerDb_);
            writerDb_->Release();
        } catch (const DbError& e) {
            writerDb_->RollbackToSavepoint();
            error = e.what();
        } catch (const std::exception& e) {
            writerDb_->RollbackToSavepoint();
            error = e.what();
        }
    }

    void CheckpointLoop() {
        std::unique_lock lock(checkpointMutex_);
        while (!checkpointStop_) {
            checkpointWake_.wait_for(lock, std::chrono::milliseconds(200));
            lock.unlock();
            checkpointDb_->Checkpoint();
            lock.lock();
        }
        checkpointDb_->Checkpoint();
    }

    // Takes every read waiting (up to a bound) per wake-up: under load a reader then sleeps and
    // is woken once per batch instead of once per request.
    void ReaderLoop(SqliteDb& db) {
        std::vector<Job> batch;
        while (reads_.PopAll(batch, 32)) {
            for (Job& job : batch) {
                std::string error;
                try {
                    db.StartClock();
                    job.body(db);
                } catch (const std::exception& e) {
                    error = e.what();
                }
                db.StopClock();
                job.done(error.empty() ? nullptr : &error);
                readAdmission_.Leave();
            }
            batch.clear();
        }
    }

    std::string path_;
    int timeoutMs_;
    std::int64_t logFrameLimit_ = 0;
    bool logWarned_ = false;
    Admission writeAdmission_, readAdmission_;
    std::unique_ptr<SqliteDb> writerDb_;
    std::vector<std::unique_ptr<SqliteDb>> readerDbs_;
    JobQueue<Job> writes_, reads_;
    std::unique_ptr<SqliteDb> checkpointDb_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool checkpointStop_ = false;
    std::thread writer_, checkpointer_;
    std::vector<std::thread> readers_;
    bool stopped_ = false;
};

} // namespace

std::unique_ptr<Db> ConnectExistingSqlite(const std::string& path) {
    auto db = std::make_unique<SqliteDb>(path, StoreOptions{}.timeoutMs, false);
    int version = db->SchemaVersion();
    if (version < 1) throw DbError(path + " is not an aquarium database (it holds no saves table)");
    if (version > kSchemaVersion)
        throw DbError("database schema version " + std::to_string(version) +
                      " is newer than this server understands (" + std::to_string(kSchemaVersion) + ")");
    return db;
}

std::unique_ptr<Db> ConnectExisting(const std::string& target) {
    return IsPostgresTarget(target) ? ConnectExistingPostgres(target) : ConnectExistingSqlite(target);
}

std::unique_ptr<Store> OpenSqliteStore(const StoreOptions& options) {
    return std::make_unique<SqliteStore>(options);
}

int SqliteSchemaVersion() {
    return kSchemaVersion;
}

void BackupSqlite(const std::string& from, const std::string& to) {
    auto fail = [](sqlite3* db, const std::string& what) {
        std::string msg = what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        return DbError(msg);
    };
    if (::access(to.c_str(), F_OK) == 0) throw DbError(to + " exists; a backup never overwrites a file");
    // Read-only and never created: a mistyped --db must not back up a new empty database.
    sqlite3* src = nullptr;
    if (sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        DbError e = fail(src, "cannot open SQLite database " + from);
        sqlite3_close(src);
        throw e;
    }
    sqlite3_busy_timeout(src, 10000);
    // Written beside the target and renamed once synced, so a backup file is whole or absent.
    std::string part = to + ".part";
    sqlite3* dst = nullptr;
    auto cleanup = [&] {
        sqlite3_close(dst);
        sqlite3_close(src);
        std::remove(part.c_str());
        std::remove((part + "-journal").c_str());
    };
    std::remove(part.c_str());
    if (sqlite3_open_v2(part.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        DbError e = fail(dst, "cannot create " + part);
        cleanup();
        throw e;
    }
    sqlite3_exec(dst, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // One step copies every page under one read transaction: a snapshot of the moment it began.
    // In WAL mode that read blocks no writer, so the server keeps saving meanwhile.
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) {
        DbError e = fail(dst, "backup of " + from);
        cleanup();
        throw e;
    }
    int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        DbError e("backup of " + from + ": " + sqlite3_errstr(rc));
        cleanup();
        throw e;
    }
    if (sqlite3_close(dst) != SQLITE_OK) {
        dst = nullptr;
        DbError e("closing " + part + " failed");
        cleanup();
        throw e;
    }
    dst = nullptr;
    sqlite3_close(src);
    src = nullptr;
    if (std::rename(part.c_str(), to.c_str()) != 0) {
        std::remove(part.c_str());
        throw DbError("cannot rename " + part + " to " + to);
    }
    // The rename is durable only once the folder is synced.
    std::string folder = to.find('/') == std::string::npos ? "." : to.substr(0, to.rfind('/') + 1);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool IsPostgresTarget(std::string_view t) {
    return t.starts_with("postgres://") || t.starts_with("postgresql://") ||
           t.find('=') != std::string_view::npos;
}

std::unique_ptr<Store> OpenStore(const StoreOptions& options) {
    return IsPostgresTarget(options.target) ? OpenPostgresStore(options) : OpenSqliteStore(options);
}

} // namespace aqs
