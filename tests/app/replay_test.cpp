// A seed plays the same game: the velmora executable run headless with the same seed and the same
// inputs gives the same state after every frame (clocks, places, hit points, kills) and the same
// mission lines, whether it has its core to itself, shares it with a process that never sleeps,
// or waits on scene loads made slow on purpose.
// ctest labels: e2e slow
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/save_keys.h"
#include "platform/storage/settings_file.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

// A process spinning on one core for as long as it lives: the machine under load.
class BusyCore {
  public:
    explicit BusyCore(int core) {
        pid_ = fork();
        if (pid_ == 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(core, &set);
            sched_setaffinity(0, sizeof set, &set);
            [[maybe_unused]] volatile int sink = 0;
            for (;;) sink = 1;  // a store to a volatile: work the compiler must keep
        }
    }
    ~BusyCore() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;
    bool Running() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
};

// The first core this test may run on.
int FirstCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    for (int core = 0; core < CPU_SETSIZE; ++core)
        if (CPU_ISSET(core, &set)) return core;
    return 0;
}

enum class Condition { Quiet, BusyCore, SlowLoads };

struct GameRun {
    int exitCode = -1;
    std::vector<std::string> lines;  // the mission lines, without the wall-clock milliseconds
    std::string trace;               // empty unless asked for
};

// Plays `bot` (bot options) on a fresh data folder holding `store`, in `condition`.
GameRun Play(const std::string& bot, const std::vector<std::pair<std::string_view, int>>& store,
             Condition condition, bool trace) {
    test::TempDir dir;
    {
        auto settings = OpenSettingsFile(dir / "settings.db");
        for (const auto& [key, value] : store) settings->SetInt(key, value);
    }
    std::ofstream(dir / "velmora.conf")
        << (condition == Condition::SlowLoads ? "scene_load_delay_ms = 400\n" : "");
    std::string command = std::string(VELMORA_EXE) + " --headless --offline --bot " + bot + " --data-dir " +
                          dir.path().string() + " --config " + (dir / "velmora.conf").string();
    if (trace) command += " --trace " + (dir / "trace").string();
    const int core = FirstCore();
    std::optional<BusyCore> busy;
    if (condition == Condition::BusyCore) {
        busy.emplace(core);
        command = "taskset -c " + std::to_string(core) + " " + command;
    }
    GameRun run;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return run;
    std::string output;
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(output);
    static const std::regex wallMs(R"(,"wall_ms":\d+)");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("{\"mission\"", 0) == 0) run.lines.push_back(std::regex_replace(line, wallMs, ""));
    if (trace) {
        std::ifstream file(dir / "trace");
        std::ostringstream text;
        text << file.rdbuf();
        run.trace = text.str();
    }
    return run;
}

// The first line at which two traces part, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string lx, ly;
    for (int line = 1;; ++line) {
        const bool hx = static_cast<bool>(std::getline(x, lx)), hy = static_cast<bool>(std::getline(y, ly));
        if (!hx && !hy) return "none";
        if (!hx || !hy || lx != ly)
            return "frame line " + std::to_string(line) + ":\n  " + (hx ? lx.substr(0, 300) : "(ended)") +
                   "\n  " + (hy ? ly.substr(0, 300) : "(ended)");
    }
}

TEST(ReplayTest, ASeedPlaysTheSameGameFrameByFrameOnABusyCoreAndWithSlowLoads) {
    // Missions 1 to 3 won: mission 4's six enemies in the city.
    const std::vector<std::pair<std::string_view, int>> store = {
        {save::kUnlock, 3}, {save::kUnlockStatus, 3}, {save::kCoin, 100}};
    const std::string bot = "--mission 4 --retries 0 --seed 7";
    const GameRun quiet = Play(bot, store, Condition::Quiet, true);
    ASSERT_EQ(quiet.exitCode, 0);
    ASSERT_EQ(quiet.lines.size(), 1u);
    EXPECT_NE(quiet.lines[0].find("\"mission\":4"), std::string::npos) << quiet.lines[0];
    const auto frames = std::count(quiet.trace.begin(), quiet.trace.end(), '\n');
    EXPECT_GT(frames, 600) << "the trace holds the frames from boot to the mission's end";
    EXPECT_NE(quiet.trace.find(" gameplay "), std::string::npos);

    for (const Condition condition : {Condition::BusyCore, Condition::SlowLoads}) {
        SCOPED_TRACE(condition == Condition::BusyCore ? "on a busy core" : "with slow scene loads");
        const GameRun other = Play(bot, store, condition, true);
        ASSERT_EQ(other.exitCode, 0);
        EXPECT_EQ(other.lines, quiet.lines);
        EXPECT_TRUE(other.trace == quiet.trace)
            << "first difference at " << FirstDifference(quiet.trace, other.trace);
    }
}

TEST(ReplayTest, TheTwentyMissionsGiveTheSameLinesRunAfterRun) {
    const std::string bot = "--missions all --retries 0 --seed 3";
    const GameRun first = Play(bot, {}, Condition::Quiet, false);
    EXPECT_GE(first.lines.size(), 1u);
    EXPECT_EQ(Play(bot, {}, Condition::SlowLoads, false).lines, first.lines);
    EXPECT_EQ(Play(bot, {}, Condition::BusyCore, false).lines, first.lines);
}

}  // namespace
}  // namespace velmora
