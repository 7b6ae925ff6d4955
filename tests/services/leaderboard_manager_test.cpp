// Tests of the cash leaderboard component: one sign-in per run, score posts and the two screens.
#include "services/leaderboard_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "earnings/api_manager.h"
#include "platform/core/config.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/sdk/games_services_local.h"
#include "services/gpgs_ids.h"

namespace velmora {
namespace {

// Drives the leaderboard component frame by frame against three setups: the local platform, a
// scripted one that answers at once, and none at all. The fixture's scenes each add a component
// and store it in board; running frames then starts it and lets the sign-in finish, after which
// the tests post scores or open screens. Whether a sign-in was tried is static state shared by all
// components, so it is reset around the tests. Results are read from the platform's records and
// from the captured log.
constexpr float kFrame = 0.25f;

class LeaderboardManagerTest : public testing::Test {
  protected:
    LeaderboardManagerTest() {
        Debug::SetConsoleEnabled(false);
        // The static sign-in state outlives any one Engine, so it is cleared both here and in the
        // destructor. Without that, a test could find the sign-in already used up by the one
        // before.
        LeaderboardManager::ResetForTests();
        engine.Provide<Config>(config);
        // The main menu holds one; the gameplay scene may carry one on the mission controller.
        engine.RegisterScene({"mainMenu", nullptr, [this](Engine& e, std::any&) {
                                  // Overwritten by every load, so board points to the component of
                                  // the scene built last.
                                  board = e.CreateObject("Leaderboard")->AddComponent<LeaderboardManager>();
                              }});
        engine.RegisterScene({"gameplay", nullptr, [this](Engine& e, std::any&) {
                                  board = e.CreateObject("Level_Manager")->AddComponent<LeaderboardManager>();
                              }});
    }
    ~LeaderboardManagerTest() override { LeaderboardManager::ResetForTests(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }
    // Loads `scene` and runs until its sign-in (if any) has ended.
    LeaderboardManager* Open(const char* scene) {
        engine.LoadScene(scene);
        // One frame leaves the sign-in still open and four see it ended, as the first test checks,
        // so callers can post straight away.
        Frames(4);
        return board;
    }
    // Looks the id up again at each call, so it follows whatever setting is in force at that
    // moment.
    std::vector<int64_t> Posted() { return platform->Scores(GPGSIds::leaderboard_highcash()); }

    std::shared_ptr<Config> config = std::make_shared<Config>();
    Engine engine;
    // Must be declared after engine, since members are initialised in order and Install needs a
    // finished Engine. Destruction runs the other way, so the engine outlives this pointer and the
    // log capture.
    std::shared_ptr<LocalGamesServices> platform = LocalGamesServices::Install(engine);
    Debug::LogCapture log;
    LeaderboardManager* board = nullptr;
};

TEST_F(LeaderboardManagerTest, StartSetsThePlatformUpAndSignsInOnce) {
    engine.LoadScene("mainMenu");
    // Enough for the component to start and ask for the sign-in, but not for the answer to arrive.
    Frames(1);
    EXPECT_TRUE(platform->DebugLogging());
    EXPECT_TRUE(platform->Initialized());
    EXPECT_TRUE(platform->Active());
    EXPECT_TRUE(LeaderboardManager::once);
    EXPECT_EQ(platform->SignInsStarted(), 1);
    EXPECT_EQ(log.Count("Login Success"), 0);  // the platform answers later
    Frames(3);
    EXPECT_EQ(log.Count("Login Success"), 1);
    EXPECT_TRUE(LeaderboardManager::IsSignedIn());
}

TEST_F(LeaderboardManagerTest, ASecondSceneWithTheComponentDoesNotSignInAgain) {
    Open("mainMenu");
    // Switched off by hand so that the last check can pass only if a later scene's component
    // switched it on again.
    platform->SetDebugLogging(false);
    Open("gameplay");
    Open("mainMenu");
    EXPECT_EQ(platform->SignInsStarted(), 1);
    EXPECT_EQ(log.Count("Login Success"), 1);
    EXPECT_TRUE(platform->DebugLogging());  // set up again in every scene
}

TEST_F(LeaderboardManagerTest, FailedSignInIsNotRetriedAndLeavesEverythingSkipped) {
    platform->SetSignInSucceeds(false);
    LeaderboardManager* menu = Open("mainMenu");
    EXPECT_EQ(log.Count("Login Failed"), 1);
    menu->postScore(3000);
    menu->AddScoreToLeaderBoard();
    // From here a new attempt would succeed, so a count still at 1 shows that the attempt itself,
    // not its success, uses up the single sign-in.
    platform->SetSignInSucceeds(true);
    LeaderboardManager* level = Open("gameplay");
    level->postScore(3000);
    Frames(1);
    EXPECT_EQ(platform->SignInsStarted(), 1);
    EXPECT_FALSE(LeaderboardManager::IsSignedIn());
    EXPECT_TRUE(Posted().empty());
    // Neither result is logged: without a sign-in the score is not reported at all, which differs
    // from a report that fails.
    EXPECT_EQ(log.Count("Update Score Success"), 0);
    EXPECT_EQ(log.Count("Update Score Fail"), 0);
}

TEST_F(LeaderboardManagerTest, PostScoreWhileNotSignedInReportsNothing) {
    engine.LoadScene("mainMenu");
    Frames(1);  // sign-in still under way
    board->postScore(5000);
    Frames(3);
    EXPECT_TRUE(LeaderboardManager::IsSignedIn());
    // The score is dropped, not queued: it stays missing even after the sign-in has succeeded.
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(log.Count("Update Score Success"), 0);
}

TEST_F(LeaderboardManagerTest, PostsTheEarningsScoreOfTheConvertedCash) {
    struct Case {
        float cash;
        int64_t posted;
    };
    // The fraction is cut off before the cash is multiplied by 1000: 12.5 becomes 12 and then
    // 12000, not 12500, and 0.999 becomes 0. A score of 0 is still posted.
    const std::vector<Case> cases = {{0.999f, 0}, {12.5f, 12000}, {3.75f, 3000}, {10.0f, 10000}};
    LeaderboardManager* menu = Open("mainMenu");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cash);
        // Each pass expects its own score alone, so stored scores and log lines from the pass
        // before are wiped first. Otherwise 3000 would be checked against a store that had already
        // received 12000.
        engine.settings().DeleteAll();
        log.Clear();
        menu->postScore(Apis::ApiManager::EarningsScore(c.cash));
        Frames(1);
        EXPECT_EQ(Posted(), std::vector<int64_t>{c.posted});
        EXPECT_EQ(log.Count("Update Score Success"), 1);
    }
}

TEST_F(LeaderboardManagerTest, ScoresBeyondThirtyTwoBitsArePostedWhole) {
    LeaderboardManager* menu = Open("mainMenu");
    // This is above 4,294,967,295, the largest unsigned 32-bit value. Cut down to 32 bits it would
    // arrive as 705,032,704.
    menu->postScore(int64_t{5'000'000'000});
    Frames(1);
    EXPECT_EQ(Posted(), std::vector<int64_t>{5'000'000'000});
}

TEST_F(LeaderboardManagerTest, AddScoreToLeaderBoardPostsTheFixedScore100) {
    LeaderboardManager* menu = Open("mainMenu");
    menu->AddScoreToLeaderBoard();
    Frames(1);
    EXPECT_EQ(Posted(), std::vector<int64_t>{100});
    EXPECT_EQ(log.Count("Update Score Success"), 1);
}

TEST_F(LeaderboardManagerTest, PostsGoToTheLeaderboardOfTheSettingsFile) {
    // Set before the scene opens, so the override is in force for the component's whole life.
    config->Set("gpgs_leaderboard_highcash", "board.cash.v2");
    LeaderboardManager* menu = Open("mainMenu");
    menu->postScore(7000);
    Frames(1);
    // The id is spelled out instead of calling Posted(), which would go through the same lookup
    // that is being tested.
    EXPECT_EQ(platform->Scores("board.cash.v2"), std::vector<int64_t>{7000});
    menu->showLeaderboard();
    // ASSERT ends the test here if no screen is open, before the next line dereferences it.
    // std::get would then throw if the screen were of another kind.
    ASSERT_TRUE(platform->CurrentScreen());
    EXPECT_EQ(std::get<LeaderboardScreen>(*platform->CurrentScreen()).leaderboardId, "board.cash.v2");
}

TEST_F(LeaderboardManagerTest, ShowLeaderboardLogsAndOpensTheScreenOnlyWhenSignedIn) {
    platform->SetSignInSucceeds(false);
    LeaderboardManager* menu = Open("mainMenu");
    menu->showLeaderboard();
    // The line is logged before the outcome matters: it appears although no screen opens.
    EXPECT_EQ(log.Count("learderboard"), 1);
    EXPECT_FALSE(platform->CurrentScreen());

    // Allows a second attempt within the same test. Without it the failed sign-in above would
    // stand and the screen would stay closed.
    LeaderboardManager::ResetForTests();
    platform->SetSignInSucceeds(true);
    menu = Open("mainMenu");
    menu->postScore(3000);
    menu->showLeaderboard();
    // The capture spans both halves of the test, so this count includes the line from the
    // signed-out call.
    EXPECT_EQ(log.Count("learderboard"), 2);
    ASSERT_TRUE(platform->CurrentScreen());
    const auto& screen = std::get<LeaderboardScreen>(*platform->CurrentScreen());
    EXPECT_EQ(screen.leaderboardId, GPGSIds::leaderboard_highcash());
    ASSERT_EQ(screen.rows.size(), 1u);
    EXPECT_EQ(screen.rows[0].score, 3000);
}

TEST_F(LeaderboardManagerTest, ShowAchievementSaysWhenNotSignedIn) {
    platform->SetSignInSucceeds(false);
    LeaderboardManager* menu = Open("mainMenu");
    menu->showAchievement();
    EXPECT_EQ(log.Count("Achievements unathenticates"), 1);
    // Count compares whole messages: the line logged above begins with this word and still does
    // not add to it.
    EXPECT_EQ(log.Count("Achievements"), 0);
    EXPECT_FALSE(platform->CurrentScreen());

    LeaderboardManager::ResetForTests();
    platform->SetSignInSucceeds(true);
    // Gives the achievements screen an entry to list. With an empty list, at(0) below would throw.
    platform->DefineAchievement(GPGSIds::achievement_high_cash_achiever(), "High Cash Achiever");
    menu = Open("mainMenu");
    menu->showAchievement();
    EXPECT_EQ(log.Count("Achievements"), 1);
    EXPECT_EQ(log.Count("Achievements unathenticates"), 1);
    ASSERT_TRUE(platform->CurrentScreen());
    EXPECT_EQ(std::get<AchievementsScreen>(*platform->CurrentScreen()).achievements.at(0).id,
              GPGSIds::achievement_high_cash_achiever());
}

// A platform whose answers the test chooses; it records what it was asked.
class ScriptedPlatform final : public GamesServices {
  public:
    bool signedIn = true;
    bool reportsSucceed = false;
    std::vector<std::pair<std::string, int64_t>> reports;
    void SetDebugLogging(bool) override {}
    GamesClientConfiguration DefaultConfiguration() const override { return {}; }
    void Initialize(const GamesClientConfiguration&) override {}
    void Activate() override {}
    // Answers inside the call, unlike the local platform, so the code under test must cope with a
    // completion that runs before SignIn returns.
    void SignIn(GamesCompletion completion) override { completion(signedIn); }
    bool IsSignedIn() const override { return signedIn; }
    void ReportScore(std::string_view id, int64_t score, GamesCompletion completion) override {
        // Recorded before the completion runs, so failed reports are kept too. The id is copied
        // because a string_view does not own its text.
        reports.emplace_back(std::string(id), score);
        completion(reportsSucceed);
    }
    void ShowLeaderboard(std::string_view) override {}
    void ShowAchievements() override {}
};

TEST(LeaderboardManagerScriptedTest, ReportThatFailsIsLoggedAsAFailure) {
    Debug::SetConsoleEnabled(false);
    LeaderboardManager::ResetForTests();
    Debug::LogCapture log;
    Engine engine;
    auto platform = std::make_shared<ScriptedPlatform>();
    // Registered under the interface type, and before the first frame, when the component starts
    // and looks for a platform.
    engine.Provide<GamesServices>(platform);
    LeaderboardManager* board = engine.CreateObject("Leaderboard")->AddComponent<LeaderboardManager>();
    engine.Frame(kFrame);
    EXPECT_EQ(log.Count("Login Success"), 1);
    // No frame is needed before the checks, because the scripted platform completes the report
    // within this call.
    board->postScore(4000);
    EXPECT_EQ(log.Count("Update Score Fail"), 1);
    EXPECT_EQ(log.Count("Update Score Success"), 0);
    platform->reportsSucceed = true;
    board->AddScoreToLeaderBoard();
    EXPECT_EQ(log.Count("Update Score Success"), 1);
    using Report = std::pair<std::string, int64_t>;
    EXPECT_EQ(platform->reports, (std::vector<Report>{{GPGSIds::leaderboard_highcash(), 4000},
                                                      {GPGSIds::leaderboard_highcash(), 100}}));
    // These tests have no fixture whose destructor would clear the static state, so it is done by
    // hand.
    LeaderboardManager::ResetForTests();
}

TEST(LeaderboardManagerWithoutPlatformTest, EverythingIsSkippedWithALogLine) {
    Debug::SetConsoleEnabled(false);
    LeaderboardManager::ResetForTests();
    Debug::LogCapture log;
    Engine engine;
    LeaderboardManager* board = engine.CreateObject("Leaderboard")->AddComponent<LeaderboardManager>();
    engine.Frame(kFrame);
    board->postScore(1000);
    board->showLeaderboard();
    board->showAchievement();
    // Still false after the start: with no platform, the single attempt has not been used up.
    EXPECT_FALSE(LeaderboardManager::once);
    EXPECT_FALSE(LeaderboardManager::IsSignedIn());
    EXPECT_TRUE(log.Contains("LeaderboardManager: no games-services platform is installed"));
    EXPECT_EQ(log.Count("learderboard"), 1);
    EXPECT_EQ(log.Count("Achievements unathenticates"), 1);
}

}  // namespace
}  // namespace velmora
