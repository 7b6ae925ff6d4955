// The velmora executable run headless, as the README and scripts/play run it.
// ctest labels: e2e
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "platform/storage/settings_file.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

struct RunResult {
    int exitCode = -1;
    std::string output;
};

// Runs the game with `arguments` (already shell-quoted) and collects what it prints.
RunResult Velmora(const std::string& arguments) {
    // Appended in place: GCC 12 at -O2 reads the chain of + on a temporary as a copy past its end.
    std::string command = VELMORA_EXE;
    command.append(" ").append(arguments).append(" 2>/dev/null");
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
    const RunResult run =
        Velmora("--headless --frames 400 --offline --press CloseEarnings --press Play --data-dir " +
                data.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* expected : {"--- after pressing Play", "text \"MP5\"", "button Select", "button Right"})
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
}

// A press goes where a tap at the button's centre would: what covers, hides or locks the button
// stops it, the run ends with code 3 and the press stores nothing.
TEST(HeadlessRunTest, APressThatATapCannotMakeEndsTheRunWithCodeThreeStoringNothing) {
    struct Case {
        const char* presses;
        const char* line;      // what the run prints
        const char* unstored;  // a key the press would have stored
    };
    const Case cases[] = {
        {"--press CloseEarnings --press Play --press Select --press Mission5",
         "not pressable: Mission5 (covered by Lock)", "Levels"},
        {"--press Play", "not pressable: Play (covered by", "EquipeItem"},  // the earnings panel is open
        {"--press CloseEarnings --press Select", "not pressable: Select (not on the screen)", "EquipeItem"},
    };
    for (const Case& c : cases) {
        test::TempDir data;
        const RunResult run = Velmora(std::string("--headless --frames 3000 --offline ") + c.presses +
                                      " --data-dir " + data.path().string());
        EXPECT_EQ(run.exitCode, 3) << c.presses << "\n" << run.output;
        EXPECT_NE(run.output.find(c.line), std::string::npos) << c.presses << "\n" << run.output;
        EXPECT_FALSE(OpenSettingsFile(data / "settings.db")->HasKey(c.unstored)) << c.presses;
    }
}

// On a fresh store the mission's own buttons on the heads-up display are reached by a tap: the
// health kit and the pause button, with the look area and the stick's zone around them.
TEST(HeadlessRunTest, TheMissionsHealthKitAndPauseButtonTakeATapOnAFreshStore) {
    struct Case {
        const char* last;
        const char* shown;  // on the screen after it
    };
    for (const auto& [last, shown] :
         {Case{"HealthKit", "button PauseButton"}, Case{"PauseButton", "text \"PAUSED\""}}) {
        test::TempDir data;
        const RunResult run = Velmora(
            "--headless --frames 3000 --offline --press CloseEarnings --press Play --press Select "
            "--press Mission1 --press BriefingOK --press " +
            std::string(last) + " --data-dir " + data.path().string());
        EXPECT_EQ(run.exitCode, 0) << last << "\n" << run.output;
        const size_t after = run.output.find("--- after pressing " + std::string(last) + "\n");
        ASSERT_NE(after, std::string::npos) << run.output;
        EXPECT_NE(run.output.find(shown, after), std::string::npos) << run.output;
    }
}

TEST(HeadlessRunTest, ALockedMissionOpensOnceTheMissionBeforeIsWon) {
    test::TempDir data;
    OpenSettingsFile(data / "settings.db")->SetInt("Unlock", 4);
    const RunResult run = Velmora(
        "--headless --frames 400 --offline --press CloseEarnings --press Play --press Select "
        "--press Mission5 --data-dir " +
        data.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(OpenSettingsFile(data / "settings.db")->GetInt("Levels"), 5);
}

TEST(HeadlessRunTest, TheBackKeyOpensTheExitDialogOverTheShop) {
    test::TempDir data;
    const RunResult run = Velmora(
        "--headless --frames 400 --offline --press CloseEarnings --press Play --back "
        "--press ExitNo --press Right --data-dir " +
        data.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const size_t back = run.output.find("--- after back key\n");
    ASSERT_NE(back, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("button ExitYes", back), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("--- after pressing Right"), std::string::npos)
        << run.output;  // NO gave the shop back
}

TEST(HeadlessRunTest, TypingGoesIntoTheFieldThroughTheKeyboard) {
    test::TempDir data;
    const RunResult run = Velmora(
        "--headless --frames 200 --offline --type EmailInput=player@example.com "
        "--data-dir " +
        data.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("--- after typing into EmailInput\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("input EmailInput \"player@example.com\""), std::string::npos) << run.output;
    // A field hidden behind the closed panel takes nothing.
    const RunResult hidden = Velmora(
        "--headless --frames 200 --offline --press CloseEarnings --type EmailInput=x "
        "--data-dir " +
        data.path().string());
    EXPECT_EQ(hidden.exitCode, 3);
    EXPECT_NE(hidden.output.find("not pressable: EmailInput (not on the screen)"), std::string::npos)
        << hidden.output;
}

TEST(HeadlessRunTest, AWrongOptionIsExplainedWithExitCodeTwo) {
    EXPECT_EQ(Velmora("--frames lots").exitCode, 2);
    EXPECT_EQ(Velmora("--no-such-option").exitCode, 2);
}

}  // namespace
}  // namespace velmora
