// The bot goes through the menus as a player would and reports each mission it plays.
#include "app/bot_runner.h"

#include <gtest/gtest.h>

#include "support/game_statics.h"

#include <sstream>

#include "earnings/api_manager.h"
#include "level/level_manager.h"
#include "shooter/player_controller.h"
#include "platform/core/log.h"
#include "services/ad_mob.h"
#include "services/leaderboard_manager.h"
#include "support/temp_dir.h"

namespace velmora::app {
namespace {

class BotTest : public ::testing::Test {
protected:
    BotTest() {
        Debug::SetConsoleEnabled(false);
        Reset();
    }
    ~BotTest() override {
        Reset();
        Debug::SetConsoleEnabled(true);
    }
    static void Reset() { test::ResetGameStatics(); }
    Options HostOptions() {
        Options o;
        o.headless = true;
        o.offline = true;
        o.dataDir = data.path().string();
        o.configFile = (data / "none.conf").string();
        return o;
    }
    test::TempDir data;
};

TEST_F(BotTest, StandingStillFailsTheMissionOnTimeOut) {
    // Mission 5's criminals guard the bank, out of sight of the player's marker.
    SettingsStore::Open(data / "settings.db")->SetInt("Unlock", 4);
    GameHost host(HostOptions());
    BotOptions bot;
    bot.mission = 5;
    bot.idle = true;
    std::ostringstream out;
    EXPECT_EQ(RunBot(host, bot, 20000, out), 0);
    EXPECT_EQ(out.str(), "{\"mission\":5,\"result\":\"failed\",\"kills\":0,\"coins\":100,\"unlock\":4,\"seconds\":140}\n");
    EXPECT_EQ(host.engine().settings().GetInt("Levels"), 5);
    EXPECT_EQ(host.engine().settings().GetInt("EquipeItem"), 4);  // the owned MP5, chosen in the shop
}

TEST_F(BotTest, StandingStillAmongZombiesGetsThePlayerKilledAndFailsTheMission) {
    GameHost host(HostOptions());
    BotOptions bot;
    bot.mission = 1;
    bot.idle = true;
    std::ostringstream out;
    EXPECT_EQ(RunBot(host, bot, 20000, out), 0);
    EXPECT_EQ(out.str().rfind("{\"mission\":1,\"result\":\"failed\",\"kills\":0,", 0), 0u) << out.str();
    EXPECT_TRUE(host.engine().FindWithTag("Player")->GetComponent<PlayerController>()->dead);
}

TEST_F(BotTest, ALockedMissionIsNotPlayed) {
    GameHost host(HostOptions());
    BotOptions bot;
    bot.mission = 5;
    std::ostringstream out;
    EXPECT_EQ(RunBot(host, bot, 5000, out), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(host.engine().activeScene().name, "mainMenu");
}

}  // namespace
}  // namespace velmora::app

namespace velmora::app {
namespace {

TEST_F(BotTest, TheBotWinsTheFirstMissionFromAFreshStore) {
    GameHost host(HostOptions());
    BotOptions bot;
    bot.mission = 1;
    std::ostringstream out;
    EXPECT_EQ(RunBot(host, bot, 60 * 90, out), 0);
    EXPECT_NE(out.str().find("{\"mission\":1,\"result\":\"won\",\"kills\":2,\"coins\":270,\"unlock\":1,"), std::string::npos)
        << out.str();
}

}  // namespace
}  // namespace velmora::app
