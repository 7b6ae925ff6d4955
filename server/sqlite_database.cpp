// The SQLite storage engine: one file in WAL mode, a busy timeout for other processes on the same
// file, one writer at a time, and writes refused once the file is no longer the one opened.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "server/connection_pool.h"
#include "server/sql.h"

namespace velmora::server::sql {

namespace {

// How long a statement waits for another process's write lock before it fails; a transaction as a
// whole is held to kTransactionTimeLimit.
constexpr int kBusyTimeoutMs = static_cast<int>(kTransactionTimeLimit.count());

// The file a path names, as the system tells files apart; nothing when the path names none.
std::optional<std::pair<dev_t, ino_t>> FileIdentity(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return std::make_pair(status.st_dev, status.st_ino);
}

// "$12" becomes "?12": SQLite numbers its parameters with "?", PostgreSQL with "$".
std::string SqliteStatementText(std::string_view statement) {
    std::string text(statement);
    for (char& c : text) {
        if (c == '$') c = '?';
    }
    return text;
}

class SqliteConnection {
  public:
    explicit SqliteConnection(const std::string& path) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw Error("cannot open " + path + ": " + message);
        }
        sqlite3_extended_result_codes(db_, 1);
        // The timeout first: switching to WAL needs a lock another process may hold.
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        Run("PRAGMA journal_mode=WAL");
        // Every commit reaches the disk before the reply leaves: accounts hold money.
        Run("PRAGMA synchronous=FULL");
        Run("PRAGMA foreign_keys=ON");
    }
    ~SqliteConnection() {
        for (auto& [text, statement] : statements_) sqlite3_finalize(statement);
        sqlite3_close(db_);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Waits for other processes' locks no later than `deadline`.
    void WaitAtMostUntil(Deadline deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        sqlite3_busy_timeout(db_,
                             static_cast<int>(std::clamp<std::int64_t>(left.count(), 1, kBusyTimeoutMs)));
    }

    // Runs a statement without parameters, results dropped.
    void Run(const char* statement) {
        char* message = nullptr;
        if (sqlite3_exec(db_, statement, nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            throw Error(std::string("sqlite: ") + text);
        }
    }

    // A prepared statement kept for the connection's lifetime; the server runs a few dozen texts.
    sqlite3_stmt* Prepare(std::string_view statement) {
        std::string key(statement);
        if (auto it = statements_.find(key); it != statements_.end()) return it->second;
        const std::string text = SqliteStatementText(statement);
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &prepared, nullptr) !=
            SQLITE_OK) {
            throw Error(std::string("sqlite: ") + sqlite3_errmsg(db_));
        }
        statements_.emplace(std::move(key), prepared);
        return prepared;
    }

    sqlite3* Handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

class SqliteSession final : public Session {
  public:
    explicit SqliteSession(SqliteConnection& connection) : connection_(connection) {}

    std::vector<Row> Query(std::string_view statement, std::span<const Value> params) override {
        std::vector<Row> rows;
        Step(statement, params, &rows);
        return rows;
    }

    std::int64_t Execute(std::string_view statement, std::span<const Value> params) override {
        Step(statement, params, nullptr);
        return sqlite3_changes64(connection_.Handle());
    }

  private:
    void Step(std::string_view statement, std::span<const Value> params, std::vector<Row>* rows) {
        sqlite3_stmt* prepared = connection_.Prepare(statement);
        // Reset whatever happens, so a failed step leaves no statement holding a lock.
        struct Resetter {
            sqlite3_stmt* statement;
            ~Resetter() {
                sqlite3_reset(statement);
                sqlite3_clear_bindings(statement);
            }
        } resetter{prepared};
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            int rc = SQLITE_OK;
            if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
                rc = sqlite3_bind_int64(prepared, index, *number);
            } else if (const auto* text = std::get_if<std::string>(&params[i])) {
                rc = sqlite3_bind_text(prepared, index, text->data(), static_cast<int>(text->size()),
                                       SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_null(prepared, index);
            }
            if (rc != SQLITE_OK) throw Error(std::string("sqlite: ") + sqlite3_errmsg(connection_.Handle()));
        }
        while (true) {
            const int rc = sqlite3_step(prepared);
            if (rc == SQLITE_DONE) return;
            if (rc != SQLITE_ROW) throw Error(std::string("sqlite: ") + sqlite3_errmsg(connection_.Handle()));
            if (!rows) continue;
            const int columns = sqlite3_column_count(prepared);
            std::vector<Value> values;
            values.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(prepared, c)) {
                    case SQLITE_NULL:
                        values.emplace_back(std::monostate{});
                        break;
                    case SQLITE_INTEGER:
                        values.emplace_back(std::int64_t{sqlite3_column_int64(prepared, c)});
                        break;
                    default: {
                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(prepared, c));
                        const int bytes = sqlite3_column_bytes(prepared, c);
                        values.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(bytes)));
                    }
                }
            }
            rows->emplace_back(std::move(values));
        }
    }

    SqliteConnection& connection_;
};

