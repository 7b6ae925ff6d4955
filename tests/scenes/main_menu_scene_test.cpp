// The main-menu scene as the game builds it, driven as a player would: by pressing its buttons.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "app/render/screen_dump.h"
#include "app/runners/game_host.h"
#include "earnings/api_manager.h"
#include "earnings/api_ui.h"
#include "level/unlock.h"
#include "menus/gun_selection.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/sdk/ads_local_network.h"
#include "platform/storage/settings_file.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "scenes/scenes.h"
#include "services/ad_mob.h"
#include "services/leaderboard_manager.h"
#include "support/earnings_server_process.h"
#include "support/game_statics.h"
#include "support/player_taps.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

constexpr float kFrame = 1.0f / 60;

class MainMenuSceneTest : public ::testing::Test {
  protected:
    MainMenuSceneTest() {
        Debug::SetConsoleEnabled(false);
        test::ResetGameStatics();
    }
    ~MainMenuSceneTest() override {
        taps.Reset();
        host.reset();
        test::ResetGameStatics();
        Debug::SetConsoleEnabled(true);
    }

    // Starts the game on the player's data folder, as a new run would.
    void Start(const std::string& earningsUrl = "http://127.0.0.1:9") {
        taps.Reset();
        host.reset();
        test::ResetGameStatics();
        app::Options options;
        options.headless = true;
        options.dataDir = data.path().string();
        options.configFile = (data / "no-such.conf").string();
        options.earningsUrl = earningsUrl;
        options.today = today;
        taps.Reset();
        host = std::make_unique<app::GameHost>(options);
        host->Boot();
        FramesUntil([&] { return engine().activeScene().name == scenes::kMainMenuScene; });
        Frames(2);
    }
    // Starts as above and closes the earnings panel that a signed-out player meets first.
    void StartAtMenu(const std::string& earningsUrl = "http://127.0.0.1:9") {
        Start(earningsUrl);
        Press("CloseEarnings");
    }
    // Stores a setting before the game starts, as an earlier run would have.
    void Seed(const std::string& key, int value) {
        OpenSettingsFile(data / "settings.db")->SetInt(key, value);
    }
    Engine& engine() { return host->engine(); }
    SettingsStore& settings() { return engine().settings(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine().Frame(kFrame);
    }
    // Steps frames (with a little real time for transfers and loads) until `done` holds.
    template <class F>
    bool FramesUntil(F done, int limit = 3000) {
        for (int i = 0; i < limit && !done(); ++i) {
            engine().Frame(kFrame);
            if (i % 10 == 9) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    void Press(const std::string& name) {
        ASSERT_EQ(taps.Press(engine(), name), "") << name << " cannot be pressed:\n"
                                                  << app::DumpScreen(engine());
        Frames(1);
    }
    bool Shown(const std::string& path) {
        GameObject* o = engine().Find(path);
        return o != nullptr;
    }
    GunSelection& Shop() { return *engine().FindObjectOfType<GunSelection>(true); }
    std::string TextOf(const std::string& path) {
        GameObject* o = engine().Find(path);
        return o ? o->GetComponent<Text>()->text : "(not shown)";
    }
    void BackKey() { test::PlayerTaps::BackKey(engine()); }

    test::TempDir data;
    std::string today;  // the device's date for the next start; empty: the clock's
    std::unique_ptr<app::GameHost> host;
    test::PlayerTaps taps;  // after the host, so that it ends first
};

TEST_F(MainMenuSceneTest, AFreshInstallOpensTheShopOwningTheFirstWeapon) {
    StartAtMenu();
    EXPECT_EQ(settings().GetInt("Coin"), 100);  // the starting coins
    Press("Play");
    EXPECT_TRUE(Shown("Canvas/Store"));
    EXPECT_FALSE(Shown("Canvas/Main_Menu"));
    EXPECT_EQ(settings().GetInt("Gun0"), 1);
    EXPECT_TRUE(Shown("Canvas/Store/Select"));
    EXPECT_FALSE(Shown("Canvas/Store/Buy"));
    EXPECT_FALSE(Shown("Canvas/Store/Left"));

    for (int i = 0; i < 3; ++i) Press("Right");
    EXPECT_EQ(taps.PressNow(engine(), "Right"), "not on the screen");  // hidden at the last weapon: no wrap
    EXPECT_EQ(Shop()._current, 3);
    EXPECT_EQ(Shop()._gunNames->text, "M4");
    for (int i = 0; i < 3; ++i) Press("Left");
    EXPECT_EQ(Shop()._current, 0);
    EXPECT_FALSE(Shown("Canvas/Store/Left"));
}

TEST_F(MainMenuSceneTest, BuyingTakesExactlyThePriceAndRefusesTooLittle) {
    StartAtMenu();
    settings().SetInt("Coin", 600);
    Press("Play");
    Press("Back");
    Press("Play");  // the shop takes its copy of the coins when shown
    Press("Right");
    Press("Buy");
    EXPECT_EQ(settings().GetInt("Coin"), 0);
    EXPECT_EQ(settings().GetInt("Gun1"), 1);
    Frames(kCommitFrames);
    EXPECT_TRUE(Shown("Canvas/Store/Select"));

    Press("Right");
    Press("Buy");
    EXPECT_TRUE(Shown("Canvas/Store/NotEnoughPanel"));
    EXPECT_EQ(settings().GetInt("Gun2"), 0);
    Press("NotEnoughOk");
    EXPECT_FALSE(Shown("Canvas/Store/NotEnoughPanel"));
}

TEST_F(MainMenuSceneTest, ChoosingTheSniperAndAMissionLoadsTheGameplayScene) {
    Seed("Gun2", 1);
    StartAtMenu();
    Press("Play");
    Press("Right");
    Press("Right");
    Press("Select");
    EXPECT_EQ(settings().GetInt("EquipeItem"), 6);
    EXPECT_TRUE(Shown("Canvas/LevelSelection"));

    Press("Mission1");
    EXPECT_EQ(settings().GetInt("Levels"), 1);
    EXPECT_TRUE(Shown("Canvas/LoadingPanel"));
    Text* percent = engine().Find("Canvas/LoadingPanel/Percent")->GetComponent<Text>();
    EXPECT_EQ(percent->text.back(), '%');
    // A fresh data folder has no navigation cache yet: the first load builds the mesh.
    ASSERT_TRUE(FramesUntil([&] { return engine().activeScene().name == scenes::kGameplayScene; }, 30000));
}

TEST_F(MainMenuSceneTest, LocksOpenOneMissionMoreThanTheHighestWon) {
    auto openMissions = [&] {
        int open = 0;
        for (int n = 1; n <= 20; ++n)
            open += Shown("Canvas/LevelSelection/Mission" + std::to_string(n) + "/Lock") ? 0 : 1;
        return open;
    };
    StartAtMenu();
    Press("Play");
    Press("Select");
    EXPECT_EQ(openMissions(), 1);

    taps.Reset();
    host.reset();
    Seed("Unlock", 3);  // mission 3 won
    StartAtMenu();
    Press("Play");
    Press("Select");
    EXPECT_EQ(openMissions(), 4);
    EXPECT_EQ(settings().GetInt("UnlockStatus"), 3);
}

TEST_F(MainMenuSceneTest, FreeCoinsPayOnlyForAWatchedVideoAndTheButtonComesBackAfterThreeSeconds) {
    StartAtMenu();
    auto* ads = engine().Get<LocalAdNetwork>();
    ASSERT_NE(ads, nullptr);
    Button* button = engine().Find("Canvas/Main_Menu/FreeCoins")->GetComponent<Button>();
    FramesUntil([&] { return AdMob::Instance()->IsRewardedAdReady(); });

    Press("FreeCoins");
    EXPECT_FALSE(button->interactable);
    ASSERT_TRUE(ads->CurrentOverlay().has_value());
    ads->CloseShownAd();  // closed early: nothing paid
    Frames(5);
    EXPECT_EQ(settings().GetInt("Coin"), 100);
    Frames(180);
    EXPECT_TRUE(button->interactable);

    FramesUntil([&] { return AdMob::Instance()->IsRewardedAdReady(); });
    Press("FreeCoins");
    ads->FinishShownVideo();
    Frames(2);
    EXPECT_EQ(settings().GetInt("Coin"), 600);
    EXPECT_EQ(engine().Find("Canvas/Main_Menu/CoinBar/Coins")->GetComponent<Text>()->text, "600");
}

TEST_F(MainMenuSceneTest, TheSoundChoiceLastsUntilTheMenuStartsAgain) {
    StartAtMenu();
    Press("Sound");
    Press("SoundYes");
    EXPECT_FLOAT_EQ(engine().Get<AudioSystem>()->globalVolume(), 0.0f);
    engine().LoadScene(scenes::kMainMenuScene);  // back from a mission
    Frames(2);
    EXPECT_FLOAT_EQ(engine().Get<AudioSystem>()->globalVolume(), 1.0f);
}

// ctest labels: slow
TEST_F(MainMenuSceneTest, TheExitUploadsThePlayTimeToTheServerAndThenQuits) {
    test::EarningsServerProcess server;
    ASSERT_TRUE(server.Started()) << server.Failure();
    Start(server.Address());
    ASSERT_TRUE(Shown("Canvas/CashPanel"));  // signed out: the earnings panel shows
    ASSERT_EQ(taps.Type(engine(), "EmailInput", "runner@velmora.com"), "");
    Press("Register");
    ASSERT_TRUE(FramesUntil([&] { return settings().GetInt("UserGameId") > 0; }))
        << engine().Find("Canvas/CashPanel/Info")->GetComponent<Text>()->text;
    const int id = settings().GetInt("UserGameId");
    Press("CloseEarnings");  // the panel stays open for the mailed code

    Apis::ApiManager::Instance().gameRunningTime = 95.5f;  // a mission's play in this run
    server.BackdateLastUpload(id, 3600);
    Press("Exit");
    Press("ExitYes");
    ASSERT_TRUE(FramesUntil([&] { return engine().application.QuitRequested(); }));
    std::string accounts;
    ASSERT_EQ(server.Operator({"accounts"}, &accounts), 0);
    std::istringstream lines(accounts);
    std::string line;
    bool found = false;
    while (std::getline(lines, line))
        if (line.find("runner@velmora.com") != std::string::npos)
            found = line.find(" 0:01:35 ") != std::string::npos;  // 95 whole seconds
    EXPECT_TRUE(found) << accounts;
}

TEST_F(MainMenuSceneTest, TheExitQuitsEvenWhenTheServerIsDown) {
    StartAtMenu("http://127.0.0.1:9");  // nothing listens there
    Press("Exit");
    EXPECT_NE(
        engine().Find("Canvas/ExitPanel/ExitEarnings")->GetComponent<Text>()->text.find("Your Earning $:"),
        std::string::npos);
    Press("ExitYes");
    ASSERT_TRUE(FramesUntil([&] { return engine().application.QuitRequested(); }));
}

TEST_F(MainMenuSceneTest, TheShopKeepsItsOwnCoinTextAndTheMissionSelectCopiesTheMenusCount) {
    StartAtMenu();
    settings().SetInt("Coin", 600);
    Press("Play");
    Frames(10);  // the menu's every-frame refresh must leave the shop's text alone
    EXPECT_EQ(TextOf("Canvas/Store/ShopCoinBar/ShopCoins"), " 600");
    Press("Right");
    Press("Buy");
    Frames(10);
    EXPECT_EQ(TextOf("Canvas/Store/ShopCoinBar/ShopCoins"), "0");
    Press("Left");
    Press("Select");
    EXPECT_EQ(TextOf("Canvas/LevelSelection/StoreCoinBar/StoreCoins"), "0");
    // Each page shows the coins once: the menu's own bar goes with the menu page.
    EXPECT_FALSE(Shown("Canvas/Main_Menu/CoinBar"));
}

TEST_F(MainMenuSceneTest, TheSignedInPageGoesWithTheMenuPage) {
    Seed("PanelCalled", 1);
    Seed("UserGameId", 7);
    Start();
    EXPECT_EQ(taps.PressNow(engine(), "Earnings"), "");  // MY EARNINGS opens the earnings panel
    Frames(1);
    Press("CloseEarnings");
    Press("Play");
    EXPECT_EQ(taps.PressNow(engine(), "Earnings"), "not on the screen");
    Press("Select");
    EXPECT_EQ(taps.PressNow(engine(), "Earnings"), "not on the screen");
    EXPECT_FALSE(Shown("Canvas/CashPanel"));
}

// The back key on every page opens the exit dialog over it, with both answers within reach, and
// NO closes it onto the page again.
TEST_F(MainMenuSceneTest, TheBackKeyOpensTheExitDialogAboveEveryPage) {
    struct Page {
        const char* name;
        std::vector<const char*> presses;  // from the menu with the earnings panel closed
        const char* shown;
    };
    const Page pages[] = {
        {"menu", {}, "Canvas/Main_Menu/Play"},
        {"earnings panel", {}, "Canvas/CashPanel"},  // signed out, the game opens on it
        {"shop", {"Play"}, "Canvas/Store/Select"},
        {"mission select", {"Play", "Select"}, "Canvas/LevelSelection/Mission1"},
        {"sound question", {"Sound"}, "Canvas/Sound_Penal"},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        if (std::string(page.name) == "earnings panel") {
            Start();
        } else {
            StartAtMenu();
            for (const char* name : page.presses) Press(name);
        }
        ASSERT_TRUE(Shown(page.shown));
        BackKey();
        ASSERT_TRUE(Shown("Canvas/ExitPanel"));
        EXPECT_EQ(taps.PressNow(engine(), "ExitYes"), "");  // within reach: nothing covers it
        Frames(1);
        EXPECT_EQ(taps.PressNow(engine(), "ExitNo"), "not interactable");  // both answers wait for the upload
        EXPECT_EQ(TextOf("Canvas/ExitPanel/Uploading"), "Saving your earnings...");
        taps.Reset();
        host.reset();
    }
}

TEST_F(MainMenuSceneTest, NoCloseTheExitDialogOverTheShopAndTheShopIsPressableAgain) {
    StartAtMenu();
    Press("Play");
    BackKey();
    EXPECT_EQ(taps.PressNow(engine(), "Right"), "covered by ExitPanel");
    Press("ExitNo");
    EXPECT_FALSE(Shown("Canvas/ExitPanel"));
    Press("Right");
    EXPECT_EQ(Shop()._current, 1);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST_F(MainMenuSceneTest, TheMenuShowsEachMissionsStarsAndBestTimeAndTheStarTotal) {
    {
        auto store = OpenSettingsFile(data / "settings.db");
        store->SetInt("Unlock", 3);
        store->SetInt("UnlockStatus", 3);
        store->SetInt("Stars1", 3);
        store->SetFloat("BestTime1", 9.25f);
        store->SetInt("Stars3", 1);
        store->SetFloat("BestTime3", 130);
        // Mission 2 was won before stars existed: it keeps no stars and no time.
    }
    StartAtMenu();
    EXPECT_EQ(TextOf("Canvas/Main_Menu/StarBar/StarTotal"), "\u2605 4 / 60");
    Press("Play");
    Press("Select");
    EXPECT_EQ(TextOf("Canvas/LevelSelection/Mission1/Stars"), "\u2605\u2605\u2605");
    EXPECT_EQ(TextOf("Canvas/LevelSelection/Mission1/Best"), "9.2 s");
    EXPECT_EQ(TextOf("Canvas/LevelSelection/Mission2/Stars"), "");
    EXPECT_EQ(TextOf("Canvas/LevelSelection/Mission3/Stars"), "\u2605\u2606\u2606");
    EXPECT_EQ(TextOf("Canvas/LevelSelection/Mission3/Best"), "130.0 s");
    EXPECT_EQ(TextOf("Canvas/LevelSelection/Mission4/Stars"), "") << "open, not won";
}

TEST_F(MainMenuSceneTest, TheDailyRewardIsOneTapADayAndAChangedClockCannotClaimTwice) {
    Seed("Coin", 500);
    today = "2027-01-04";
    StartAtMenu();
    ASSERT_TRUE(Shown("Canvas/Main_Menu/DailyReward"));
    EXPECT_EQ(TextOf("Canvas/Main_Menu/DailyReward/Day1"), "\u25B6 DAY 1   100");
    Press("ClaimReward");
    EXPECT_FALSE(Shown("Canvas/Main_Menu/DailyReward"));
    EXPECT_EQ(settings().GetInt("Coin"), 600);
    EXPECT_EQ(TextOf("Canvas/Main_Menu/CoinBar/Coins"), "600");

    // The same day again, then the clock set back: no panel, no pay.
    for (const char* date : {"2027-01-04", "2027-01-01"}) {
        today = date;
        StartAtMenu();
        EXPECT_FALSE(Shown("Canvas/Main_Menu/DailyReward")) << date;
    }
    // The next day goes on with the streak.
    today = "2027-01-05";
    StartAtMenu();
    ASSERT_TRUE(Shown("Canvas/Main_Menu/DailyReward"));
    EXPECT_EQ(TextOf("Canvas/Main_Menu/DailyReward/Day1"), "\u2713 DAY 1   100");
    Press("ClaimReward");
    EXPECT_EQ(settings().GetInt("Coin"), 750);
    EXPECT_EQ(taps.Press(engine(), "ClaimReward").empty(), false) << "one tap: the panel is gone";
}

}  // namespace
}  // namespace velmora
