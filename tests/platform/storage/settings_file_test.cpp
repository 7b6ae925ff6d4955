// Tests of the settings store: kinds and defaults, deletion, reopening, kills mid-write, failed writes.
#include "platform/storage/settings_file.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

using namespace std::string_literals;

// "ok" when SQLite finds the file sound, else its first complaint.
std::string IntegrityCheck(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        else
            result = sqlite3_errmsg(db);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What one key should read as after a sequence of writes. Unset fields expect the kind's default.
struct KindCase {
    const char* name;
    std::string key;
    std::function<void(SettingsStore&, const std::string&)> write;
    std::optional<int> asInt;
    std::optional<float> asFloat;
    std::optional<std::string> asString;
    bool present = true;
};

bool SameFloat(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Every read of `c.key`, with the built-in defaults and with caller defaults that no stored value
// equals, so that a value read where the default belongs cannot pass.
void ExpectReads(const SettingsStore& store, const KindCase& c) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store.HasKey(c.key), c.present);
    EXPECT_EQ(store.GetInt(c.key), c.asInt.value_or(0));
    EXPECT_EQ(store.GetInt(c.key, -777), c.asInt.value_or(-777));
    EXPECT_TRUE(SameFloat(store.GetFloat(c.key), c.asFloat.value_or(0.0f))) << store.GetFloat(c.key);
    EXPECT_TRUE(SameFloat(store.GetFloat(c.key, 12.5f), c.asFloat.value_or(12.5f)))
        << store.GetFloat(c.key, 12.5f);
    EXPECT_EQ(store.GetString(c.key), c.asString.value_or(""));
    EXPECT_EQ(store.GetString(c.key, "fallback"), c.asString.value_or("fallback"));
}

const std::vector<KindCase>& KindCases() {
    static const std::vector<KindCase> cases = {
        {"absent key reads the defaults",
         "never-written",
         [](SettingsStore&, const std::string&) {},
         {},
         {},
         {},
         false},
        {"int", "Coin", [](SettingsStore& s, const std::string& k) { s.SetInt(k, 500); }, 500, {}, {}},
        {"int zero is present",
         "Unlock",
         [](SettingsStore& s, const std::string& k) { s.SetInt(k, 0); },
         0,
         {},
         {}},
        {"int minimum",
         "min",
         [](SettingsStore& s, const std::string& k) { s.SetInt(k, INT32_MIN); },
         INT32_MIN,
         {},
         {}},
        {"int maximum",
         "max",
         [](SettingsStore& s, const std::string& k) { s.SetInt(k, INT32_MAX); },
         INT32_MAX,
         {},
         {}},
        {"float keeps every bit",
         "gamecash",
         [](SettingsStore& s, const std::string& k) { s.SetFloat(k, 0.1f); },
         {},
         0.1f,
         {}},
        {"float negative zero",
         "nz",
         [](SettingsStore& s, const std::string& k) { s.SetFloat(k, -0.0f); },
         {},
         -0.0f,
         {}},
        {"float subnormal",
         "tiny",
         [](SettingsStore& s, const std::string& k) {
             s.SetFloat(k, std::numeric_limits<float>::denorm_min());
         },
         {},
         std::numeric_limits<float>::denorm_min(),
         {}},
        {"float largest",
         "huge",
         [](SettingsStore& s, const std::string& k) { s.SetFloat(k, std::numeric_limits<float>::max()); },
         {},
         std::numeric_limits<float>::max(),
         {}},
        {"float infinity",
         "inf",
         [](SettingsStore& s, const std::string& k) {
             s.SetFloat(k, -std::numeric_limits<float>::infinity());
         },
         {},
         -std::numeric_limits<float>::infinity(),
         {}},
        {"float NaN",
         "nan",
         [](SettingsStore& s, const std::string& k) {
             s.SetFloat(k, std::numeric_limits<float>::quiet_NaN());
         },
         {},
         std::numeric_limits<float>::quiet_NaN(),
         {}},
        {"string",
         "Email",
         [](SettingsStore& s, const std::string& k) { s.SetString(k, "player@example.com"); },
         {},
         {},
         "player@example.com"},
        {"empty string is present",
         "blank",
         [](SettingsStore& s, const std::string& k) { s.SetString(k, ""); },
         {},
         {},
         ""},
        {"string of digits stays a string",
         "digits",
         [](SettingsStore& s, const std::string& k) { s.SetString(k, "42"); },
         {},
         {},
         "42"},
        {"mark-up and UTF-8",
         "markup",
         [](SettingsStore& s, const std::string& k) {
             s.SetString(k, "<color=red>Zombies \xC3\xA9\xE2\x82\xAC</color>");
         },
         {},
         {},
         "<color=red>Zombies \xC3\xA9\xE2\x82\xAC</color>"},
        {"embedded NUL",
         "nul",
         [](SettingsStore& s, const std::string& k) { s.SetString(k, "a\0b"s); },
         {},
         {},
         "a\0b"s},
        {"quotes in key and value stay data",
         "k'); DROP TABLE settings;--",
         [](SettingsStore& s, const std::string& k) { s.SetString(k, "'); DELETE FROM settings;--"); },
         {},
         {},
         "'); DELETE FROM settings;--"},
        {"key with NUL differs from its prefix",
         "Gun\0"
         "1"s,
         [](SettingsStore& s, const std::string& k) { s.SetInt(k, 1); },
         1,
         {},
         {}},
        {"prefix of a key with NUL stays absent",
         "Gun",
         [](SettingsStore&, const std::string&) {},
         {},
         {},
         {},
         false},
        {"overwrite with the same kind",
         "Levels",
         [](SettingsStore& s, const std::string& k) {
             s.SetInt(k, 3);
             s.SetInt(k, 4);
         },
         4,
         {},
         {}},
        {"int replaced by string",
         "mixed1",
         [](SettingsStore& s, const std::string& k) {
             s.SetInt(k, 9);
             s.SetString(k, "nine");
         },
         {},
         {},
         "nine"},
        {"string replaced by float",
         "mixed2",
         [](SettingsStore& s, const std::string& k) {
             s.SetString(k, "x");
             s.SetFloat(k, 2.25f);
         },
         {},
         2.25f,
         {}},
        {"float replaced by int",
         "mixed3",
         [](SettingsStore& s, const std::string& k) {
             s.SetFloat(k, 7.5f);
             s.SetInt(k, 7);
         },
         7,
         {},
         {}},
        {"deleted key reads the defaults",
         "gone",
         [](SettingsStore& s, const std::string& k) {
             s.SetInt(k, 5);
             s.DeleteKey(k);
         },
         {},
         {},
         {},
         false},
        {"deleting an absent key is harmless",
         "never",
         [](SettingsStore& s, const std::string& k) { s.DeleteKey(k); },
         {},
         {},
         {},
         false},
        {"written again after deletion",
         "back",
         [](SettingsStore& s, const std::string& k) {
             s.SetString(k, "old");
             s.DeleteKey(k);
             s.SetFloat(k, 1.5f);
         },
         {},
         1.5f,
         {}},
    };
    return cases;
}

