// Tests of the local games-services platform: sign-in, stored leaderboards, screens, settings.
#include "platform/sdk/games_services_local.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/config.h"
#include "platform/core/log.h"
#include "platform/storage/settings_file.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

// Drives the local games-services platform through a real Engine: tests advance it in
// quarter-second frames, then check the completions, the stored scores and the open screen.
// Initialize has to come before SignIn, and score reports and the leaderboard screen also need
// Activate and a finished sign-in; SignedIn runs that sequence. Scores are kept in the engine's
// settings, so tests that need another store, a config or a second run build a new engine with
// Restart. Results gathers the completions, and FlakyStore stands in where a write has to fail.
constexpr float kFrame = 0.25f;

// A store whose writes stop being durable on demand, as a full disk would make them.
class FlakyStore final : public SettingsStore {
  public:
    // While true, each Set call marks the store unhealthy. Nothing sets healthy_ back, so clearing
    // this flag later does not restore health.
    bool failing = false;
    int GetInt(std::string_view key, int d) const override { return inner_->GetInt(key, d); }
    float GetFloat(std::string_view key, float d) const override { return inner_->GetFloat(key, d); }
    std::string GetString(std::string_view key, std::string_view d) const override {
        return inner_->GetString(key, d);
    }
    // The comma runs Write() first and then the real write, so even a failing store holds the new
    // value in memory. Healthy() alone tells a caller that it was not kept durably.
    void SetInt(std::string_view key, int v) override { Write(), inner_->SetInt(key, v); }
    void SetFloat(std::string_view key, float v) override { Write(), inner_->SetFloat(key, v); }
    void SetString(std::string_view key, std::string_view v) override { Write(), inner_->SetString(key, v); }
    bool HasKey(std::string_view key) const override { return inner_->HasKey(key); }
    // Deletes bypass Write(), so they never change the health of the store.
    void DeleteKey(std::string_view key) override { inner_->DeleteKey(key); }
    void DeleteAll() override { inner_->DeleteAll(); }
    bool Healthy() const override { return healthy_; }
    std::filesystem::path File() const override { return {}; }

  private:
    void Write() {
        if (failing) healthy_ = false;
    }
    std::unique_ptr<SettingsStore> inner_ = SettingsStore::InMemory();
    bool healthy_ = true;
};

// Collects completion results in order.
struct Results {
    std::vector<bool> seen;
    // The lambda keeps a pointer to this Results, so the object must stay in place until its
    // pending completions have run. Several callbacks from one Results append to the same list.
    GamesCompletion Callback() {
        return [this](bool ok) { seen.push_back(ok); };
    }
};

class GamesServicesTest : public testing::Test {
  protected:
    GamesServicesTest() { Debug::SetConsoleEnabled(false); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(kFrame);
    }
    // A new engine (and platform) on `options`; the platform goes first, since it must not outlive
    // its engine.
    void Restart(EngineOptions options = {}, std::shared_ptr<Config> config = nullptr) {
        platform.reset();
        engine.reset();
        engine = std::make_unique<Engine>(std::move(options));
        // Provided before Install, so the config is already in place whenever the platform looks
        // for it.
        if (config) engine->Provide<Config>(config);
        platform = LocalGamesServices::Install(*engine);
    }
    // Initialised, active and signed in.
    void SignedIn() {
        platform->Initialize(platform->DefaultConfiguration());
        platform->Activate();
        platform->SignIn(nullptr);
        // Two frames make 0.5 s, just the default sign-in delay; a longer default would need more
        // frames here.
        Frames(2);
        // On failure this returns from the helper only, and the calling test carries on.
        ASSERT_TRUE(platform->IsSignedIn());
    }

    ~GamesServicesTest() override { platform.reset(); }

    // Declared before platform because the platform's initializer dereferences it. Members are
    // destroyed in reverse order, which also lets the platform go first.
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::shared_ptr<LocalGamesServices> platform = LocalGamesServices::Install(*engine);
};

