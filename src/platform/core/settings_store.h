// The player's settings store as the game sees it: integer, float and string values under string
// keys, and the commits that carry them to the disk. The store on a file is in platform/storage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

// Reads are served from memory and see every write at once. A key holds one value of one kind;
// reading it as another kind gives the default. Each write (or batch, below) is one commit, which
// the store on a file makes durable off the frame; a step of play that shows what it stored waits
// for its commit first (Settled, WaitSettled), so that what the player is shown is what a kill
// of the process keeps.
class SettingsStore {
  public:
    // A store that keeps nothing beyond its own life; every commit is settled at once.
    static std::unique_ptr<SettingsStore> InMemory();

    virtual ~SettingsStore() = default;

    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;

    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;

    // Writes made between BeginBatch and the matching EndBatch are one commit, made when the
    // outermost batch ends: a kill leaves all of them stored or none. Reads see each write at once.
    // Batches nest; SettingsBatch keeps one open for a scope.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}

    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;

    // The number of the latest commit handed over (they count up from 1), 0 before any.
    virtual uint64_t LastCommit() const { return 0; }
    // True once commit `commit` is on the disk, or has failed to get there (then Healthy() is
    // false and the value lives on in memory, as before).
    virtual bool Settled(uint64_t /*commit*/) const { return true; }
    // Blocks until commit `commit` has settled. Play never calls it: a step that shows what it
    // stored calls it a fixed number of frames after the write (kCommitFrames), by when a commit
    // has settled unless the disk is very slow.
    virtual void WaitSettled(uint64_t /*commit*/) {}
    // Blocks until every commit handed over has settled.
    void Flush() { WaitSettled(LastCommit()); }

    // False once a write could not be made durable; the in-memory value still changed.
    virtual bool Healthy() const = 0;
    // The database file, empty for a memory-only store.
    virtual std::filesystem::path File() const = 0;
};

// Frames (of 1/60 s) between a write whose result is shown and the showing: a sync takes a few
// milliseconds, and counting frames rather than waiting for the disk's answer keeps a seed's game
// the same on a fast disk and a slow one.
inline constexpr int kCommitFrames = 3;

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

}  // namespace velmora
