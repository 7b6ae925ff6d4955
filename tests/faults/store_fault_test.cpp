// The settings file made read-only or its disk full while the game is played: the game plays on,
// reads what was stored, says in the log that it cannot save, leaves the file as it was, and saves
// again once the fault is gone.
//
// Each case runs the real executable with the bot (the menus, the shop, mission 2) against a
// player's store: 5000 coins and mission 1 completed. Mission 2 is open only if the stored
// progress was read, and the shop's trace "Now TotalCash is: 2500" shows that the stored coins
// were read (the bot buys the 2500-coin rifle). The game runs as root without the power to
// override file permissions, as a player's own process would. The full-disk cases put the data
// folder on a small tmpfs inside a private mount namespace, so nothing outside the test sees it.
// ctest labels: e2e slow
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "faults/store_files.h"
#include "platform/core/log.h"
#include "platform/storage/settings_file.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// tmpfs blocks left free when the disk "fills up" during play: room for SQLite's shared-memory
// file (32 KiB), which opening the store needs, and none for the first write-ahead log frame.
constexpr unsigned long kBlocksForSharedMemory = 8;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& fragment) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(fragment) != std::string::npos) found.push_back(line);
    return found;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    return all;
}

// One fault a player could meet. `apply` returns what went wrong, empty when the fault is in place.
struct Fault {
    const char* name;
    bool onSmallDisk;     // the data folder is a small tmpfs of its own
    bool nothingWritten;  // no write can reach the file at all, so its bytes stay the same
    std::function<std::string(const fs::path& data)> apply;
    std::function<void(const fs::path& data)> remove;
};