void WriteAll(SettingsStore& store) {
    for (const auto& c : KindCases()) c.write(store, c.key);
}

TEST(SettingsStore, InMemoryStoreFollowsTheKindsTable) {
    auto store = SettingsStore::InMemory();
    WriteAll(*store);
    for (const auto& c : KindCases()) ExpectReads(*store, c);
    EXPECT_TRUE(store->Healthy());
    EXPECT_TRUE(store->File().empty());
}

TEST(SettingsStore, FileStoreFollowsTheKindsTableBeforeAndAfterReopening) {
    test::TempDir dir;
    const auto file = dir / "settings.sqlite";
    {
        auto store = OpenSettingsFile(file);
        WriteAll(*store);
        for (const auto& c : KindCases()) ExpectReads(*store, c);
        EXPECT_TRUE(store->Healthy());
        EXPECT_EQ(store->File(), file);
    }
    auto reopened = OpenSettingsFile(file);
    for (const auto& c : KindCases()) ExpectReads(*reopened, c);
    EXPECT_TRUE(reopened->Healthy());
    EXPECT_EQ(IntegrityCheck(file), "ok");
}

TEST(SettingsStore, DeleteAllEmptiesTheStoreForGood) {
    test::TempDir dir;
    const auto file = dir / "settings.sqlite";
    {
        auto store = OpenSettingsFile(file);
        store->SetInt("Coin", 100);
        store->SetFloat("gamecash", 0.5f);
        store->SetString("Email", "a@b.cd");
        ASSERT_TRUE(store->HasKey("Coin"));
        store->DeleteAll();
        EXPECT_FALSE(store->HasKey("Coin"));
        EXPECT_FALSE(store->HasKey("gamecash"));
        EXPECT_FALSE(store->HasKey("Email"));
        store->SetInt("Levels", 2);  // the store goes on working after being emptied
    }
    auto reopened = OpenSettingsFile(file);
    EXPECT_FALSE(reopened->HasKey("Coin"));
    EXPECT_FALSE(reopened->HasKey("gamecash"));
    EXPECT_FALSE(reopened->HasKey("Email"));
    EXPECT_EQ(reopened->GetInt("Levels"), 2);
}