TEST_F(GamesServicesTest, InstallProvidesThePlatform) {
    // The interface and the concrete type must both resolve to the one installed object.
    EXPECT_EQ(engine->Get<GamesServices>(), platform.get());
    EXPECT_EQ(engine->Get<LocalGamesServices>(), platform.get());
}

TEST_F(GamesServicesTest, SignInCompletesAfterItsDelayInRealTime) {
    // Stops scaled game time, so the sign-in below can complete only if its delay counts real
    // time.
    engine->time.timeScale = 0;
    platform->Initialize(platform->DefaultConfiguration());
    Results r;
    platform->SignIn(r.Callback());
    EXPECT_TRUE(r.seen.empty());  // never from inside the call
    EXPECT_FALSE(platform->IsSignedIn());
    Frames(1);
    EXPECT_TRUE(r.seen.empty());
    Frames(1);  // 0.5 s
    EXPECT_EQ(r.seen, std::vector<bool>{true});
    EXPECT_TRUE(platform->IsSignedIn());
    // Another second passes to show that the completion runs once and is not repeated.
    Frames(4);
    EXPECT_EQ(r.seen, std::vector<bool>{true});
    EXPECT_EQ(platform->SignInsStarted(), 1);
}

TEST_F(GamesServicesTest, SignInFailsWhenToldToOrWhenNotInitialised) {
    Results before;
    // Without Initialize the request still completes, with false, instead of being dropped.
    platform->SignIn(before.Callback());
    Frames(2);
    EXPECT_EQ(before.seen, std::vector<bool>{false});
    EXPECT_FALSE(platform->IsSignedIn());

    platform->Initialize(platform->DefaultConfiguration());
    // The platform is initialised by now, so this switch is the sole cause of the second failure.
    platform->SetSignInSucceeds(false);
    Results failing;
    platform->SignIn(failing.Callback());
    Frames(2);
    EXPECT_EQ(failing.seen, std::vector<bool>{false});
    EXPECT_FALSE(platform->IsSignedIn());
}