std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Fills the disk of `data` with a file, leaving `blocksLeft` blocks free.
std::string FillDisk(const fs::path& data, unsigned long blocksLeft) {
    struct statvfs disk {};
    if (statvfs(data.c_str(), &disk) != 0) return Errno("statvfs");
    if (disk.f_bavail <= blocksLeft) return "the small disk is already too full";
    const int fd = open((data / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return Errno("open filler");
    const std::string block(disk.f_bsize, '\0');
    for (unsigned long i = 0; i < disk.f_bavail - blocksLeft; ++i)
        if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
            close(fd);
            return Errno("write filler");
        }
    close(fd);
    if (statvfs(data.c_str(), &disk) != 0) return Errno("statvfs");
    if (disk.f_bavail != blocksLeft)
        return "the filler left " + std::to_string(disk.f_bavail) + " blocks free, not " +
               std::to_string(blocksLeft);
    return {};
}

const std::vector<Fault>& Faults() {
    static const std::vector<Fault> faults = {
        {"ReadOnlyFile", false, true,
         [](const fs::path& data) {
             return chmod((data / "settings.db").c_str(), 0444) == 0 ? "" : Errno("chmod");
         },
         [](const fs::path& data) { chmod((data / "settings.db").c_str(), 0644); }},
        {"ReadOnlyFolder", false, true,
         [](const fs::path& data) { return chmod(data.c_str(), 0555) == 0 ? "" : Errno("chmod"); },
         [](const fs::path& data) { chmod(data.c_str(), 0755); }},
        {"DiskFillsUpDuringPlay", true, false,
         [](const fs::path& data) { return FillDisk(data, kBlocksForSharedMemory); },
         [](const fs::path& data) { unlink((data / "filler").c_str()); }},
        {"DiskFullFromTheStart", true, true, [](const fs::path& data) { return FillDisk(data, 0); },
         [](const fs::path& data) { unlink((data / "filler").c_str()); }},
    };
    return faults;
}

// Runs the game with the bot on mission 2; its output and log go to `out` and `err`. Returns the
// exit code, or -1 when it did not exit by itself.
int PlayMissionTwo(const fs::path& data, const fs::path& out, const fs::path& err) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0) _exit(126);
        dup2(o, STDOUT_FILENO);
        dup2(e, STDERR_FILENO);
        // Root would write through any permission: the game gets a player's powers instead (the
        // dropped capabilities stay dropped across exec). Not root, there is nothing to drop.
        if (geteuid() == 0)
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) _exit(125);
        execl(VELMORA_EXE, VELMORA_EXE, "--headless", "--bot", "--offline", "--mission", "2", "--seed", "1",
              "--data-dir", data.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The store a player has after winning mission 1 and collecting some coins.
void WritePlayersStore(const fs::path& file) {
    auto store = OpenSettingsFile(file);
    store->SetInt("Coin", 5000);
    store->SetInt("Gun0", 1);
    store->SetInt("EquipeItem", 4);
    store->SetInt("Unlock", 1);
    store->SetInt("UnlockStatus", 1);
    store->SetInt("Levels", 1);
    store->SetInt("mission", 200);
    store->SetInt("timePlayed", 754);
    store->SetFloat("gamecash", 0.0125f);
    store->SetString("Email", "player@example.com");
}

// In a child of its own (the mount namespace and the mounts go with it): sets up the store,
// applies the fault, plays, removes the fault, checks the file, plays again. Everything the test
// checks is left as files in `results`; "skip" holds the reason when this machine cannot make
// the fault.
[[noreturn]] void RunCase(const Fault& fault, const fs::path& data, const fs::path& results) {
    Debug::SetConsoleEnabled(false);
    auto skip = [&](const std::string& why) {
        WriteText(results / "skip", why);
        _exit(0);
    };
    if (fault.onSmallDisk) {
        if (unshare(CLONE_NEWNS) != 0) skip(Errno("no private mount namespace here (unshare)"));
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            skip(Errno("mount --make-rprivate /"));
        if (mount("tmpfs", data.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
            skip(Errno("no tmpfs mount here"));
    }
    const fs::path file = data / "settings.db";
    WritePlayersStore(file);
    const std::string bytesBefore = ReadText(file);
    WriteText(results / "before.rows", test::Describe(test::StoredRows(file)));

    if (const std::string failed = fault.apply(data); !failed.empty())
        skip("the fault could not be made: " + failed);
    WriteText(results / "faulty.code",
              std::to_string(PlayMissionTwo(data, results / "faulty.out", results / "faulty.err")));
    fault.remove(data);

    std::string error;
    WriteText(results / "after.rows", test::Describe(test::StoredRows(file, &error)) + error);
    WriteText(results / "after.integrity", test::IntegrityCheck(file));
    WriteText(results / "after.same-bytes", ReadText(file) == bytesBefore ? "yes" : "no");

    WriteText(results / "mended.code",
              std::to_string(PlayMissionTwo(data, results / "mended.out", results / "mended.err")));
    WriteText(results / "mended.rows", test::Describe(test::StoredRows(file)));
    _exit(0);
}

class StoreFaultTest : public ::testing::TestWithParam<Fault> {
  protected:
    // Runs the case in its child; false when the child did not finish in time.
    bool Run() {
        std::error_code ec;
        fs::create_directory(data, ec);
        // The folder is the player's: readable by the game, as a data folder is.
        chmod(work.path().c_str(), 0755);
        fs::create_directory(results, ec);
        const pid_t child = fork();
        if (child < 0) return false;
        if (child == 0) RunCase(GetParam(), data, results);
        // Two headless missions take seconds; minutes mean the game hung.
        for (int waited = 0; waited < 240 * 10; ++waited) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child)
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            usleep(100'000);
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return false;
    }
    std::string Result(const char* name) const { return ReadText(results / name); }

    test::TempDir work;
    fs::path data = work / "data";
    fs::path results = work / "results";
};

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

TEST_P(StoreFaultTest, TheGamePlaysOnKeepsTheFileAsItWasAndSavesAgainOnceMended) {
    ASSERT_TRUE(Run()) << "the case did not finish";
    if (fs::exists(results / "skip")) GTEST_SKIP() << GetParam().name << ": " << Result("skip");

    {
        SCOPED_TRACE("played with the fault");
        const std::string out = Result("faulty.out");
        const std::string err = Result("faulty.err");
        EXPECT_EQ(Result("faulty.code"), "0") << out << err;
        // Mission 2 is open only if the stored progress was read.
        EXPECT_FALSE(LinesWith(out, "{\"mission\":2,").empty()) << out << err;
        EXPECT_EQ(LinesWith(out, "{\"mission\":2,").size(), LinesWith(out, "{").size()) << out;
        EXPECT_FALSE(LinesWith(err, "Now TotalCash is: 2500").empty()) << "the stored coins were not read\n"
                                                                       << err;

        // One line tells that the store cannot save, naming the file; it is the only error.
        const auto storeLines = LinesWith(err, "Settings store: could not");
        ASSERT_EQ(storeLines.size(), 1u) << err;
        EXPECT_NE(storeLines[0].find("[error]"), std::string::npos) << storeLines[0];
        EXPECT_NE(storeLines[0].find((data / "settings.db").string()), std::string::npos) << storeLines[0];
        EXPECT_NE(storeLines[0].find("play goes on"), std::string::npos) << storeLines[0];
        EXPECT_EQ(LinesWith(err, "[error]"), storeLines);
    }
    {
        SCOPED_TRACE("the fault removed: the file holds exactly what was stored before, and is sound");
        EXPECT_EQ(Result("after.rows"), Result("before.rows"));
        EXPECT_EQ(Result("after.integrity"), "ok");
        if (GetParam().nothingWritten) {
            EXPECT_EQ(Result("after.same-bytes"), "yes");
        }
    }
    {
        SCOPED_TRACE("played again without the fault: the game saves");
        const std::string err = Result("mended.err");
        EXPECT_EQ(Result("mended.code"), "0") << Result("mended.out") << err;
        EXPECT_EQ(Joined(LinesWith(err, "[error]")), "");
        // The rifle bought (5000 - 2500) and mission 2 won (what it paid) reached the file this time.
        const std::string out = Result("mended.out");
        const auto won = LinesWith(out, "{\"mission\":2,\"result\":\"won\"");
        ASSERT_EQ(won.size(), 1u) << out;
        const auto paid = won[0].find("\"coins\":");
        ASSERT_NE(paid, std::string::npos) << won[0];
        const int coins = std::stoi(won[0].substr(paid + 8));
        EXPECT_GE(coins, 400) << won[0];  // the mission's payout, and a bonus for head shots
        const std::string rows = Result("mended.rows");
        const std::string coinRow = "Coin = 0:" + std::to_string(2500 + coins);
        for (const std::string& row : {coinRow, std::string("Gun3 = 0:1"), std::string("Unlock = 0:2")})
            EXPECT_NE(rows.find(row), std::string::npos) << row << " missing from\n"
                                                         << rows << Result("mended.out");
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, StoreFaultTest, ::testing::ValuesIn(Faults()),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velmora
