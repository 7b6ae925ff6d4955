// The bot goes through the menus as a player would and reports each mission it plays.
#include "app/bot/bot.h"
#include "app/runners/bot_runner.h"
#include "app/ui/player_settings.h"
#include "app/ui/touch_overlay.h"
#include "app/window/headless_screen.h"

#include <gtest/gtest.h>

#include "support/game_statics.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "earnings/api_manager.h"
#include "level/level_manager.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "platform/storage/settings_file.h"
#include "services/ad_mob.h"
#include "services/leaderboard_manager.h"
#include "shooter/masks.h"
#include "shooter/npc_registry.h"
#include "shooter/player_controller.h"
#include "shooter/weapon_set.h"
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

// The bot's thumbs are on the touch controls a player sees: the stick and FIRE of the hand the
// player chose, and the look drags; with them alone it wins. Its screen is the one the test lays
// out, so the test sees what the fingers hold.
TEST_F(BotTest, TheBotPlaysWithFingersOnTheTouchControlsOfEitherHand) {
    for (const bool leftHanded : {false, true}) {
        SCOPED_TRACE(leftHanded ? "left-handed" : "right-handed");
        Reset();
        test::TempDir dir;
        OpenSettingsFile(dir / "settings.db")->SetInt(PlayerSettings::kLeftHandedKey, leftHanded ? 1 : 0);
        Options o = HostOptions();
        o.dataDir = dir.path().string();
        GameHost host(o);
        Engine& engine = host.engine();
        std::string error;
        auto screen = HeadlessScreen::Open(engine, &error);
        ASSERT_TRUE(screen) << error;
        BotOptions options;
        options.mission = 1;
        options.retries = 0;
        Bot bot(engine, options, &screen->ui());
        bool won = false;
        bot.onMissionFinished = [&](const MissionResult& r) { won = r.won; };
        host.Boot();
        int pushed = 0, firing = 0, turned = 0, onTheirSide = 0;
        for (int frame = 0; frame < 60 * 120 && !bot.Finished(); ++frame) {
            bot.Think();
            const ControlFeed& feed = screen->ui().controls();
            if (screen->ui().TouchControlsShown()) {
                const TouchLayout& layout = screen->ui().touch().layout();
                pushed += feed.stick() != Vec2{0, 0};
                firing += feed.IsHeld("Fire");
                onTheirSide += (screen->ui().touch().StickCentre().x < 640) != leftHanded &&
                               (layout.Find("Fire")->centre.x > 640) != leftHanded;
            }
            if (BackgroundWorkPending(engine)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            screen->ui().BeforeFrame();
            turned += engine.input.GetAxis("Mouse X") != 0;
            engine.Frame(1.0f / 60);
            screen->Layout();
        }
        EXPECT_TRUE(won);
        EXPECT_GT(pushed, 60) << "the stick was hardly pushed";
        EXPECT_GT(firing, 5) << "FIRE was hardly held";
        EXPECT_GT(turned, 60) << "the look was hardly dragged";
        EXPECT_GT(onTheirSide, 60);
    }
}

TEST_F(BotTest, StandingStillAmongZombiesGetsThePlayerKilledAndFailsTheMission) {
    GameHost host(HostOptions());
    BotOptions bot;
    bot.mission = 1;
    bot.idle = true;
    std::ostringstream out;
    EXPECT_EQ(RunBot(host, bot, 20000, out), 0);
    EXPECT_EQ(out.str().rfind("{\"mission\":1,\"result\":\"failed\",\"reason\":\"died\",\"kills\":0,", 0), 0u)
        << out.str();
    EXPECT_TRUE(host.engine().FindWithTag("Player")->GetComponent<PlayerController>()->dead);
}

// With its trigger finger still, the bot only kills when the weapon fires by itself.
TEST_F(BotTest, AHeldFireBotWinsByAutoFireAloneAndKillsNothingWithoutIt) {
    for (const bool autoFire : {true, false}) {
        SCOPED_TRACE(autoFire);
        Reset();
        test::TempDir dir;
        OpenSettingsFile(dir / "settings.db")->SetInt(WeaponSet::kAutoFireKey, autoFire ? 1 : 0);
        Options o = HostOptions();
        o.dataDir = dir.path().string();
        GameHost host(o);
        BotOptions bot;
        bot.mission = 1;
        bot.holdFire = true;
        bot.retries = 0;
        std::ostringstream out;
        ASSERT_EQ(RunBot(host, bot, 60 * 90, out), 0) << out.str();
        if (autoFire)
            EXPECT_EQ(out.str().rfind("{\"mission\":1,\"result\":\"won\",\"kills\":2,", 0), 0u) << out.str();
        else
            EXPECT_EQ(out.str().rfind("{\"mission\":1,\"result\":\"failed\",", 0), 0u) << out.str();
        EXPECT_EQ(Level_Manager::deathCount, autoFire ? 2 : 0);
    }
}

// A failed mission is tried again as often as asked, also when it is the only one played.
TEST_F(BotTest, AFailedMissionIsTriedAgainTheNumberOfRetries) {
    for (const int retries : {0, 1}) {
        SCOPED_TRACE(retries);
        Reset();
        test::TempDir dir;
        Options o = HostOptions();
        o.dataDir = dir.path().string();
        GameHost host(o);
        BotOptions bot;
        bot.mission = 1;
        bot.idle = true;
        bot.retries = retries;
        std::ostringstream out;
        ASSERT_EQ(RunBot(host, bot, 60 * 60 * 6, out), 0) << out.str();
        std::istringstream lines(out.str());
        int failed = 0;
        for (std::string line; std::getline(lines, line);)
            failed += line.find("\"result\":\"failed\"") != std::string::npos;
        EXPECT_EQ(failed, retries + 1) << out.str();
    }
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
    const std::string line = out.str();
    EXPECT_EQ(line.rfind("{\"mission\":1,\"result\":\"won\",\"kills\":2,\"coins\":", 0), 0u) << line;
    const auto paid = line.find("\"coins\":");
    ASSERT_NE(paid, std::string::npos) << line;
    EXPECT_GE(std::stoi(line.substr(paid + 8)), 170) << line;  // the payout, and a bonus for head shots
    EXPECT_NE(line.find(",\"unlock\":1,"), std::string::npos) << line;
}

// The bot fires only while an enemy is in its own view: the line from its eyes to the enemy's
// chest meets the enemy first, not a building, car or crate. It still wins.
TEST_F(BotTest, TheBotFiresOnlyAtEnemiesItCanSee) {
    // Mission 5's criminals guard the bank, out of sight of the player's marker.
    OpenSettingsFile(data / "settings.db")->SetInt("Unlock", 4);
    GameHost host(HostOptions());
    Engine& engine = host.engine();
    BotOptions options;
    options.mission = 5;
    Bot bot(engine, options);
    int won = 0;
    bot.onMissionFinished = [&](const MissionResult& r) {
        won += r.won;
        EXPECT_GE(r.wallMs, 0);
        EXPECT_NE(r.Json().find(",\"wall_ms\":" + std::to_string(r.wallMs) + "}"), std::string::npos)
            << r.Json();
    };
    host.Boot();
    int firing = 0, hidden = 0;
    for (int frame = 0; frame < 60 * 200 && !bot.Finished(); ++frame) {
        bot.Think();
        GameObject* camera = engine.FindWithTag("MainCamera");
        auto* registry = engine.FindObjectOfType<NpcRegistry>();
        PhysicsWorld* world = engine.Get<PhysicsWorld>();
        if (camera && registry && world && Level_Manager::levelmanager) {
            bool anySeen = false, anyAlive = false;
            for (const auto& ref : registry->Npcs) {
                NpcState* npc = ref.Get();
                if (!npc || !npc->gameObject().activeInHierarchy()) continue;
                anyAlive = true;
                RaycastHit hit;
                const bool reached = world->Linecast(camera->transform.position(),
                                                     npc->transform().position() + Vec3{0, 1.2f, 0},
                                                     Masks::kPlayerShots, hit) &&
                                     hit.gameObject() &&
                                     hit.gameObject()->transform.IsChildOf(npc->transform());
                anySeen = anySeen || reached;
            }
            if (engine.input.GetButton("Fire")) {
                ++firing;
                EXPECT_TRUE(anySeen) << "fired at frame " << frame << " with no enemy in sight";
            }
            if (anyAlive && !anySeen) ++hidden;
        }
        engine.AwaitLoads();
        engine.Frame(1.0f / 60);
    }
    EXPECT_EQ(won, 1);
    EXPECT_GT(firing, 0);
    EXPECT_GT(hidden, 0);  // there were moments with every enemy out of sight
}
}  // namespace
}  // namespace velmora::app

namespace velmora::app {
namespace {

// The shop visit: the rifle once the coins reach its price, else the weapon every player owns
// (never the shotgun or the sniper, which would be affordable on the way back).
// ctest labels: slow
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
        OpenSettingsFile(dir / "settings.db")->SetInt("Coin", c.coins);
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
        // What the mission paid (its payout, and a bonus for head shots) comes on top.
        const std::string line = out.str();
        const auto paid = line.find("\"coins\":");
        ASSERT_NE(paid, std::string::npos) << line;
        const int coins = std::stoi(line.substr(paid + 8));
        EXPECT_GE(coins, 170) << line;
        EXPECT_EQ(store.GetInt("Coin"), c.coinsAfterShop + coins) << line;
    }
}

}  // namespace
}  // namespace velmora::app
