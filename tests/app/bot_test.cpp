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

TEST_F(BotTest, TheBotWinsTheFirstMissionFromAFreshStore) {
    GameHost host(HostOptions());
    BotOptions bot;
    bot.mission = 1;
    std::ostringstream out;
    EXPECT_EQ(RunBot(host, bot, 60 * 90, out), 0);
    EXPECT_NE(out.str().find("{\"mission\":1,\"result\":\"won\",\"kills\":2,\"coins\":170,\"unlock\":1,"), std::string::npos)
        << out.str();
}

}  // namespace
}  // namespace velmora::app

namespace velmora::app {
namespace {

// The shop visit: the rifle once the coins reach its price, else the weapon every player owns
// (never the shotgun or the sniper, which would be affordable on the way back).
TEST_F(BotTest, TheBotBuysTheRifleOnlyWhenItCanAffordIt) {
    struct Case {
        int coins;
        int equipped;
        bool rifleOwned;
        int coinsAfterShop;
    };
    for (const Case c : {Case{3000, 7, true, 500}, Case{1600, 4, false, 1600}}) {
        SCOPED_TRACE(c.coins);
        Reset();
        test::TempDir dir;
        SettingsStore::Open(dir / "settings.db")->SetInt("Coin", c.coins);
        Options o = HostOptions();
        o.dataDir = dir.path().string();
        GameHost host(o);
        BotOptions bot;
        bot.mission = 1;
        std::ostringstream out;
        ASSERT_EQ(RunBot(host, bot, 60 * 90, out), 0) << out.str();
        const SettingsStore& store = host.engine().settings();
        EXPECT_EQ(store.GetInt("EquipeItem"), c.equipped);
        EXPECT_EQ(store.GetInt("Gun3") == 1, c.rifleOwned);
        EXPECT_EQ(store.GetInt("Gun1"), 0);
        EXPECT_EQ(store.GetInt("Gun2"), 0);
        EXPECT_EQ(store.GetInt("Coin"), c.coinsAfterShop + 170) << out.str();
    }
}

}  // namespace
}  // namespace velmora::app
