// The settings store on SQLite (WAL, synchronous FULL) with an in-memory copy that serves reads.
#include "settings_store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "assertion.h"
#include "log.h"
#include "storage_sync.h"

namespace velmora {
namespace {

// Milliseconds a write waits for another connection to release the file before it fails.
constexpr int kBusyTimeoutMs = 3000;

// Stored in the `kind` column. A float's value may be NULL on disk (SQLite keeps no NaN), so the
// kind cannot be read from the value's own type.
enum Kind : int { kKindInt = 0, kKindFloat = 1, kKindString = 2 };

using Value = std::variant<int, float, std::string>;

struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};
using ValueMap = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

// The part shared by both stores: values in memory, looked up without building a string.
class MemoryValues {
  public:
    const Value* Find(std::string_view key) const {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : &it->second;
    }
    void Put(std::string_view key, Value value) {
        auto it = values_.find(key);
        if (it == values_.end())
            values_.emplace(std::string(key), std::move(value));
        else
            it->second = std::move(value);
    }
    void Erase(std::string_view key) {
        auto it = values_.find(key);
        if (it != values_.end()) values_.erase(it);
    }
    void Clear() { values_.clear(); }
    const ValueMap& All() const { return values_; }

  private:
    ValueMap values_;
};

int ReadInt(const MemoryValues& values, std::string_view key, int defaultValue) {
    const Value* v = values.Find(key);
    const int* i = v ? std::get_if<int>(v) : nullptr;
    return i ? *i : defaultValue;
}
float ReadFloat(const MemoryValues& values, std::string_view key, float defaultValue) {
    const Value* v = values.Find(key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : defaultValue;
}
std::string ReadString(const MemoryValues& values, std::string_view key, std::string_view defaultValue) {
    const Value* v = values.Find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(defaultValue);
}

// A store that keeps nothing beyond its own life: InMemory(), and the fallback when the file
// cannot be opened (then it reports itself unhealthy, since nothing it is given is durable).
class MemoryStore final : public SettingsStore {
  public:
    explicit MemoryStore(bool healthy, MemoryValues values = {})
        : values_(std::move(values)), healthy_(healthy) {}

    int GetInt(std::string_view key, int defaultValue) const override {
        return ReadInt(values_, key, defaultValue);
    }
    float GetFloat(std::string_view key, float defaultValue) const override {
        return ReadFloat(values_, key, defaultValue);
    }
    std::string GetString(std::string_view key, std::string_view defaultValue) const override {
        return ReadString(values_, key, defaultValue);
    }
    void SetInt(std::string_view key, int value) override { values_.Put(key, value); }
    void SetFloat(std::string_view key, float value) override { values_.Put(key, value); }
    void SetString(std::string_view key, std::string_view value) override {
        values_.Put(key, std::string(value));
    }
    bool HasKey(std::string_view key) const override { return values_.Find(key) != nullptr; }
    void DeleteKey(std::string_view key) override { values_.Erase(key); }
    void DeleteAll() override { values_.Clear(); }
    bool Healthy() const override { return healthy_; }
    std::filesystem::path File() const override { return {}; }

  private:
    MemoryValues values_;
    bool healthy_;
};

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
bool LoadValues(sqlite3* db, MemoryValues& values, std::string& error) {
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
bool ReadWithoutWriting(const std::filesystem::path& file, MemoryValues& values) {
    const auto attempt = [&values](const std::string& name, int flags) {
        sqlite3* db = nullptr;
        std::string error;
        MemoryValues read;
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

class SqliteStore final : public SettingsStore {
  public:
    // Null (and the reason in `error`) when the file cannot serve as a store.
    static std::unique_ptr<SqliteStore> Open(const std::filesystem::path& file, std::string& error) {
        auto store = std::unique_ptr<SqliteStore>(new SqliteStore(file));
        if (!store->Init(error)) return nullptr;
        return store;
    }

    ~SqliteStore() override {
        if (batchDepth_ > 0) {
            batchDepth_ = 1;
            EndBatch();
        }
        // The statements must be finalized before the connection closes.
        upsert_.reset();
        erase_.reset();
        eraseAll_.reset();
        sqlite3_close_v2(db_);
    }

    int GetInt(std::string_view key, int defaultValue) const override {
        return ReadInt(values_, key, defaultValue);
    }
    float GetFloat(std::string_view key, float defaultValue) const override {
        return ReadFloat(values_, key, defaultValue);
    }
    std::string GetString(std::string_view key, std::string_view defaultValue) const override {
        return ReadString(values_, key, defaultValue);
    }

    void SetInt(std::string_view key, int value) override { Write(key, Value{value}); }
    void SetFloat(std::string_view key, float value) override { Write(key, Value{value}); }
    void SetString(std::string_view key, std::string_view value) override {
        Write(key, Value{std::string(value)});
    }

    bool HasKey(std::string_view key) const override { return values_.Find(key) != nullptr; }

    void DeleteKey(std::string_view key) override {
        values_.Erase(key);
        if (batchDepth_ > 0) {
            batched_.emplace(key);
            return;
        }
        if (Persist(key) != SQLITE_DONE) MarkUnsaved(key, "delete");
        StorageCommitted();
    }

    void DeleteAll() override {
        values_.Clear();
        unsaved_.clear();
        batched_.clear();
        if (batchDepth_ > 0) {
            // The disk is emptied and rewritten from memory when the batch ends, in its transaction.
            allUnsaved_ = true;
            return;
        }
        allUnsaved_ = Step(eraseAll_->get()) != SQLITE_DONE;
        if (allUnsaved_) ReportFailure("delete all settings");
        StorageCommitted();
    }

    void BeginBatch() override { ++batchDepth_; }

    void EndBatch() override {
        VELMORA_ASSERT(batchDepth_ > 0, "EndBatch without its BeginBatch");
        if (batchDepth_ == 0 || --batchDepth_ > 0) return;
        KeySet keys = std::move(batched_);
        batched_.clear();
        if (keys.empty() && !allUnsaved_) return;
        const bool saved = PersistTogether(keys) == SQLITE_DONE;
        StorageCommitted();
        if (saved) return;
        if (!allUnsaved_)
            for (const auto& key : keys) unsaved_.insert(key);
        ReportFailure("save " + std::to_string(keys.size()) + " settings together");
    }

    bool Healthy() const override { return healthy_; }
    std::filesystem::path File() const override { return file_; }

  private:
    explicit SqliteStore(std::filesystem::path file) : file_(std::move(file)) {}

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
        return Load(error);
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

    bool Load(std::string& error) { return LoadValues(db_, values_, error); }

    void Write(std::string_view key, Value value) {
        values_.Put(key, std::move(value));
        if (batchDepth_ > 0) {
            batched_.emplace(key);
            return;
        }
        if (Persist(key) != SQLITE_DONE) MarkUnsaved(key, "save");
        StorageCommitted();
    }

    // Writes the memory value of `key` (or its absence) to disk, durable when it returns: one
    // autocommit statement, or, while earlier failed writes wait, one transaction with them, so
    // that a store whose disk had filled up catches up once there is room again and the writes
    // of a batch that failed together still reach the disk together.
    int Persist(std::string_view key) {
        if (allUnsaved_ || !unsaved_.empty()) {
            KeySet keys;
            keys.emplace(key);
            return PersistTogether(keys);
        }
        return PersistOne(key);
    }

    // Writes the memory values of `keys` and of every earlier failed write in one transaction:
    // all of them reach the disk or none. SQLITE_DONE when they did.
    int PersistTogether(const KeySet& keys) {
        if (allUnsaved_) return RetryAll() ? SQLITE_DONE : lastError_;
        if (!Exec("BEGIN IMMEDIATE")) return lastError_;
        bool ok = true;
        for (auto it = unsaved_.begin(); ok && it != unsaved_.end(); ++it)
            ok = PersistOne(*it) == SQLITE_DONE;
        for (auto it = keys.begin(); ok && it != keys.end(); ++it) ok = PersistOne(*it) == SQLITE_DONE;
        if (ok) ok = Exec("COMMIT");
        if (!ok) {
            // A failed COMMIT may have ended the transaction already.
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return lastError_;
        }
        unsaved_.clear();
        return SQLITE_DONE;
    }

    // Runs one statement of transaction control; false (and the reason kept) when it failed.
    bool Exec(const char* sql) {
        if (const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
            lastError_ = rc;
            lastMessage_ = sqlite3_errmsg(db_);
            return false;
        }
        return true;
    }

    int PersistOne(std::string_view key) {
        const Value* v = values_.Find(key);
        if (!v) {
            sqlite3_stmt* s = erase_->get();
            BindText(s, 1, key);
            return Step(s);
        }
        sqlite3_stmt* s = upsert_->get();
        BindText(s, 1, key);
        if (const int* i = std::get_if<int>(v)) {
            sqlite3_bind_int(s, 2, kKindInt);
            sqlite3_bind_int(s, 3, *i);
        } else if (const float* f = std::get_if<float>(v)) {
            sqlite3_bind_int(s, 2, kKindFloat);
            // A float widens to a double exactly, so REAL gives it back bit for bit.
            sqlite3_bind_double(s, 3, static_cast<double>(*f));
        } else {
            sqlite3_bind_int(s, 2, kKindString);
            BindText(s, 3, std::get<std::string>(*v));
        }
        return Step(s);
    }

    // Runs a write statement once and makes it ready for its next use.
    int Step(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) {
            lastError_ = rc;
            lastMessage_ = sqlite3_errmsg(db_);
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc;
    }

    // After a failed delete-all the disk may still hold any key: it is emptied and rewritten
    // from memory in one transaction, so a failure half way leaves the old contents whole.
    bool RetryAll() {
        if (!Exec("BEGIN IMMEDIATE")) return false;
        bool ok = Step(eraseAll_->get()) == SQLITE_DONE;
        for (auto it = values_.All().begin(); ok && it != values_.All().end(); ++it)
            ok = PersistOne(it->first) == SQLITE_DONE;
        if (ok) ok = Exec("COMMIT");
        if (!ok) {
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        allUnsaved_ = false;
        unsaved_.clear();
        return true;
    }

    void MarkUnsaved(std::string_view key, const char* what) {
        if (!allUnsaved_ && unsaved_.find(key) == unsaved_.end()) unsaved_.emplace(key);
        ReportFailure(std::string(what) + " \"" + std::string(key) + "\"");
    }

    // One line for the first failure: later ones would repeat it every frame.
    void ReportFailure(const std::string& what) {
        if (!healthy_) return;
        healthy_ = false;
        Debug::LogError(
            "Settings store: could not " + what + " in " + file_.string() + " (" + lastMessage_ +
            "); play goes on with the new values kept in memory, and they may be lost when the game "
            "ends");
    }

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statement> upsert_, erase_, eraseAll_;
    MemoryValues values_;
    KeySet unsaved_;           // keys whose memory value has not reached the disk
    bool allUnsaved_ = false;  // a delete-all has not reached the disk
    int batchDepth_ = 0;       // open batches; their writes wait in batched_
    KeySet batched_;
    bool healthy_ = true;
    int lastError_ = SQLITE_OK;  // of the latest failed statement
    std::string lastMessage_;
};

}  // namespace

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::filesystem::path& file) {
    std::string error;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = "its folder could not be created: " + ec.message();
    } else if (std::filesystem::is_directory(file, ec)) {
        error = "the path is a folder";
    } else {
        MatchCompanionPermissions(file);
        if (auto store = SqliteStore::Open(file, error)) return store;
        if (MemoryValues stored; std::filesystem::exists(file, ec) && ReadWithoutWriting(file, stored)) {
            Debug::LogError(
                "Settings store: could not open " + file.string() + " for writing (" + error +
                "); play goes on with the stored settings read and new values kept in memory only, "
                "and they will not be saved");
            return std::make_unique<MemoryStore>(false, std::move(stored));
        }
    }
    Debug::LogError("Settings store: could not open " + file.string() + " (" + error +
                    "); play goes on with settings kept in memory only, and they will not be saved");
    return std::make_unique<MemoryStore>(false);
}

std::unique_ptr<SettingsStore> SettingsStore::InMemory() {
    return std::make_unique<MemoryStore>(true);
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
