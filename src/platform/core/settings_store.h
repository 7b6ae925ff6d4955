// The persistent settings store: integer, float and string values under string keys.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

// Backed by SQLite in WAL mode with synchronous FULL: every write is committed before it returns,
// so nothing acknowledged is lost when the process is killed. Reads are served from memory.
// A key holds one value of one kind; reading it as another kind gives the default.
// When the file cannot be written (read-only, disk full) the store keeps the value in memory,
// logs what failed and reports it through Healthy(); values already on disk are never damaged.
class SettingsStore {
  public:
    // Opens (creating if needed) the store at `file`; its folder is created too.
    // A file that cannot be opened gives a memory-only store and a log line; when the file can
    // still be read (a read-only folder, a full disk), the memory-only store holds what it stores.
    static std::unique_ptr<SettingsStore> Open(const std::filesystem::path& file);
    // A store that keeps nothing beyond its own life.
    static std::unique_ptr<SettingsStore> InMemory();

    virtual ~SettingsStore() = default;

    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;

    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;

    // Writes made between BeginBatch and the matching EndBatch reach the disk together, in one
    // transaction when the outermost batch ends: a kill leaves all of them stored or none. Reads
    // see each write at once. Batches nest; SettingsBatch keeps one open for a scope.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}

    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;

    // False once a write could not be made durable; the in-memory value still changed.
    virtual bool Healthy() const = 0;
    // The database file, empty for a memory-only store.
    virtual std::filesystem::path File() const = 0;
};

// The writes of one step of play that belong together (a purchase: the coins and the weapon; a
// win: the progress and the payout), stored all or none.
class SettingsBatch {
  public:
    explicit SettingsBatch(SettingsStore& store) : store_(store) { store_.BeginBatch(); }
    ~SettingsBatch() { store_.EndBatch(); }
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

  private:
    SettingsStore& store_;
};

// The player's data folder: $XDG_DATA_HOME/velmora, else ~/.local/share/velmora.
std::filesystem::path DefaultDataDir();

}  // namespace velmora
