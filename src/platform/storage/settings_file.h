// The player's settings store in a file of its own (SQLite, WAL, synchronous FULL), with its
// commits made on a thread of their own so that no frame waits for the disk.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/core/settings_store.h"

namespace velmora {

struct SettingsFileOptions {
    // Commits are made on the store's own thread; false makes each one on the caller's thread
    // before the write returns (for a platform without threads).
    bool commitInBackground = true;
    // Called after every commit that reached the disk, on the thread that made it (the store's
    // own, or the caller's): where a platform whose files live in memory writes them through to
    // its persistent storage. A commit counts as settled once this has returned.
    std::function<void()> afterDurable;
};

// Opens (creating if needed) the store at `file`; its folder is created too. Every commit is
// durable once settled, so nothing the game showed as stored is lost when the process is killed.
// A file that cannot be opened gives a memory-only store and a log line; when the file can still
// be read (a read-only folder, a full disk), the memory-only store holds what it stores. When a
// commit cannot be made (disk full), the value stays in memory, the store logs it once and reads
// unhealthy, and the commit is tried again with the next one; values on disk are never damaged.
std::unique_ptr<SettingsStore> OpenSettingsFile(const std::filesystem::path& file,
                                                SettingsFileOptions options = {});

// The player's data folder: $XDG_DATA_HOME/velmora, else ~/.local/share/velmora.
std::filesystem::path DefaultDataDir();

}  // namespace velmora