TEST(SettingsStore, OpenCreatesMissingFolders) {
    test::TempDir dir;
    const auto file = dir / "a" / "b" / "settings.sqlite";
    {
        auto store = OpenSettingsFile(file);
        store->SetInt("Coin", 3);
        EXPECT_TRUE(store->Healthy());
    }
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(OpenSettingsFile(file)->GetInt("Coin"), 3);
}

TEST(SettingsStore, TwoStoresOnOneFileSeeEachOthersWritesAfterReopening) {
    test::TempDir dir;
    const auto file = dir / "settings.sqlite";
    auto first = OpenSettingsFile(file);
    auto second = OpenSettingsFile(file);
    first->SetInt("Coin", 1);
    second->SetInt("Health", 2);
    first->Flush();
    second->Flush();
    EXPECT_TRUE(first->Healthy());
    EXPECT_TRUE(second->Healthy());
    auto third = OpenSettingsFile(file);
    EXPECT_EQ(third->GetInt("Coin"), 1);
    EXPECT_EQ(third->GetInt("Health"), 2);
}

// A file that is not a database, or a folder in the file's place: play goes on in memory, the
// player is told in the log, and the file is never touched.
TEST(SettingsStore, UnusableFileGivesAMemoryStoreAndStaysUntouched) {
    test::TempDir dir;
    const auto junk = dir / "junk.sqlite";
    const std::string junkBytes(4096, 'J');
    std::ofstream(junk, std::ios::binary) << junkBytes;
    std::filesystem::create_directory(dir / "folder.sqlite");

    for (const auto& file : {junk, dir / "folder.sqlite"}) {
        SCOPED_TRACE(file.string());
        Debug::LogCapture log;
        auto store = OpenSettingsFile(file);
        EXPECT_FALSE(store->Healthy());
        EXPECT_TRUE(store->File().empty());
        store->SetInt("Coin", 10);
        EXPECT_EQ(store->GetInt("Coin"), 10);
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.Contains("Settings store: could not open " + file.string()));
        EXPECT_TRUE(log.Contains("play goes on"));
    }
    EXPECT_EQ(ReadBytes(junk), junkBytes);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.sqlite"));
}

// Reads everything the child has sent so far into `out`; false at end of stream or on time-out.
bool ReadAcks(int fd, std::vector<int32_t>& out, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    int32_t buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    out.insert(out.end(), buffer, buffer + n / sizeof(int32_t));
    return true;
}