TEST_F(GamesServicesTest, ReportsAreRefusedUntilActiveAndSignedIn) {
    struct Case {
        const char* name;
        bool active;
        bool signedIn;
        std::string id;
    };
    // Each row breaks one condition and keeps the other two, so a refusal can be traced to that
    // condition.
    const std::vector<Case> cases = {
        {"not active", false, true, "board"},
        {"not signed in", true, false, "board"},
        {"no leaderboard id", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine and platform for each row, so activation, sign-in and scores do not carry
        // over from the row before.
        Restart();
        platform->Initialize(platform->DefaultConfiguration());
        if (c.active) platform->Activate();
        if (c.signedIn) platform->SignIn(nullptr);
        Frames(2);
        Results r;
        platform->ReportScore(c.id, 5000, r.Callback());
        // A refusal is also reported from a later frame, never from inside ReportScore.
        EXPECT_TRUE(r.seen.empty());
        Frames(1);
        EXPECT_EQ(r.seen, std::vector<bool>{false});
        EXPECT_TRUE(platform->Scores(c.id).empty());
        // The same conditions guard the screen: it stays closed, and no callback tells the caller.
        platform->ShowLeaderboard(c.id);
        EXPECT_FALSE(platform->CurrentScreen());
    }
}

TEST_F(GamesServicesTest, KeepsTheTenBestDistinctScoresBestFirst) {
    SignedIn();
    Results r;
    // Thirteen reports with 3000 twice leave twelve distinct scores; the ten best end at 2, so 1
    // and 0 drop out.
    const std::vector<int64_t> reported = {3000, 12000, 0, 3000, 7000, 1, 2, 3, 4, 5, 6, 8, 9};
    for (int64_t score : reported) platform->ReportScore("cash", score, r.Callback());
    Frames(1);
    // A report succeeds even when its score is a duplicate or falls off the list.
    EXPECT_EQ(r.seen, std::vector<bool>(reported.size(), true));
    EXPECT_EQ(platform->Scores("cash"), (std::vector<int64_t>{12000, 7000, 3000, 9, 8, 6, 5, 4, 3, 2}));
    EXPECT_TRUE(platform->Scores("other").empty());
    // The stored form is one comma-separated string per leaderboard, best first, with the id at
    // the end of the key. Changing the format would make lists already saved unreadable.
    EXPECT_EQ(engine->settings().GetString("GamesServices.Leaderboard.cash"),
              "12000,7000,3000,9,8,6,5,4,3,2");
}

TEST_F(GamesServicesTest, SixtyFourBitScoresAreKeptExactly) {
    SignedIn();
    // This is 2^53 + 1; a trip through a double would round it to 9007199254740992.
    const int64_t big = 9'007'199'254'740'993;  // not representable as a double
    platform->ReportScore("cash", big, nullptr);
    platform->ReportScore("cash", -5, nullptr);
    // No frame has run since the reports: the score is stored inside ReportScore, and only the
    // completion waits.
    EXPECT_EQ(platform->Scores("cash"), (std::vector<int64_t>{big, -5}));
}

TEST_F(GamesServicesTest, UnreadablePartsOfTheStoredListAreSkipped) {
    // Of the seven parts, "abc", the empty one and "12x" are not whole numbers, the twenty-digit
    // one overflows 64 bits, and the second 300 is a duplicate. That leaves 300 and 200.
    engine->settings().SetString("GamesServices.Leaderboard.cash",
                                 "300,abc,,12x,99999999999999999999,200,300");
    EXPECT_EQ(platform->Scores("cash"), (std::vector<int64_t>{300, 200}));
}

TEST_F(GamesServicesTest, ScoreThatCouldNotBeStoredIsAFailedReport) {
    auto store = std::make_unique<FlakyStore>();
    // The raw pointer stays usable after ownership moves to the options and then the engine, but
    // only until that engine is replaced or destroyed.
    FlakyStore* flaky = store.get();
    EngineOptions options;
    options.settings = std::move(store);
    Restart(std::move(options));
    SignedIn();
    Results r;
    platform->ReportScore("cash", 1000, r.Callback());
    // Set after the first report but before any frame. The first still completes with true, so the
    // outcome is fixed when the score is reported, not when the callback runs.
    flaky->failing = true;
    platform->ReportScore("cash", 2000, r.Callback());
    Frames(1);
    EXPECT_EQ(r.seen, (std::vector<bool>{true, false}));
}

TEST_F(GamesServicesTest, ScoresSurviveARestart) {
    test::TempDir dir;
    {
        EngineOptions options;
        options.settings = OpenSettingsFile(dir / "settings.db");
        Restart(std::move(options));
        SignedIn();
        platform->ReportScore("cash", 4000, nullptr);
        platform->ReportScore("cash", 9000, nullptr);
        Frames(1);
        engine->settings().Flush();  // as the engine's end does, before the next run opens the file
    }
    EngineOptions options;
    options.settings = OpenSettingsFile(dir / "settings.db");
    Restart(std::move(options));
    EXPECT_FALSE(platform->IsSignedIn());  // signing in is per run
    SignedIn();
    platform->ShowLeaderboard("cash");
    ASSERT_TRUE(platform->CurrentScreen());
    const auto& screen = std::get<LeaderboardScreen>(*platform->CurrentScreen());
    ASSERT_EQ(screen.rows.size(), 2u);
    EXPECT_EQ(screen.rows[0].score, 9000);
    EXPECT_EQ(screen.rows[1].score, 4000);
}

TEST_F(GamesServicesTest, LeaderboardScreenRanksTheStoredScoresUnderThePlayersName) {
    auto config = std::make_shared<Config>();
    config->Set("games_player_name", "Rook");
    // The name travels from the config through DefaultConfiguration, which SignedIn passes to
    // Initialize.
    Restart({}, config);
    SignedIn();
    // Reported lowest first, so the ranks below can only be right if the list is sorted.
    platform->ReportScore("cash", 3000, nullptr);
    platform->ReportScore("cash", 12000, nullptr);
    platform->ShowLeaderboard("cash");
    ASSERT_TRUE(platform->CurrentScreen());
    const auto& screen = std::get<LeaderboardScreen>(*platform->CurrentScreen());
    EXPECT_EQ(screen.leaderboardId, "cash");
    ASSERT_EQ(screen.rows.size(), 2u);
    EXPECT_EQ(screen.rows[0].rank, 1);
    EXPECT_EQ(screen.rows[0].playerName, "Rook");
    EXPECT_EQ(screen.rows[0].score, 12000);
    EXPECT_EQ(screen.rows[1].rank, 2);
    EXPECT_EQ(screen.rows[1].score, 3000);
    platform->CloseScreen();
    EXPECT_FALSE(platform->CurrentScreen());
}

TEST_F(GamesServicesTest, ConfigurationNameWinsOverTheDefault) {
    GamesClientConfiguration configuration = platform->DefaultConfiguration();
    EXPECT_EQ(configuration.playerName, "Player");
    // Changing the field before Initialize is enough; the name that was passed in appears on the
    // leaderboard row.
    configuration.playerName = "Vex";
    platform->Initialize(configuration);
    platform->Activate();
    platform->SignIn(nullptr);
    Frames(2);
    platform->ReportScore("cash", 1, nullptr);
    platform->ShowLeaderboard("cash");
    EXPECT_EQ(std::get<LeaderboardScreen>(*platform->CurrentScreen()).rows.at(0).playerName, "Vex");
}

TEST_F(GamesServicesTest, AchievementsScreenListsTheDefinedAchievementsWhenSignedIn) {
    // Defined before Initialize, which must not clear the definitions.
    platform->DefineAchievement("ach.a", "First");
    platform->DefineAchievement("ach.b", "Second");
    platform->ShowAchievements();
    EXPECT_FALSE(platform->CurrentScreen());
    SignedIn();
    platform->ShowAchievements();
    ASSERT_TRUE(platform->CurrentScreen());
    const auto& screen = std::get<AchievementsScreen>(*platform->CurrentScreen());
    ASSERT_EQ(screen.achievements.size(), 2u);
    // Achievements are listed in the order they were defined.
    EXPECT_EQ(screen.achievements[0].id, "ach.a");
    EXPECT_EQ(screen.achievements[1].name, "Second");
}

TEST_F(GamesServicesTest, DebugLoggingTracesThePlatformOnlyWhenOn) {
    // Capture starts before the sign-in, so any line the platform wrote during it would be caught
    // by the next check.
    Debug::LogCapture log;
    SignedIn();
    EXPECT_FALSE(log.Contains("GamesServices:"));
    platform->SetDebugLogging(true);
    platform->ReportScore("cash", 42, nullptr);
    EXPECT_TRUE(log.Contains("GamesServices: score 42 reported to cash"));
}

TEST(GamesServicesSettingsTest, ReadFromTheSettingsFileWithDefaults) {
    Debug::SetConsoleEnabled(false);
    // A null config is accepted and gives the defaults.
    EXPECT_DOUBLE_EQ(LocalGamesSettings::FromConfig(nullptr).signInDelaySeconds, 0.5);
    Config config;
    EXPECT_EQ(LocalGamesSettings::FromConfig(&config).playerName, "Player");
    // A negative delay is clamped to zero, while the 3 set further down passes through unchanged.
    config.Set("games_sign_in_delay_s", "-2");
    config.Set("games_player_name", "Rook");
    EXPECT_DOUBLE_EQ(LocalGamesSettings::FromConfig(&config).signInDelaySeconds, 0);
    EXPECT_EQ(LocalGamesSettings::FromConfig(&config).playerName, "Rook");
    config.Set("games_sign_in_delay_s", "3");
    EXPECT_DOUBLE_EQ(LocalGamesSettings::FromConfig(&config).signInDelaySeconds, 3);
}

}  // namespace
}  // namespace velmora