constexpr const char* kGone =
    " is no longer the database file the server opened (removed or replaced); writes are refused until the "
    "server is restarted";

class SqliteDatabase final : public Database {
  public:
    SqliteDatabase(std::string path, std::size_t poolSize)
        : path_(std::move(path)), pool_(poolSize, [this](Deadline) {
              // Only ever the file opened at start: a file put in its place is another database
              // (opening it would answer reads from it, and map its shared index beside the old).
              if (identity_ && FileIdentity(path_) != identity_) throw Error("sqlite: " + path_ + kGone);
              return std::make_unique<SqliteConnection>(path_);
          }) {
        // Every connection opened now, on the one file: a bad path fails at start and not at the
        // first request, and no request opens the path again later, when it may name another file.
        const auto deadline = std::chrono::steady_clock::now() + kTransactionTimeLimit;
        std::vector<ConnectionPool<SqliteConnection>::Lease> leases;
        leases.push_back(pool_.Acquire(deadline));
        identity_ = FileIdentity(path_);
        while (leases.size() < std::max<std::size_t>(1, poolSize)) leases.push_back(pool_.Acquire(deadline));
    }

    void Transact(Access access, const std::function<void(Session&)>& work) override {
        const Deadline deadline = TransactionDeadline();
        // SQLite has one writer per file anyway; waiting here rather than in its busy handler
        // keeps the writers of this process in order and leaves the timeout for other processes.
        std::unique_lock<std::timed_mutex> writing(writeMutex_, std::defer_lock);
        if (access == Access::Write && !writing.try_lock_until(deadline)) {
            throw Error("sqlite: the database is busy");
        }
        auto lease = pool_.Acquire(deadline);
        lease->WaitAtMostUntil(deadline);
        // IMMEDIATE takes the write lock at once: a deferred transaction that reads and then
        // writes can fail with a busy snapshot instead of waiting.
        lease->Run(access == Access::Write ? "BEGIN IMMEDIATE" : "BEGIN");
        try {
            SqliteSession session(*lease);
            work(session);
            // A file removed or replaced under the server would take every later commit with it,
            // while each is answered as done: checked with the write lock held, before the commit.
            if (access == Access::Write && FileIdentity(path_) != identity_)
                throw Error("sqlite: " + path_ + kGone);
            lease->Run("COMMIT");
        } catch (...) {
            try {
                lease->Run("ROLLBACK");
            } catch (const Error&) {
                lease.Discard();
            }
            throw;
        }
    }

    std::string_view RowLock() const override { return ""; }
    std::string_view SerialKey() const override { return "INTEGER PRIMARY KEY"; }
    void CreateSchema(std::span<const std::string> statements) override {
        Transact(Access::Write, [&](Session& session) {
            for (const auto& statement : statements) session.Execute(statement);
        });
    }
    std::string_view EngineName() const override { return "sqlite"; }
    // The file lives on one machine, and SQLite reads that machine's clock.
    std::string_view ClockQuery() const override {
        return "SELECT CAST((julianday('now') - 2440587.5) * 86400000.0 AS INTEGER)";
    }

  private:
    std::string path_;
    ConnectionPool<SqliteConnection> pool_;
    std::optional<std::pair<dev_t, ino_t>> identity_;
    std::timed_mutex writeMutex_;
};

}  // namespace

std::unique_ptr<Database> OpenSqlite(const std::string& path, std::size_t poolSize) {
    return std::make_unique<SqliteDatabase>(path, poolSize);
}

}  // namespace velmora::server::sql
