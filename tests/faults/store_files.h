// Reading a settings file behind the store's back, for the fault tests: its rows and SQLite's verdict.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/temp_dir.h"

namespace velmora::test {

// A copy of a settings file and its write-ahead log, to look at: opening the copy (which replays
// the log) changes nothing in the player's folder, and leaves no -wal or -shm file there with
// permissions of its own.
class StoreCopy {
  public:
    explicit StoreCopy(const std::filesystem::path& file) : copy_(dir_ / "copy.db") {
        std::error_code ec;
        exists_ = std::filesystem::copy_file(file, copy_, ec);
        std::filesystem::path log = file;
        log += "-wal";
        if (exists_ && std::filesystem::exists(log, ec))
            std::filesystem::copy_file(log, dir_ / "copy.db-wal", ec);
    }
    bool exists() const { return exists_; }
    const std::filesystem::path& path() const { return copy_; }

  private:
    TempDir dir_;
    std::filesystem::path copy_;
    bool exists_ = false;
};

// Every stored row as "kind:value", by key. A missing or unreadable file gives an empty map and
// `error` says why.
inline std::map<std::string, std::string> StoredRows(const std::filesystem::path& file,
                                                     std::string* error = nullptr) {
    std::map<std::string, std::string> rows;
    const StoreCopy copy(file);
    if (!copy.exists()) {
        if (error) *error = "no file";
        return rows;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(copy.path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        if (error) *error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, quote(value) FROM settings", -1, &s, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto* key = static_cast<const char*>(sqlite3_column_blob(s, 0));
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
            rows[std::string(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)))] =
                std::to_string(sqlite3_column_int(s, 1)) + ":" + (value ? value : "");
        }
    } else if (error) {
        *error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

// "ok" when SQLite finds the file sound, else its complaints joined by "; ".
inline std::string IntegrityCheck(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string result;
    const StoreCopy copy(file);
    if (!copy.exists() ||
        sqlite3_open_v2(copy.path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        result = "cannot open";
    } else {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW) {
                if (!result.empty()) result += "; ";
                result += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            }
        } else {
            result = sqlite3_errmsg(db);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

// The rows in a readable form for failure messages.
inline std::string Describe(const std::map<std::string, std::string>& rows) {
    std::ostringstream out;
    for (const auto& [key, value] : rows) out << "  " << key << " = " << value << "\n";
    return out.str();
}

}  // namespace velmora::test
