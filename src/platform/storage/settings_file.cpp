// The settings store on SQLite (WAL, synchronous FULL): an in-memory copy serves reads, and a
// thread of its own makes each commit durable, so that no frame waits for the disk.
#include "settings_file.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/assertion.h"
#include "platform/core/log.h"
#include "platform/core/settings_values.h"

namespace velmora {
namespace {

// Milliseconds a write waits for another connection to release the file before it fails.
constexpr int kBusyTimeoutMs = 3000;

// Stored in the `kind` column. A float's value may be NULL on disk (SQLite keeps no NaN), so the
// kind cannot be read from the value's own type.
enum Kind : int { kKindInt = 0, kKindFloat = 1, kKindString = 2 };

// A prepared statement that lives as long as the store and is reset after every use.
class Statement {
  public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }

    int Prepare(sqlite3* db, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Binds text by length, so keys and values may hold any bytes (embedded NULs included).
int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Reads every row of the settings table of `db` into `values`; false (and why in `error`) when
// the table cannot be read.
bool LoadValues(sqlite3* db, SettingsValues& values, std::string& error) {
    Statement all;
    if (all.Prepare(db, "SELECT key, kind, value FROM settings") != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
        sqlite3_stmt* s = all.get();
        const auto* keyText = static_cast<const char*>(sqlite3_column_blob(s, 0));
        std::string_view key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        switch (sqlite3_column_int(s, 1)) {
            case kKindInt: {
                const sqlite3_int64 v = sqlite3_column_int64(s, 2);
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                    values.Put(key, static_cast<int>(v));
                break;
            }
            case kKindFloat:
                values.Put(key, sqlite3_column_type(s, 2) == SQLITE_NULL
                                    ? std::numeric_limits<float>::quiet_NaN()
                                    : static_cast<float>(sqlite3_column_double(s, 2)));
                break;
            case kKindString: {
                const auto* text = static_cast<const char*>(sqlite3_column_blob(s, 2));
                values.Put(key,
                           std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 2))));
                break;
            }
            default:
                break;  // a row of a kind this build does not know is left alone on disk
        }
    }
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// A file name as an SQLite URI that opens the file as unchanging: no lock, no -shm, no -wal.
std::string ImmutableUri(const std::filesystem::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    std::string uri = "file:";
    for (const unsigned char c : (ec ? file : absolute).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri + "?immutable=1";
}

// What a file that cannot be opened for writing (its folder read-only, its disk full) holds, read
// without writing anything: through a read-only connection, or, when that needs a -shm file it
// cannot create and no write-ahead log is waiting to be applied, as an unchanging file.
bool ReadWithoutWriting(const std::filesystem::path& file, SettingsValues& values) {
    const auto attempt = [&values](const std::string& name, int flags) {
        sqlite3* db = nullptr;
        std::string error;
        SettingsValues read;
        const bool ok =
            sqlite3_open_v2(name.c_str(), &db, flags, nullptr) == SQLITE_OK && LoadValues(db, read, error);
        sqlite3_close_v2(db);
        if (ok) values = std::move(read);
        return ok;
    };
    if (attempt(file.string(), SQLITE_OPEN_READONLY)) return true;
    std::error_code ec;
    std::filesystem::path log = file;
    log += "-wal";
    if (const auto logSize = std::filesystem::file_size(log, ec); !ec && logSize > 0) return false;
    return attempt(ImmutableUri(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

// SQLite gives the -wal and -shm files it creates the permissions of the settings file. Made
// while the file was read-only, they would stay read-only once the player makes the file
// writable again, and keep every later write from the disk: they take the file's permissions.
void MatchCompanionPermissions(const std::filesystem::path& file) {
    struct stat settings {};
    if (stat(file.c_str(), &settings) != 0 || access(file.c_str(), W_OK) != 0) return;
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string companion = file.string() + suffix;
        struct stat st {};
        if (lstat(companion.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            access(companion.c_str(), W_OK) != 0)
            chmod(companion.c_str(), settings.st_mode & 07777);
    }
}

// What is still to reach the disk: the value of each key (none: the key is deleted), after the
// table is emptied when `eraseAll` is set. Merging later changes into earlier ones and storing the
// result in one transaction keeps every commit among them all-or-none.
struct Changes {
    bool eraseAll = false;
    std::map<std::string, std::optional<SettingsValue>, std::less<>> keys;

    bool Empty() const { return !eraseAll && keys.empty(); }
    void Merge(Changes&& later) {
        if (later.eraseAll) {
            eraseAll = true;
            keys.clear();
        }
        for (auto& [key, value] : later.keys) keys.insert_or_assign(key, std::move(value));
    }
};

class SqliteStore final : public SettingsStore {
  public:
    // Null (and the reason in `error`) when the file cannot serve as a store.
    static std::unique_ptr<SqliteStore> Open(const std::filesystem::path& file, SettingsFileOptions options,
                                             std::string& error) {
        auto store = std::unique_ptr<SqliteStore>(new SqliteStore(file, std::move(options)));
        if (!store->Init(error)) return nullptr;
        // From here on the connection belongs to the committing thread alone.
        if (store->options_.commitInBackground)
            store->committer_ = std::thread([raw = store.get()] { raw->CommitLoop(); });
        return store;
    }

    ~SqliteStore() override {
        if (batchDepth_ > 0) {
            batchDepth_ = 1;
            EndBatch();
        }
        // Every commit handed over is made before the store goes.
        if (committer_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                stopping_ = true;
            }
            wake_.notify_all();
            committer_.join();
        }
        // The statements must be finalized before the connection closes.
        upsert_.reset();
        erase_.reset();
        eraseAll_.reset();
        sqlite3_close_v2(db_);
    }

    int GetInt(std::string_view key, int defaultValue) const override {
        return values_.ReadInt(key, defaultValue);
    }
    float GetFloat(std::string_view key, float defaultValue) const override {
        return values_.ReadFloat(key, defaultValue);
    }
    std::string GetString(std::string_view key, std::string_view defaultValue) const override {
        return values_.ReadString(key, defaultValue);
    }

    void SetInt(std::string_view key, int value) override { Write(key, SettingsValue{value}); }
    void SetFloat(std::string_view key, float value) override { Write(key, SettingsValue{value}); }
    void SetString(std::string_view key, std::string_view value) override {
        Write(key, SettingsValue{std::string(value)});
    }

    bool HasKey(std::string_view key) const override { return values_.Find(key) != nullptr; }

    void DeleteKey(std::string_view key) override {
        values_.Erase(key);
        open_.keys.insert_or_assign(std::string(key), std::nullopt);
        if (batchDepth_ == 0) HandOver();
    }

    void DeleteAll() override {
        values_.Clear();
        open_.eraseAll = true;
        open_.keys.clear();
        if (batchDepth_ == 0) HandOver();
    }

    void BeginBatch() override { ++batchDepth_; }

    void EndBatch() override {
        VELMORA_ASSERT(batchDepth_ > 0, "EndBatch without its BeginBatch");
        if (batchDepth_ == 0 || --batchDepth_ > 0) return;
        HandOver();
    }

    uint64_t LastCommit() const override { return lastCommit_; }
    bool Settled(uint64_t commit) const override {
        return settled_.load(std::memory_order_acquire) >= commit;
    }
    void WaitSettled(uint64_t commit) override {
        if (Settled(commit)) return;
        std::unique_lock lock(mutex_);
        settledChanged_.wait(lock, [&] { return Settled(commit); });
    }

    bool Healthy() const override { return healthy_.load(std::memory_order_acquire); }
    std::filesystem::path File() const override { return file_; }

  private:
    SqliteStore(std::filesystem::path file, SettingsFileOptions options)
        : file_(std::move(file)), options_(std::move(options)) {}

    bool Init(std::string& error) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            error = db_ ? sqlite3_errmsg(db_) : "out of memory";
            return false;
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // The first statement reads the header: a file that is not a database fails here,
        // before anything is written to it.
        const char* setup =
            "PRAGMA journal_mode=WAL;"
            "PRAGMA synchronous=FULL;"
            "CREATE TABLE IF NOT EXISTS settings ("
            "  key TEXT PRIMARY KEY NOT NULL,"
            "  kind INTEGER NOT NULL,"
            "  value"
            ") WITHOUT ROWID;";
        char* message = nullptr;
        if (sqlite3_exec(db_, setup, nullptr, nullptr, &message) != SQLITE_OK) {
            error = message ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            return false;
        }
        if (!CheckJournal(error)) return false;
        upsert_ = std::make_unique<Statement>();
        erase_ = std::make_unique<Statement>();
        eraseAll_ = std::make_unique<Statement>();
        if (upsert_->Prepare(db_,
                             "INSERT INTO settings(key, kind, value) VALUES(?1, ?2, ?3) "
                             "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value") !=
                SQLITE_OK ||
            erase_->Prepare(db_, "DELETE FROM settings WHERE key = ?1") != SQLITE_OK ||
            eraseAll_->Prepare(db_, "DELETE FROM settings") != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        return LoadValues(db_, values_, error);
    }

    // WAL cannot be entered on file systems without shared memory. SQLite then keeps its rollback
    // journal, which with synchronous FULL is as durable, only slower: worth a line, not a failure.
    bool CheckJournal(std::string& error) {
        Statement mode;
        if (mode.Prepare(db_, "PRAGMA journal_mode") != SQLITE_OK || sqlite3_step(mode.get()) != SQLITE_ROW) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
        const std::string journal = text ? text : "unknown";
        if (journal != "wal")
            Debug::LogWarning("Settings store: " + file_.string() +
                              " could not use WAL mode (journal mode is " + journal +
                              "); every write is still saved at once, more slowly");
        return true;
    }

    void Write(std::string_view key, SettingsValue value) {
        open_.keys.insert_or_assign(std::string(key), value);
        values_.Put(key, std::move(value));
        if (batchDepth_ == 0) HandOver();
    }

    // Makes what was written since the last commit the next commit, and hands it to the
    // committing thread (or commits it here when the store has none).
    void HandOver() {
        if (open_.Empty()) return;
        Changes changes = std::exchange(open_, {});
        const uint64_t commit = ++lastCommit_;
        if (!committer_.joinable()) {
            Commit(std::move(changes));
            Settle(commit);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            queue_.emplace_back(std::move(changes));
            queuedUpTo_ = commit;
        }
        wake_.notify_one();
    }

    // The committing thread: takes every commit waiting, makes them in one transaction, and
    // tells the waiters; at the store's end it makes what is left and stops.
    void CommitLoop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            std::vector<Changes> taken = std::exchange(queue_, {});
            const uint64_t upTo = queuedUpTo_;
            lock.unlock();
            Changes all;
            for (Changes& changes : taken) all.Merge(std::move(changes));
            Commit(std::move(all));
            lock.lock();
            settled_.store(upTo, std::memory_order_release);
            settledChanged_.notify_all();
        }
    }

    void Settle(uint64_t commit) {
        std::lock_guard lock(mutex_);
        settled_.store(commit, std::memory_order_release);
        settledChanged_.notify_all();
    }

    // Stores `changes` after the earlier ones that failed, all in one transaction; what fails
    // waits for the next commit, so a store whose disk had filled up catches up once there is
    // room again, and the writes of one commit still reach the disk together.
    void Commit(Changes&& changes) {
        unsaved_.Merge(std::move(changes));
        if (Store(unsaved_)) {
            unsaved_ = {};
            if (options_.afterDurable) options_.afterDurable();
            return;
        }
        ReportFailure(unsaved_.eraseAll ? "delete all settings"
                                        : "save " + std::to_string(unsaved_.keys.size()) + " settings");
    }

    // One transaction: all of `changes` reach the disk, durable, or none.
    bool Store(const Changes& changes) {
        if (!Exec("BEGIN IMMEDIATE")) return false;
        bool ok = !changes.eraseAll || Step(eraseAll_->get()) == SQLITE_DONE;
        for (auto it = changes.keys.begin(); ok && it != changes.keys.end(); ++it)
            ok = StoreOne(it->first, it->second) == SQLITE_DONE;
        if (ok) ok = Exec("COMMIT");
        // A failed COMMIT may have ended the transaction already.
        if (!ok && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return ok;
    }

    // Runs one statement of transaction control; false (and the reason kept) when it failed.
    bool Exec(const char* sql) {
        if (const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
            lastMessage_ = sqlite3_errmsg(db_);
            return false;
        }
        return true;
    }

    int StoreOne(std::string_view key, const std::optional<SettingsValue>& value) {
        if (!value) {
            sqlite3_stmt* s = erase_->get();
            BindText(s, 1, key);
            return Step(s);
        }
        sqlite3_stmt* s = upsert_->get();
        BindText(s, 1, key);
        if (const int* i = std::get_if<int>(&*value)) {
            sqlite3_bind_int(s, 2, kKindInt);
            sqlite3_bind_int(s, 3, *i);
        } else if (const float* f = std::get_if<float>(&*value)) {
            sqlite3_bind_int(s, 2, kKindFloat);
            // A float widens to a double exactly, so REAL gives it back bit for bit.
            sqlite3_bind_double(s, 3, static_cast<double>(*f));
        } else {
            sqlite3_bind_int(s, 2, kKindString);
            BindText(s, 3, std::get<std::string>(*value));
        }
        return Step(s);
    }

    // Runs a write statement once and makes it ready for its next use.
    int Step(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) lastMessage_ = sqlite3_errmsg(db_);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc;
    }

    // One line for the first failure: later ones would repeat it at every commit.
    void ReportFailure(const std::string& what) {
        if (!healthy_.exchange(false)) return;
        Debug::LogError(
            "Settings store: could not " + what + " in " + file_.string() + " (" + lastMessage_ +
            "); play goes on with the new values kept in memory, and they may be lost when the game "
            "ends");
    }

    const std::filesystem::path file_;
    const SettingsFileOptions options_;
    sqlite3* db_ = nullptr;

    // The game's thread.
    SettingsValues values_;
    Changes open_;             // written since the last commit (inside a batch, or not yet handed over)
    int batchDepth_ = 0;       // open batches
    uint64_t lastCommit_ = 0;  // the latest commit handed over

    // Between the two threads, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;            // a commit is waiting, or the store ends
    std::condition_variable settledChanged_;  // settled_ moved
    std::vector<Changes> queue_;
    uint64_t queuedUpTo_ = 0;  // the number of the last commit in queue_
    bool stopping_ = false;
    std::atomic<uint64_t> settled_{0};
    std::atomic<bool> healthy_{true};

    // The committing thread (the game's, when the store has none).
    std::unique_ptr<Statement> upsert_, erase_, eraseAll_;
    Changes unsaved_;          // commits that could not reach the disk yet
    std::string lastMessage_;  // of the latest failed statement
    std::thread committer_;
};

}  // namespace

std::unique_ptr<SettingsStore> OpenSettingsFile(const std::filesystem::path& file,
                                                SettingsFileOptions options) {
    std::string error;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = "its folder could not be created: " + ec.message();
    } else if (std::filesystem::is_directory(file, ec)) {
        error = "the path is a folder";
    } else {
        MatchCompanionPermissions(file);
        if (auto store = SqliteStore::Open(file, std::move(options), error)) return store;
        if (SettingsValues stored; std::filesystem::exists(file, ec) && ReadWithoutWriting(file, stored)) {
            Debug::LogError(
                "Settings store: could not open " + file.string() + " for writing (" + error +
                "); play goes on with the stored settings read and new values kept in memory only, "
                "and they will not be saved");
            return MakeMemorySettingsStore(false, std::move(stored));
        }
    }
    Debug::LogError("Settings store: could not open " + file.string() + " (" + error +
                    "); play goes on with settings kept in memory only, and they will not be saved");
    return MakeMemorySettingsStore(false);
}

std::filesystem::path DefaultDataDir() {
    // Relative values are ignored, as the XDG base-directory rules ask.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "velmora";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    }
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "velmora";
    return std::filesystem::current_path() / ".velmora";
}

}  // namespace velmora
