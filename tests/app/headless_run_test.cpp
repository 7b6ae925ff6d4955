// The velmora executable run headless, as the README and scripts/play run it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/temp_dir.h"

namespace velmora {
namespace {

struct RunResult {
    int exitCode = -1;
    std::string output;
};

// Runs the game with `arguments` (already shell-quoted) and collects what it prints.
RunResult Velmora(const std::string& arguments) {
    const std::string command = std::string(VELMORA_EXE) + " " + arguments + " 2>/dev/null";
    RunResult run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(HeadlessRunTest, BootsIntoTheMainMenuAndQuitsAfterTheFrames) {
    test::TempDir data;
    const RunResult run = Velmora("--headless --frames 240 --offline --data-dir " + data.path().string());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("velmora: scene mainMenu after 240 frames"), std::string::npos) << run.output;
}

TEST(HeadlessRunTest, PressingPlayShowsTheShop) {
    test::TempDir data;
    const RunResult run = Velmora("--headless --frames 400 --offline --press Play --data-dir " + data.path().string());
    EXPECT_EQ(run.exitCode, 0);
    for (const char* expected : {"--- after pressing Play", "text \"MP5\"", "button Select", "button Right"})
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
}

TEST(HeadlessRunTest, AWrongOptionIsExplainedWithExitCodeTwo) {
    EXPECT_EQ(Velmora("--frames lots").exitCode, 2);
    EXPECT_EQ(Velmora("--no-such-option").exitCode, 2);
}

}  // namespace
}  // namespace velmora
