// The game killed in the middle of a purchase or a win: afterwards the settings file holds either
// everything the step stores or none of it (coins and the weapon together; coins, progress, stars
// and the best time together; each with its coin event for the account's copy), and SQLite finds
// the file sound.
//
// The step runs in a child process whose SQLite file I/O goes through a counting layer. A first
// run counts the writes, syncs and truncations the step makes; then the step is run again once for
// each of them, and the child kills itself with SIGKILL just before that operation (and, for a
// write, also half way through it, as a torn write). That reaches every point between two keys
// that a kill at an unlucky moment could, without depending on timing.
// ctest labels: e2e
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/runners/game_host.h"
#include "app/window/headless_screen.h"
#include "faults/store_files.h"
#include "level/complete_condition.h"
#include "level/level_manager.h"
#include "menus/gun_selection.h"
#include "platform/core/log.h"
#include "platform/storage/settings_file.h"
#include "scenes/scenes.h"
#include "shooter/npc_damage.h"
#include "support/game_statics.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

constexpr float kFrame = 1.0f / 60;

// ---- The counting layer under SQLite (a VFS that wraps the default one) ----

// Where the child is: counting only while `armed`; at operation `killAt` (1-based) it dies.
struct KillPoints {
    sqlite3_vfs* real = nullptr;
    std::atomic<bool> armed = false;  // read by the store's committing thread
    std::thread::id game;             // the game's thread, which must make none of the operations
    int count = 0;
    int killAt = 0;     // 0: never
    bool torn = false;  // a write at killAt is half written first
    int reportFd = -1;
};
KillPoints g_kill;

// A file of the counting layer: our header, then the real VFS's file right behind it.
struct CountedFile {
    sqlite3_file base;
    const char* name;
    sqlite3_file* Real() {
        return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(this) + kRealOffset);
    }
    static constexpr size_t kRealOffset = (sizeof(sqlite3_file) + sizeof(const char*) + 15) / 16 * 16;
};
CountedFile* Counted(sqlite3_file* f) {
    return reinterpret_cast<CountedFile*>(f);
}
sqlite3_file* Real(sqlite3_file* f) {
    return Counted(f)->Real();
}

void Report(const std::string& line) {
    const std::string text = line + "\n";
    if (g_kill.reportFd >= 0 && write(g_kill.reportFd, text.data(), text.size()) < 0) _exit(3);
}

// Counts one operation; true when the child is to die at it.
bool KillHere(const char* what, sqlite3_file* f) {
    if (!g_kill.armed) return false;
    ++g_kill.count;
    const char* name = Counted(f)->name ? Counted(f)->name : "?";
    const char* slash = std::strrchr(name, '/');
    Report("op " + std::to_string(g_kill.count) + " " + what + " " + (slash ? slash + 1 : name));
    if (std::this_thread::get_id() == g_kill.game) Report("on the game's thread");
    return g_kill.count == g_kill.killAt;
}

int CountedClose(sqlite3_file* f) {
    return Real(f)->pMethods->xClose(Real(f));
}
int CountedRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int CountedWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    if (KillHere("write", f)) {
        if (g_kill.torn) Real(f)->pMethods->xWrite(Real(f), buffer, amount / 2, offset);
        raise(SIGKILL);
    }
    return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int CountedTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (KillHere("truncate", f)) raise(SIGKILL);
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int CountedSync(sqlite3_file* f, int flags) {
    if (KillHere("sync", f)) raise(SIGKILL);
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int CountedFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int CountedLock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xLock(Real(f), level);
}
int CountedUnlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CountedCheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int CountedFileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int CountedSectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int CountedDeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int CountedShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int CountedShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void CountedShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int CountedShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int CountedFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int CountedUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

const sqlite3_io_methods kCountedMethods = {
    3,
    CountedClose,
    CountedRead,
    CountedWrite,
    CountedTruncate,
    CountedSync,
    CountedFileSize,
    CountedLock,
    CountedUnlock,
    CountedCheckReservedLock,
    CountedFileControl,
    CountedSectorSize,
    CountedDeviceCharacteristics,
    CountedShmMap,
    CountedShmLock,
    CountedShmBarrier,
    CountedShmUnmap,
    CountedFetch,
    CountedUnfetch,
};

int CountedOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    CountedFile* file = Counted(f);
    file->name = name;
    file->base.pMethods = nullptr;
    const int rc = g_kill.real->xOpen(g_kill.real, name, file->Real(), flags, outFlags);
    // SQLite closes a file whose methods are set even when the open failed: set them only when
    // the real file has its own.
    if (file->Real()->pMethods) file->base.pMethods = &kCountedMethods;
    return rc;
}

// Makes the counting layer SQLite's default, for this (child) process only.
void InstallCountingLayer() {
    static sqlite3_vfs vfs;
    g_kill.real = sqlite3_vfs_find(nullptr);
    vfs = *g_kill.real;
    vfs.zName = "velmora-kill-points";
    vfs.szOsFile = static_cast<int>(CountedFile::kRealOffset) + g_kill.real->szOsFile;
    vfs.xOpen = CountedOpen;
    vfs.pNext = nullptr;
    sqlite3_vfs_register(&vfs, 1);
}

// ---- The steps under test, as a player makes them ----

// Runs frames until `done` holds; false after `limit` frames.
bool FramesUntil(Engine& engine, const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        engine.Frame(kFrame);
    }
    return done();
}

// A player's tap, through the front end's hit-test: made once the button can be reached.
bool Press(Engine& engine, const char* name) {
    std::string error;
    auto screen = app::HeadlessScreen::Open(engine, &error);
    return screen && screen->Press(name).empty();
}

// One step that stores several keys together, with the store it starts from.
struct Step {
    const char* name;
    std::map<std::string, int> before;  // the player's store before the step
    std::vector<std::string> together;  // the keys the step writes, all or none of them
    // Brings the game to the moment before the step; false when it could not.
    std::function<bool(Engine&)> setUp;
    // The step itself, counted; false when it did not happen.
    std::function<bool(Engine&)> act;
};

// The shop: the sniper (shop index 2) bought with coins to spare.
Step Purchase() {
    return {
        "purchase",
        {{"Coin", 5000}, {"Gun0", 1}, {"EquipeItem", 4}, {"Unlock", 3}, {"UnlockStatus", 3}, {"Levels", 3}},
        {"Coin", "Gun2", "progress.pending", "progress.sequence"},
        [](Engine& engine) {
            engine.LoadScene(scenes::kMainMenuScene);
            return Press(engine, "Play") && Press(engine, "Right") && Press(engine, "Right") &&
                   FramesUntil(
                       engine, [&] { return engine.Find("Canvas/Store/Buy") != nullptr; }, 60);
        },
        // Owned shows once the purchase is on the disk.
        [](Engine& engine) {
            return Press(engine, "Buy") &&
                   FramesUntil(
                       engine, [&] { return engine.Find("Canvas/Store/Select") != nullptr; }, 60);
        }};
}

