// The game played end to end against the real earnings server on 127.0.0.1: the velmora executable
// run by the bot as a player would run it, and a pause and an exit upload in one running game.
// ctest labels: e2e slow
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/bot/bot.h"
#include "app/render/screen_dump.h"
#include "app/runners/game_host.h"
#include "earnings/api_manager.h"
#include "level/level_manager.h"
#include "platform/core/log.h"
#include "platform/sdk/ads_local_network.h"
#include "platform/storage/settings_file.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "scenes/scenes.h"
#include "support/earnings_server_process.h"
#include "support/game_run.h"
#include "support/game_statics.h"
#include "support/player_taps.h"
#include "support/temp_dir.h"

namespace velmora::app {
namespace {

using nlohmann::json;

using test::GameRun;
using test::RunGame;

class BotEndToEndTest : public ::testing::Test {
  protected:
    BotEndToEndTest() {
        Debug::SetConsoleEnabled(false);
        test::ResetGameStatics();
    }
    ~BotEndToEndTest() override {
        test::ResetGameStatics();
        Debug::SetConsoleEnabled(true);
    }
    void SetUp() override {
        ASSERT_TRUE(server.Started()) << server.Failure();
        // A deployment behind https is reached with its own certificate authority.
        if (!server.CaFile().empty())
            std::ofstream(data / "none.conf") << "http_ca_file = " << server.CaFile() << "\n";
    }

    std::vector<std::string> BotArguments(std::vector<std::string> more) const {
        std::vector<std::string> a{"--headless",         "--bot",         "--data-dir",
                                   data.path().string(), "--config",      (data / "none.conf").string(),
                                   "--earnings-url",     server.Address()};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }

    // The play seconds the server holds for the account, as its sign-in reply gives them.
    long ServerSeconds(int account) const { return static_cast<long>(server.PlaySeconds(account)); }

    test::EarningsServerProcess server;
    test::TempDir data;
};

TEST_F(BotEndToEndTest, FromAFreshStoreTheBotWinsTheFirstMissionsOneAfterTheOther) {
    // The first mission against zombies, then two against criminals: patrolling, then guarding.
    for (int mission : {1, 2, 3}) {
        SCOPED_TRACE(mission);
        const GameRun run = RunGame(BotArguments({"--mission", std::to_string(mission)}));
        EXPECT_EQ(run.status, 0);
        ASSERT_FALSE(run.missions.empty());
        const json& last = run.missions.back();
        EXPECT_EQ(last.at("mission"), mission);
        EXPECT_EQ(last.at("result"), "won") << last.dump();
        EXPECT_EQ(last.at("unlock"), mission) << "the next mission is open";
        // A win earns one to three stars and sets the mission's best time, the store keeping both.
        const int stars = last.at("stars").get<int>();
        EXPECT_GE(stars, 1);
        EXPECT_LE(stars, 3);
        const double best = last.at("best_time").get<double>();
        EXPECT_GT(best, 0);
        EXPECT_LE(best, last.at("seconds").get<double>() + 1);
        auto store = OpenSettingsFile(data / "settings.db");
        EXPECT_EQ(store->GetInt("Stars" + std::to_string(mission)), stars);
        EXPECT_NEAR(store->GetFloat("BestTime" + std::to_string(mission)), best, 0.01);
        if (mission == 1) {
            EXPECT_EQ(run.missions.size(), 1u) << "won at the first try";
            EXPECT_GE(last.at("coins").get<int>(), 170);  // the payout, and a bonus for head shots
            EXPECT_EQ(last.at("kills"), 2);
        }
    }
}

TEST_F(BotEndToEndTest, AllTwentyMissionsFromAFreshStoreWithTheDefaultSeed) {
    const GameRun run = RunGame(BotArguments({"--missions", "all"}));
    EXPECT_EQ(run.status, 0);
    std::set<int> won;
    for (const json& m : run.missions)
        if (m.at("result") == "won") won.insert(m.at("mission").get<int>());
    EXPECT_GE(won.size(), 18u) << "won " << won.size() << " of 20";
    // Missions open one at a time, so the ones won are the first ones.
    if (!won.empty()) {
        EXPECT_EQ(*won.rbegin(), static_cast<int>(won.size()));
    }
}

TEST_F(BotEndToEndTest, StandingStillRunsTheClockOutAndFailsTheMission) {
    // Mission 5's criminals guard the bank, out of sight of the player's marker.
    OpenSettingsFile(data / "settings.db")->SetInt("Unlock", 4);
    const GameRun run = RunGame(BotArguments({"--mission", "5", "--idle", "--retries", "0"}));
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.missions.size(), 1u);
    json result = run.missions[0];
    EXPECT_TRUE(result.value("wall_ms", json()).is_number_integer()) << result.dump();
    result.erase("wall_ms");
    EXPECT_EQ(
        result.dump(),
        R"({"best_time":0.0,"coins":0,"kills":0,"mission":5,"reason":"time","result":"failed","seconds":140,"stars":0,"unlock":4})");
    auto store = OpenSettingsFile(data / "settings.db");
    EXPECT_EQ(store->GetInt("Levels"), 5);
    EXPECT_EQ(store->GetInt("EquipeItem"), 4);  // the owned MP5, chosen in the shop
}

// One running game, driven frame by frame: the bot plays, the test presses what a player presses.
class RunningGameTest : public BotEndToEndTest {
  protected:
    void SetUp() override {
        BotEndToEndTest::SetUp();
        Options o;
        o.headless = true;
        o.dataDir = data.path().string();
        o.configFile = (data / "none.conf").string();
        o.earningsUrl = server.Address();
        taps.Reset();
        host = std::make_unique<GameHost>(o);
        host->Boot();
    }
    void TearDown() override {
        taps.Reset();
        host.reset();
    }
    Engine& engine() { return host->engine(); }