// The child writes three keys per step as one batch and reports a step once its commit has settled,
// without waiting for it (the commits are made on the store's thread, several at a time when they
// pile up); killed at an arbitrary moment, every reported step must be on disk.
TEST(SettingsStore, AcknowledgedWritesSurviveSigkill) {
    test::TempDir dir;
    const auto file = dir / "settings.sqlite";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        Debug::SetConsoleEnabled(false);
        auto store = OpenSettingsFile(file);
        std::deque<std::pair<int32_t, uint64_t>> unreported;  // a step and its commit
        for (int32_t i = 0; i < 1'000'000; ++i) {
            {
                SettingsBatch step(*store);
                store->SetInt("key" + std::to_string(i), i * 7);
                store->SetString("text" + std::to_string(i), "value " + std::to_string(i));
                store->SetFloat("last", static_cast<float>(i) + 0.25f);
            }
            unreported.emplace_back(i, store->LastCommit());
            for (; !unreported.empty() && store->Settled(unreported.front().second); unreported.pop_front()) {
                const int32_t settled = unreported.front().first;
                if (!store->Healthy() || write(fds[1], &settled, sizeof settled) != sizeof settled) _exit(2);
            }
        }
        _exit(0);
    }
    close(fds[1]);
    std::vector<int32_t> acks;
    // Kill mid-stream, after a random-ish number of acknowledged steps.
    const size_t killAfter = 40 + static_cast<size_t>(getpid() % 40);
    while (acks.size() < killAfter && ReadAcks(fds[0], acks, 20'000)) {
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    while (ReadAcks(fds[0], acks, 1000)) {
    }
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended on its own: " << status;
    ASSERT_GE(acks.size(), killAfter);

    EXPECT_EQ(IntegrityCheck(file), "ok");
    auto store = OpenSettingsFile(file);
    ASSERT_TRUE(store->Healthy());
    for (size_t n = 0; n < acks.size(); ++n) {
        const int32_t i = acks[n];
        ASSERT_EQ(i, static_cast<int32_t>(n)) << "acknowledgements out of order";
        ASSERT_EQ(store->GetInt("key" + std::to_string(i), -1), i * 7) << "step " << i;
        ASSERT_EQ(store->GetString("text" + std::to_string(i)), "value " + std::to_string(i)) << "step " << i;
    }
    // Steps after the last acknowledged one may be on disk too, each of them whole.
    const float last = store->GetFloat("last", -1);
    const float acked = static_cast<float>(acks.back()) + 0.25f;
    EXPECT_GE(last, acked);
    const auto lastStep = static_cast<int32_t>(last);
    EXPECT_EQ(store->GetInt("key" + std::to_string(lastStep), -1), lastStep * 7) << "a step stored in part";
    EXPECT_FALSE(store->HasKey("key" + std::to_string(lastStep + 1))) << "a step stored ahead of its float";
}

// What a child that ran out of file space saw, sent back to the test.
struct FailureReport {
    int healthyBefore = -1;
    int healthyAfter = -1;
    int coinInMemory = -1;
    int errorLines = -1;
    int linesNamingTheFile = -1;
    int linesSayingPlayGoesOn = -1;
    int healthyAfterRecovery = -1;
};

// In a child process, so that the limit on file size touches nothing else: writes "Coin" = 1, then
// makes every file write fail (as a full disk does, and as a read-only file would) and writes
// "Coin" = 99 twice and "Email" once. With `recover`, lifts the limit again and writes "Levels".
FailureReport RunOutOfSpace(const std::filesystem::path& file, bool recover) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        close(fds[0]);
        Debug::SetConsoleEnabled(false);
        FailureReport report;
        Debug::LogCapture log;
        auto store = OpenSettingsFile(file);
        store->SetInt("Coin", 1);
        store->SetString("Email", "old@example.com");
        store->Flush();
        report.healthyBefore = store->Healthy();
        signal(SIGXFSZ, SIG_IGN);
        rlimit original{};
        getrlimit(RLIMIT_FSIZE, &original);
        rlimit none = original;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
        store->SetInt("Coin", 99);
        store->SetInt("Coin", 99);
        store->DeleteKey("Email");
        store->Flush();
        report.healthyAfter = store->Healthy();
        report.coinInMemory = store->GetInt("Coin");
        if (recover) {
            setrlimit(RLIMIT_FSIZE, &original);
            store->SetInt("Levels", 5);
            store->Flush();
            report.healthyAfterRecovery = store->Healthy();
        }
        report.errorLines = static_cast<int>(log.Lines().size());
        report.linesNamingTheFile = log.Contains(file.string());
        report.linesSayingPlayGoesOn = log.Contains("play goes on");
        const bool sent = write(fds[1], &report, sizeof report) == sizeof report;
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    FailureReport report;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 20'000) > 0) {
        if (read(fds[0], &report, sizeof report) != sizeof report) report = {};
    }
    close(fds[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return report;
}

TEST(SettingsStore, FailedWriteKeepsTheValueInMemoryAndTheDiskIntact) {
    test::TempDir dir;
    const auto file = dir / "settings.sqlite";
    const FailureReport r = RunOutOfSpace(file, false);
    EXPECT_EQ(r.healthyBefore, 1);
    EXPECT_EQ(r.healthyAfter, 0);
    EXPECT_EQ(r.coinInMemory, 99);
    EXPECT_EQ(r.errorLines, 1) << "one line, not one per failed write";
    EXPECT_EQ(r.linesNamingTheFile, 1);
    EXPECT_EQ(r.linesSayingPlayGoesOn, 1);

    EXPECT_EQ(IntegrityCheck(file), "ok");
    auto store = OpenSettingsFile(file);
    EXPECT_EQ(store->GetInt("Coin"), 1);
    EXPECT_EQ(store->GetString("Email"), "old@example.com");
}

TEST(SettingsStore, WritesThatFailedReachTheDiskOnceWritingWorksAgain) {
    test::TempDir dir;
    const auto file = dir / "settings.sqlite";
    const FailureReport r = RunOutOfSpace(file, true);
    EXPECT_EQ(r.healthyAfter, 0);
    EXPECT_EQ(r.healthyAfterRecovery, 0) << "the store stays marked once a write was not durable";
    EXPECT_EQ(r.errorLines, 1);

    EXPECT_EQ(IntegrityCheck(file), "ok");
    auto store = OpenSettingsFile(file);
    EXPECT_EQ(store->GetInt("Coin"), 99);
    EXPECT_FALSE(store->HasKey("Email"));
    EXPECT_EQ(store->GetInt("Levels"), 5);
}

TEST(SettingsStore, ABatchReachesTheDiskWholeWhenItsOutermostScopeEnds) {
    test::TempDir dir;
    const auto file = dir / "settings.sqlite";
    auto store = OpenSettingsFile(file);
    store->SetInt("Coin", 3000);
    store->Flush();
    {
        SettingsBatch purchase(*store);
        store->SetInt("Coin", 500);
        {
            SettingsBatch inner(*store);
            store->SetInt("Gun3", 1);
            store->DeleteKey("Gun1");
        }
        EXPECT_EQ(store->GetInt("Coin"), 500) << "reads see a batch's writes at once";
        EXPECT_EQ(store->GetInt("Gun3"), 1);
        auto disk = OpenSettingsFile(file);
        EXPECT_EQ(disk->GetInt("Coin"), 3000) << "nothing of the batch is on disk before it ends";
        EXPECT_FALSE(disk->HasKey("Gun3"));
    }
    store->Flush();
    auto disk = OpenSettingsFile(file);
    EXPECT_EQ(disk->GetInt("Coin"), 500);
    EXPECT_EQ(disk->GetInt("Gun3"), 1);
    EXPECT_TRUE(store->Healthy());
}

// Commits are made off the writer's thread, and the hook for a platform that writes its files
// through to persistent storage hears of each one after it is durable; with no thread of its own
// the store commits before a write returns, and tells the hook on the writer's thread.
TEST(SettingsStore, EachCommitIsDurableBeforeTheHookHearsOfItAndItCountsAsSettled) {
    for (const bool background : {true, false}) {
        SCOPED_TRACE(background ? "in the background" : "on the writer's thread");
        test::TempDir dir;
        const auto file = dir / "settings.sqlite";
        std::vector<std::pair<std::thread::id, int>> heard;  // the hook's thread and the coins on disk then
        SettingsFileOptions options;
        options.commitInBackground = background;
        options.afterDurable = [&] {
            heard.emplace_back(std::this_thread::get_id(),
                               OpenSettingsFile(file, {false, {}})->GetInt("Coin"));
        };
        auto store = OpenSettingsFile(file, options);
        EXPECT_EQ(store->LastCommit(), 0u);
        store->SetInt("Coin", 10);
        const uint64_t first = store->LastCommit();
        {
            SettingsBatch purchase(*store);
            store->SetInt("Coin", 4);
            store->SetInt("Gun2", 1);
        }
        const uint64_t second = store->LastCommit();
        EXPECT_EQ(second, first + 1) << "a batch is one commit";
        if (!background) {
            EXPECT_TRUE(store->Settled(second)) << "settled before the write returned";
        }
        store->WaitSettled(second);
        EXPECT_TRUE(store->Settled(first));
        ASSERT_FALSE(heard.empty());
        EXPECT_LE(heard.size(), 2u) << "commits that pile up are made together";
        EXPECT_EQ(heard.back().second, 4) << "the hook runs once the commit is on the disk";
        for (const auto& [thread, coins] : heard)
            EXPECT_EQ(thread == std::this_thread::get_id(), !background);
        EXPECT_EQ(OpenSettingsFile(file, {false, {}})->GetInt("Gun2"), 1);
    }
}

// Sets or clears environment variables for one test and puts them back afterwards.
class ScopedEnv {
  public:
    void Set(const char* name, const char* value) {
        if (const char* old = std::getenv(name))
            saved_.push_back({name, std::string(old)});
        else
            saved_.push_back({name, std::nullopt});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(SettingsStore, DefaultDataDirFollowsXdgThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/home/p", "/data/xdg/velmora"},
        {nullptr, "/home/p", "/home/p/.local/share/velmora"},
        {"", "/home/p", "/home/p/.local/share/velmora"},
        {"relative/dir", "/home/p", "/home/p/.local/share/velmora"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnv env;
        env.Set("XDG_DATA_HOME", c.xdg);
        env.Set("HOME", c.home);
        EXPECT_EQ(DefaultDataDir(), std::filesystem::path(c.expected));
    }
}

}  // namespace
}  // namespace velmora