// A win: mission 4 with its bonus already earned, the last of its six enemies shot.
Step Win() {
    return {"win",
            {{"Coin", 1000},
             {"Gun0", 1},
             {"EquipeItem", 4},
             {"Unlock", 3},
             {"UnlockStatus", 3},
             {"Levels", 4},
             {"mission", 200}},
            {"Coin", "Unlock", "Stars4", "BestTime4", "progress.pending", "progress.sequence"},
            [](Engine& engine) {
                engine.LoadScene(scenes::kGameplayScene);
                if (!FramesUntil(
                        engine, [&] { return engine.FindObjectOfType<Level_Manager>() != nullptr; }, 120))
                    return false;
                if (!Press(engine, "BriefingOK")) return false;
                engine.Frame(kFrame);
                std::vector<NpcDamage*> enemies = engine.FindObjectsOfType<NpcDamage>();
                if (enemies.size() < 2) return false;
                GameObject* player = engine.FindWithTag("Player");
                for (size_t i = 0; i + 1 < enemies.size(); ++i)
                    enemies[i]->ApplyDamage(10'000, DamageSource::Player(player));
                const int before = static_cast<int>(enemies.size()) - 1;
                return FramesUntil(
                           engine, [&] { return Level_Manager::deathCount == before; }, 120) &&
                       engine.FindObjectOfType<Complete_Condition>()->check;
            },
            [](Engine& engine) {
                std::vector<NpcDamage*> alive;
                for (NpcDamage* enemy : engine.FindObjectsOfType<NpcDamage>())
                    if (!enemy->dead) alive.push_back(enemy);
                if (alive.size() != 1) return false;
                alive.front()->ApplyDamage(10'000, DamageSource::Player(engine.FindWithTag("Player")));
                // The result panel shows once the win is on the disk.
                auto* condition = engine.FindObjectOfType<Complete_Condition>();
                return FramesUntil(
                    engine, [&] { return !condition->check && condition->Complete_penal->activeSelf(); },
                    300);
            }};
}

// Test names and failure messages show the step by its name.
void PrintTo(const Step& step, std::ostream* out) {
    *out << step.name;
}

// ---- The child and what it tells the test ----

struct ChildRun {
    bool setUp = false;            // the game reached the moment before the step
    bool done = false;             // the step ran to its end
    std::vector<std::string> ops;  // the counted operations, in order
    bool killed = false;           // ended by SIGKILL
    int onGameThread = 0;          // operations the game's own thread made
    std::string failure;           // what went wrong in the harness, if anything
};

[[noreturn]] void ChildMain(const Step& step, const std::filesystem::path& dataDir, int killAt, bool torn,
                            int fd) {
    g_kill.reportFd = fd;
    g_kill.killAt = killAt;
    g_kill.torn = torn;
    Debug::SetConsoleEnabled(false);
    InstallCountingLayer();
    test::ResetGameStatics();
    app::Options options;
    options.headless = true;
    options.offline = true;
    options.dataDir = dataDir.string();
    options.configFile = (dataDir / "none.conf").string();
    app::GameHost host(options);
    Engine& engine = host.engine();
    if (!step.setUp(engine)) {
        Report("setup failed");
        _exit(4);
    }
    engine.settings().Flush();  // what the set-up stored is not the step's
    Report("ready");
    g_kill.game = std::this_thread::get_id();
    g_kill.armed = true;
    const bool happened = step.act(engine);
    engine.settings().Flush();
    g_kill.armed = false;
    Report(happened ? "done" : "step failed");
    // No destructors: the engine's systems and threads go with the process, as when a player
    // swipes the game away right after the step.
    _exit(0);
}

ChildRun RunChild(const Step& step, const std::filesystem::path& dataDir, int killAt, bool torn) {
    ChildRun run;
    int fds[2];
    if (pipe(fds) != 0) {
        run.failure = "pipe";
        return run;
    }
    const pid_t child = fork();
    if (child < 0) {
        run.failure = "fork";
        return run;
    }
    if (child == 0) {
        close(fds[0]);
        ChildMain(step, dataDir, killAt, torn, fds[1]);
    }
    close(fds[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            run.failure = "the child hung";
            kill(child, SIGKILL);
            break;
        }
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line == "ready") run.setUp = true;
        if (line == "done") run.done = true;
        if (line == "on the game's thread") ++run.onGameThread;
        if (line.rfind("op ", 0) == 0) run.ops.push_back(line.substr(line.find(' ', 3) + 1));
        if (line == "setup failed" || line == "step failed") run.failure = line;
    }
    if (run.failure.empty() && !run.killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        run.failure = "the child ended with status " + std::to_string(status);
    return run;
}

// A data folder holding the step's starting store, written as the game writes it.
std::unique_ptr<test::TempDir> StartingStore(const Step& step) {
    auto dir = std::make_unique<test::TempDir>();
    auto store = OpenSettingsFile(*dir / "settings.db");
    for (const auto& [key, value] : step.before) store->SetInt(key, value);
    // A device whose coin journal was begun before (a new one would draw a random name each run).
    store->SetString("progress.device", "0123456789abcdef");
    return dir;
}

std::map<std::string, std::string> Only(const std::map<std::string, std::string>& rows,
                                        const std::vector<std::string>& keys) {
    std::map<std::string, std::string> picked;
    for (const auto& key : keys) picked[key] = rows.count(key) ? rows.at(key) : "(absent)";
    return picked;
}

class KillDuringWriteTest : public ::testing::TestWithParam<Step> {
  protected:
    KillDuringWriteTest() { Debug::SetConsoleEnabled(false); }
    ~KillDuringWriteTest() override { Debug::SetConsoleEnabled(true); }
};

TEST_P(KillDuringWriteTest, AKillAtAnyFileOperationStoresAllOfTheStepOrNoneOfIt) {
    const Step& step = GetParam();

    // The run to the end: what "all of it" looks like, and the operations to kill at.
    auto cleanDir = StartingStore(step);
    const auto beforeRows = Only(test::StoredRows(*cleanDir / "settings.db"), step.together);
    const ChildRun clean = RunChild(step, cleanDir->path(), 0, false);
    ASSERT_TRUE(clean.failure.empty()) << clean.failure;
    ASSERT_TRUE(clean.setUp && clean.done);
    ASSERT_FALSE(clean.ops.empty()) << "the step wrote nothing to the file";
    EXPECT_EQ(clean.onGameThread, 0) << "the game's frame waited for the disk";
    const auto allRows = test::StoredRows(*cleanDir / "settings.db");
    const auto afterRows = Only(allRows, step.together);
    for (const auto& key : step.together)
        ASSERT_NE(beforeRows.at(key), afterRows.at(key)) << key << " is not written by the " << step.name;
    EXPECT_EQ(test::IntegrityCheck(*cleanDir / "settings.db"), "ok");

    std::vector<std::string> halfStored;
    int kills = 0;
    for (size_t at = 1; at <= clean.ops.size(); ++at) {
        const bool isWrite = clean.ops[at - 1].rfind("write", 0) == 0;
        for (const bool torn : {false, true}) {
            if (torn && !isWrite) continue;
            const std::string where = (torn ? "half way through " : "before ") + clean.ops[at - 1] +
                                      " (operation " + std::to_string(at) + " of " +
                                      std::to_string(clean.ops.size()) + ")";
            SCOPED_TRACE(where);
            auto dir = StartingStore(step);
            const ChildRun run = RunChild(step, dir->path(), static_cast<int>(at), torn);
            ASSERT_TRUE(run.failure.empty()) << run.failure;
            ASSERT_TRUE(run.setUp);
            ASSERT_TRUE(run.killed) << "the child was not killed";
            ASSERT_EQ(run.ops.size(), at) << "the step took another path than in the clean run";
            ++kills;

            EXPECT_EQ(test::IntegrityCheck(*dir / "settings.db"), "ok");
            std::string error;
            const auto rows = test::StoredRows(*dir / "settings.db", &error);
            ASSERT_TRUE(error.empty()) << error;
            const auto stored = Only(rows, step.together);
            if (stored != beforeRows && stored != afterRows)
                halfStored.push_back("killed " + where + ":\n" + test::Describe(stored));
            // Every other key holds what the clean run left there: the step stores nothing else.
            for (const auto& [key, value] : allRows) {
                if (std::find(step.together.begin(), step.together.end(), key) == step.together.end()) {
                    EXPECT_EQ(Only(rows, {key}), Only(allRows, {key})) << key;
                }
            }
        }
    }
    EXPECT_GT(kills, 0);
    std::string all;
    for (const auto& h : halfStored) all += h;
    EXPECT_TRUE(halfStored.empty()) << halfStored.size() << " of " << kills << " kills left the " << step.name
                                    << " half stored.\nBefore:\n"
                                    << test::Describe(beforeRows) << "After:\n"
                                    << test::Describe(afterRows) << all;
}

INSTANTIATE_TEST_SUITE_P(Steps, KillDuringWriteTest, ::testing::Values(Purchase(), Win()),
                         [](const ::testing::TestParamInfo<Step>& info) {
                             return std::string(info.param.name == std::string("win") ? "Win" : "Purchase");
                         });

}  // namespace
}  // namespace velmora