    // Frames of 1/60 s (the bot thinking first when given) until `done` holds. Each frame sleeps a
    // little: scene loads and the server's replies take real time, headless frames none.
    bool Step(const std::function<bool()>& done, Bot* bot = nullptr, int maxFrames = 60 * 200) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            if (bot) bot->Think();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            engine().Frame(1.0f / 60);
        }
        return done();
    }
    bool Shown(const std::string& path) { return engine().Find(path) != nullptr; }
    std::string TextAt(const std::string& path) {
        GameObject* o = engine().Find(path);
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    Level_Manager* Level() { return engine().FindObjectOfType<Level_Manager>(); }
    bool Fighting() {
        return engine().activeScene().name == scenes::kGameplayScene && Level() &&
               Apis::ApiManager::Instance().isGameStartted;
    }

    // Registers the player's e-mail through the main menu's earnings panel, as a player would.
    int RegisterThroughTheMenu(const std::string& address) {
        if (!Step([&] { return Shown("Canvas/CashPanel/EmailInput"); })) return 0;
        engine().Find("Canvas/CashPanel/EmailInput")->GetComponent<InputField>()->text = address;
        taps.Press(engine(), "Register");
        Step([&] { return engine().settings().GetInt("UserGameId") > 0; });
        return engine().settings().GetInt("UserGameId");
    }

    std::unique_ptr<GameHost> host;

    test::PlayerTaps taps;  // after the host, so that it ends first
};

TEST_F(RunningGameTest, APauseStopsTheClockAndTheFightAndResumeGoesOnToTheWin) {
    ASSERT_GT(RegisterThroughTheMenu("pauser@example.com"), 0);
    BotOptions options;
    options.mission = 1;
    Bot bot(engine(), options);
    ASSERT_TRUE(Step([&] { return Fighting() && engine().time.time > 0; }, &bot));
    ASSERT_TRUE(Step([&] { return Level()->time < 58; }, &bot)) << "two seconds into the fight";

    ASSERT_EQ(taps.Press(engine(), "PauseButton"), "");
    engine().Frame(1.0f / 60);
    ASSERT_TRUE(Shown("Canvas/PausePanel"));
    const std::string clock = TextAt("Canvas/Hud/Timer");
    const float left = Level()->time;
    const float played = Apis::ApiManager::Instance().gameRunningTime;
    for (int i = 0; i < 120; ++i) engine().Frame(1.0f / 60);  // two seconds paused
    EXPECT_EQ(Level()->time, left);
    EXPECT_EQ(TextAt("Canvas/Hud/Timer"), clock);
    EXPECT_EQ(Apis::ApiManager::Instance().gameRunningTime, played) << "paused time is not play time";
    EXPECT_EQ(engine().time.timeScale, 0);
    EXPECT_EQ(TextAt("Canvas/PausePanel/Earning").rfind("Your Earning $:", 0), 0u)
        << TextAt("Canvas/PausePanel/Earning");

    // The pause's advert covers the panel until the player closes it.
    if (engine().Get<LocalAdNetwork>()->CurrentOverlay()) {
        ASSERT_EQ(taps.Press(engine(), "AdClose"), "");
    }
    ASSERT_EQ(taps.Press(engine(), "Resume"), "");
    engine().Frame(1.0f / 60);
    EXPECT_FALSE(Shown("Canvas/PausePanel"));
    EXPECT_EQ(engine().time.timeScale, 1);
    ASSERT_TRUE(Step([&] { return Shown("Canvas/ResultPanel") || Shown("Canvas/FailPanel"); }, &bot));
    EXPECT_TRUE(Shown("Canvas/ResultPanel")) << "the bot wins after the pause";
    EXPECT_LT(Level()->time, left);
}

TEST_F(RunningGameTest, TheExitUploadsTheRunsPlayTimeAndTheServerHoldsExactlyThatMuch) {
    const int account = RegisterThroughTheMenu("leaver@example.com");
    ASSERT_GT(account, 0);
    // The server credits no more play than the wall-clock time since the account's last upload;
    // a headless run plays faster than that, so the registration is moved an hour back.
    server.BackdateLastUpload(account, 3600);
    BotOptions options;
    options.mission = 1;
    Bot bot(engine(), options);
    ASSERT_TRUE(Step([&] { return Fighting(); }, &bot));
    ASSERT_TRUE(Step([&] { return Apis::ApiManager::Instance().gameRunningTime > 5; }, &bot));

    // The back key held for two frames asks whether to leave.
    engine().input.SetKey(KeyCode::Escape, true);
    Step([&] { return Shown("Canvas/ExitPanel"); }, nullptr, 3);
    engine().input.SetKey(KeyCode::Escape, false);
    ASSERT_TRUE(Shown("Canvas/ExitPanel"));
    // No sign-in has been taken in this run yet: the first yes signs in and asks again.
    ASSERT_EQ(taps.Press(engine(), "ExitYes"), "");
    ASSERT_TRUE(Step(
        [&] { return TextAt("Canvas/ExitPanel/Saving") == "Signed in. Press yes again to save and leave."; },
        nullptr, 60 * 10))
        << TextAt("Canvas/ExitPanel/Saving");
    const int played = Apis::ApiManager::Instance().GetTotalseconds();
    EXPECT_GE(played, 5);
    ASSERT_EQ(taps.Press(engine(), "ExitYes"), "");
    ASSERT_TRUE(Step([&] { return engine().application.QuitRequested(); }, nullptr, 60 * 10))
        << TextAt("Canvas/ExitPanel/Saving");
    EXPECT_EQ(ServerSeconds(account), played);
}

}  // namespace
}  // namespace velmora::app
