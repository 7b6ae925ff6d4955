// The main menu: its two account looks, the start-up step, coins, sound, links, free coins, the
// exit dialog with its upload and leaderboard post, and its companions hornsound and
// ImplementationnScript.
#include "menus/main_menu_controller.h"

#include <gtest/gtest.h>

#include "earnings/person.h"
#include "platform/core/log.h"
#include "services/ad_mob.h"
#include "services/gpgs_ids.h"
#include "support/main_menu_scene.h"
#include "support/scripted_http_server.h"

namespace velmora {
namespace {

using Apis::ApiManager;

class MainMenuTest : public test::MainMenuFixture {
  protected:
    // The server is a member of this class and is destroyed before the base class's destructor
    // runs, so the engine has to be stopped here, while its requests still have a server to end
    // with.
    ~MainMenuTest() override { StopEngine(); }

    // Points the earnings address at the scripted server; the extra entries are further
    // configuration for a single case.
    void Start(const std::map<std::string, std::string>& extra = {}) { StartEngine(server.Address(), extra); }
    // Writes the three settings a bound account has. Call it after Start, which provides the
    // settings, and before Open, which reads them.
    void Bind(int id) {
        settings().SetInt("UserGameId", id);
        settings().SetInt("PanelCalled", 1);
        settings().SetString("Email", "bound@example.com");
    }
    bool Shown(GameObject* o) const { return o->activeSelf(); }
    bool Shown(Component* c) const { return c->gameObject().activeSelf(); }
    // An advert wrapper placed in the scene with its unit ids, as the first scene carries it.
    AdMob* PlaceAdMob() {
        AdMob* placed = nullptr;
        engine->Instantiate([&](Engine& e) {
            GameObject* o = e.CreateObject("AdMob");
            placed = o->AddComponent<AdMob>();
            placed->appId = "app";
            placed->bannerID = "banner-unit";
            placed->interstitialID = "interstitial-unit";
            placed->rewardedVideoAdId = "video-unit";
            return o;
        });
        // One frame lets the wrapper start with the unit ids set above before a case uses it.
        Frames(1);
        return placed;
    }

    test::ScriptedHttpServer server;
};

// Looks and the start-up step.

TEST_F(MainMenuTest, TheStartUpStepPicksTheLookFromTheStoredBinding) {
    struct Case {
        const char* name;
        int panelCalled;
        bool signedIn;
    };
    // Only a positive PanelCalled means signed in: 1 and 2 give the account look, 0 and -1 the
    // sign-up look.
    const Case cases[] = {
        {"never bound", 0, false}, {"signed out", -1, false}, {"bound", 1, true}, {"bound twice", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        settings().SetInt("PanelCalled", c.panelCalled);
        // Stored in the signed-out cases as well, to show that the look follows PanelCalled and
        // not a leftover address.
        settings().SetString("Email", "bound@example.com");
        Open();

        EXPECT_EQ(Shown(scene.mainMenuPage), c.signedIn);
        EXPECT_EQ(Shown(scene.cashPanel), !c.signedIn);
        EXPECT_EQ(Shown(scene.registerButton), !c.signedIn);
        EXPECT_EQ(Shown(scene.alreadyButton), !c.signedIn);
        EXPECT_EQ(Shown(scene.logOutButton), c.signedIn);
        EXPECT_EQ(Shown(scene.cashOutButton), c.signedIn);
        // The signed-in look leaves the information panel as the scene had it (hidden).
        EXPECT_EQ(Shown(scene.exitInfoPanel), !c.signedIn);
        // The address can be typed only while no account is bound; a bound one is shown but
        // locked.
        EXPECT_EQ(scene.emailInput->interactable, !c.signedIn);
        EXPECT_EQ(scene.emailInput->text, c.signedIn ? "bound@example.com" : "");
    }
}

TEST_F(MainMenuTest, TheStartUpStepRestoresSoundAndTimeAndAsksForNoticesOfABoundAccount) {
    server.Answer("notification_msg/", {R"([7,0,""])"});
    Start();
    Bind(7);
    settings().SetInt("Coin", 340);
    // Sets up what a muted or paused mission can leave behind, so the start-up step has something
    // to restore.
    audio->SetGlobalVolume(0);
    engine->time.timeScale = 0;
    Open();
    // The request for notices is answered in the background, so it has to be finished before the
    // requests are counted.
    ASSERT_TRUE(Settle());

    EXPECT_EQ(audio->globalVolume(), 1.0f);
    EXPECT_EQ(engine->time.timeScale, 1.0f);
    EXPECT_EQ(scene.coinsText->text, "340");
    const auto asked = server.RequestsTo("notification_msg/");
    ASSERT_EQ(asked.size(), 1u);
    // The account number is the last part of the path.
    EXPECT_EQ(asked[0].target, "/public/api/notification_msg/7");

    // Running it again changes nothing that shows.
    scene.menu->StartUpStep();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Shown(scene.mainMenuPage));
    EXPECT_FALSE(Shown(scene.cashPanel));
    EXPECT_EQ(scene.coinsText->text, "340");
}

TEST_F(MainMenuTest, StartingCoinsAreGrantedOnlyToAnEmptyOrNegativeBalance) {
    struct Case {
        bool addCoinOnAwake;
        int stored;
        int after;
    };
    // The grant needs the option and a balance of 0 or less. It sets the balance instead of adding
    // to it, so -5 becomes 100 and not 95, while 250 is left alone.
    const Case cases[] = {{true, 0, 100}, {true, -5, 100}, {true, 250, 250}, {false, 0, 0}, {false, -5, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + (c.addCoinOnAwake ? " with grant" : " without"));
        Start();
        settings().SetInt("Coin", c.stored);
        test::MainMenuSceneOptions options;
        options.addCoinOnAwake = c.addCoinOnAwake;
        Open(options);
        EXPECT_EQ(settings().GetInt("Coin"), c.after);
        EXPECT_EQ(scene.coinsText->text, std::to_string(c.after));
    }
}

TEST_F(MainMenuTest, ClearingPrefsOnCreationWipesTheStoreBeforeTheLookIsChosen) {
    Start();
    Bind(7);
    settings().SetInt("Coin", 900);
    test::MainMenuSceneOptions options;
    options.clearPrefsOnAwake = true;
    Open(options);
    // Asks for the key and not the value, because a missing number also reads as 0.
    EXPECT_FALSE(settings().HasKey("UserGameId"));
    EXPECT_FALSE(settings().HasKey("Coin"));
    EXPECT_FALSE(Shown(scene.mainMenuPage));
    EXPECT_EQ(scene.coinsText->text, "0");
}

TEST_F(MainMenuTest, CoinsCreditedElsewhereShowWithinOneFrameOnBothCounts) {
    Start();
    Open();
    // Written straight to the settings, with no call to the menu, so the menu has to pick the
    // change up by itself in its next frame.
    settings().SetInt("Coin", 777);
    Frames(1);
    EXPECT_EQ(scene.coinsText->text, "777");
    EXPECT_EQ(scene.storeCoinsText->text, "777");
}

TEST_F(MainMenuTest, TheEarningsAndAlreadyPanelsOpenAndClose) {
    Start();
    Bind(7);
    Open();
    scene.menu->ShowEarnedPanel();
    EXPECT_TRUE(Shown(scene.cashPanel));
    EXPECT_TRUE(Shown(scene.logOutButton));
    EXPECT_FALSE(Shown(scene.registerButton));
    EXPECT_EQ(scene.infoText->text, "");
    scene.menu->HideEarnedPanel();
    EXPECT_FALSE(Shown(scene.cashPanel));

    // Being offline does not keep the panel closed; it still opens and adds a note that its data
    // may be old.
    engine->application.internetReachability = NetworkReachability::NotReachable;
    scene.menu->ShowEarnedPanel();
    EXPECT_TRUE(Shown(scene.cashPanel));
    EXPECT_EQ(scene.infoText->text, "Please conect To internet and Open again to refresh data");

    scene.menu->ShowAlreadyPanel();
    EXPECT_TRUE(Shown(scene.alreadyPanel));
    // Closing this panel must bring back the buttons that suit the account: this one is bound, so
    // cash-out shows and the already button does not.
    scene.menu->HideAlreadyPanel();
    EXPECT_FALSE(Shown(scene.alreadyPanel));
    EXPECT_TRUE(Shown(scene.cashOutButton));
    EXPECT_FALSE(Shown(scene.alreadyButton));

    scene.menu->ExitInfopanlFalse();
    EXPECT_FALSE(Shown(scene.exitInfoPanel));
    scene.menu->ExitInfopanlTrue();
    EXPECT_TRUE(Shown(scene.exitInfoPanel));
}

// Shop, sound and links.

TEST_F(MainMenuTest, PlayOpensTheShopInPlaceOfTheMenuPage) {
    Start();
    Open();
    scene.menu->Play();
    EXPECT_TRUE(Shown(scene.guns));
    EXPECT_TRUE(Shown(scene.store));
    EXPECT_FALSE(Shown(scene.menuButtons));
}

TEST_F(MainMenuTest, TheSoundChoiceSetsTheGlobalVolumeUntilTheNextStart) {
    Start();
    Open();
    scene.menu->sOUNDpENAL();
    EXPECT_TRUE(Shown(scene.soundPanel));
    // SoundYes is the choice that mutes; SoundNo brings the volume back to 1.
    scene.menu->SoundYes();
    EXPECT_FALSE(Shown(scene.soundPanel));
    EXPECT_EQ(audio->globalVolume(), 0.0f);

    // The choice is not kept: the start-up step sets the volume to 1 even though it was muted.
    scene.menu->StartUpStep();  // back from a mission
    EXPECT_EQ(audio->globalVolume(), 1.0f);

    // Mutes again, so that SoundNo below has something to undo.
    scene.menu->SoundYes();
    scene.menu->sOUNDpENAL();
    scene.menu->SoundNo();
    EXPECT_FALSE(Shown(scene.soundPanel));
    EXPECT_EQ(audio->globalVolume(), 1.0f);
}

TEST_F(MainMenuTest, StoreLinksComeFromThePackageAndTheSettings) {
    Start();
    Open();
    scene.menu->Rate();
    scene.menu->More();
    scene.menu->MoreLink("https://example.org/another-game");
    // The list is in call order: the store page built from the package name, the built-in
    // developer page because none was configured, and the link passed in.
    EXPECT_EQ(engine->application.OpenedUrls(),
              (std::vector<std::string>{"market://details?id=com.velmora.missionshooter",
                                        std::string(MainMenuController::kDefaultDeveloperPageUrl),
                                        "https://example.org/another-game"}));
    EXPECT_EQ(sound->PlayCount("click"), 1) << "MoreLink plays the click first";

    // A new start gives an empty list of opened links, and the configured address now replaces the
    // built-in one.
    Start({{"developer_page_url", "https://store.example/store/apps/developer?id=Someone"}});
    Open();
    scene.menu->More();
    EXPECT_EQ(engine->application.OpenedUrls(),
              (std::vector<std::string>{"https://store.example/store/apps/developer?id=Someone"}));
}

TEST_F(MainMenuTest, AMenuWithoutItsClickSoundStillOpensTheLink) {
    Start();
    Open();
    engine->Destroy(scene.menu->GetComponent<AudioSource>());
    // Gives the destruction a frame to take effect before the link is pressed.
    Frames(1);
    scene.menu->MoreLink("https://example.org/x");
    EXPECT_EQ(engine->application.OpenedUrls(), (std::vector<std::string>{"https://example.org/x"}));
}

// Free coins.

TEST_F(MainMenuTest, TheFreeCoinButtonComesBackAfterThreeSecondsEvenWithoutAVideo) {
    Start();
    Open();
    ASSERT_EQ(taps.PressNow(*engine, "CloseEarnings"), "");  // signed out, the earnings panel opens first
    Debug::LogCapture log;
    ASSERT_EQ(Tap(scene.freeCoinButton), "");
    EXPECT_FALSE(scene.freeCoinButton->interactable);
    EXPECT_EQ(log.Count("Ads"), 1);
    EXPECT_FALSE(ads->CurrentOverlay().has_value()) << "no video was loaded";

    // 174 frames are 2.9 s and the 7 more below make about 3.02 s, so the two checks stand on
    // either side of the three-second lock.
    Frames(174);  // 2.9 s of game time
    EXPECT_FALSE(scene.freeCoinButton->interactable);
    // Tap returns the reason when a press is refused, so the lock is tested through the button and
    // not just by its flag.
    EXPECT_EQ(Tap(scene.freeCoinButton), "not interactable");
    Frames(7);
    EXPECT_TRUE(scene.freeCoinButton->interactable);
}

TEST_F(MainMenuTest, AWatchedVideoPaysFiveHundredCoinsThatTheMenuShowsAtOnce) {
    Start();
    settings().SetInt("Coin", 20);
    Open();
    PlaceAdMob();
    // The video has to be loaded before the tap; otherwise the tap only locks the button and no
    // reward can follow.
    ads->CompleteLoadsNow();
    Frames(2);

    ASSERT_EQ(taps.PressNow(*engine, "CloseEarnings"), "");
    ASSERT_EQ(Tap(scene.freeCoinButton), "");
    Frames(1);
    ASSERT_TRUE(ads->CurrentOverlay().has_value());
    EXPECT_EQ(ads->CurrentOverlay()->kind, AdKind::RewardedVideo);
    // The reward comes with the end of the video and not with the tap: 20 + 500 = 520, which the
    // frames after it carry to both coin texts.
    ASSERT_TRUE(ads->FinishShownVideo());
    Frames(2);
    EXPECT_EQ(settings().GetInt("Coin"), 520);
    EXPECT_EQ(scene.coinsText->text, "520");
    EXPECT_EQ(scene.storeCoinsText->text, "520");
}

TEST_F(MainMenuTest, NoBannerShowsInTheMenuOnceOneHasLoaded) {
    Start();
    Open();
    EXPECT_EQ(AdMob::_instance.Get(), nullptr) << "no banner has loaded: the menu leaves the adverts alone";

    // Request, finished load and two frames are all needed before the banner counts as ready and
    // is on screen for the menu to hide.
    AdMob* admob = PlaceAdMob();
    admob->RequestBanner();
    ads->CompleteLoadsNow();
    Frames(2);
    ASSERT_TRUE(AdMob::BannerReady);
    ASSERT_EQ(ads->VisibleBanners().size(), 1u);

    scene.menu->StartUpStep();
    EXPECT_TRUE(ads->VisibleBanners().empty());
}

// The exit dialog.

TEST_F(MainMenuTest, TheBackKeyOpensTheExitDialogOnItsSecondFrameDown) {
    Start();
    Open();
    // A dollar stands for 60000 seconds, so 7500 s show as 0.125.
    ledger().time_played = 7500;

    // SetKey holds the key down until it is released, so the number of frames run in between is
    // the number the menu counts.
    engine->input.SetKey(KeyCode::Escape, true);
    Frames(1);
    engine->input.SetKey(KeyCode::Escape, false);
    Frames(5);
    EXPECT_FALSE(Shown(scene.exitPanel)) << "one frame down is not enough";
    EXPECT_EQ(scene.menu->counter, 1);

    engine->input.SetKey(KeyCode::Escape, true);
    Frames(1);
    EXPECT_TRUE(Shown(scene.exitPanel)) << "a later press is the second frame";
    EXPECT_EQ(scene.menu->counter, 0);
    // The text is filled in as the dialog opens and so shows the ledger's current total.
    EXPECT_EQ(scene.exitEarningsText->text, "Your Earning $:0.125");

    ASSERT_EQ(Tap(scene.exitNo), "");
    EXPECT_FALSE(Shown(scene.exitPanel));
    Frames(1);  // still held: the third frame counts as the first again
    EXPECT_FALSE(Shown(scene.exitPanel));
    Frames(1);
    EXPECT_TRUE(Shown(scene.exitPanel));
}

TEST_F(MainMenuTest, ConfirmingTheExitUploadsWithTheQuitFlagAndPostsTheScore) {
    server.Answer("update", {R"(["Successfully",0,150000])", 200, 100});
    Start();
    Bind(7);
    Open();
    // 149990 s from the server plus 10.5 s of this session, cut to 10, make 150000 s.
    ledger().time_played = 149990;
    ledger().gameRunningTime = 10.5f;
    scene.menu->Exit();

    ASSERT_EQ(Tap(scene.exitYes), "");
    EXPECT_FALSE(scene.exitYes->interactable);
    EXPECT_TRUE(Shown(scene.exiting));
    EXPECT_EQ(Tap(scene.exitYes), "not interactable") << "the exit cannot be confirmed twice";
    EXPECT_EQ(Tap(scene.exitNo), "not interactable") << "nor taken back while the earnings are saved";
    Frames(2);
    // The reply is still outstanding after two frames, and the game must not close before the
    // earnings are stored.
    EXPECT_FALSE(engine->application.QuitRequested());
    ASSERT_TRUE(Settle());

    const auto sent = server.RequestsTo("update");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, (Apis::UpdatingPerson{7, 150000, ApiManager::CashOfSeconds(150000)}.ToJson()));
    EXPECT_TRUE(engine->application.QuitRequested());
    // 150000 s are $2.5; the cents are cut off first and the 2 is then multiplied by 1000.
    EXPECT_EQ(games->Scores(GPGSIds::leaderboard_highcash()), (std::vector<int64_t>{2000}));

    // Both buttons stay locked after the upload until this call unlocks them together.
    scene.menu->ExitpanelButtonTru();
    EXPECT_TRUE(scene.exitYes->interactable);
    EXPECT_TRUE(scene.exitNo->interactable);
}

TEST_F(MainMenuTest, TheExitScoreIsTheCashCutToWholeDollarsTimesAThousand) {
    struct Case {
        int totalSeconds;
        bool gamesSignedIn;
        std::vector<int64_t> posted;
    };
    // Cutting comes before multiplying, so $0.999 posts 0 and not 999, and 9.99998 posts 9000
    // although it is displayed as 10.000.
    const Case cases[] = {
        {59940, true, {0}},      // $0.999
        {150000, true, {2000}},  // $2.5
        {599999, true, {9000}},  // shows 10.000, is 9.99998
        {150000, false, {}},     // not signed in to the games service: nothing posted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.totalSeconds);
        // Not the list that a successful save returns, yet the score is still posted and the game
        // still quits: neither depends on the reply's content.
        server.Answer("update", {"ok"});
        Start();
        // Set before the menu opens, so the outcome is fixed before any sign-in to the games
        // service can be tried.
        games->SetSignInSucceeds(c.gamesSignedIn);
        Open();
        Frames(1);
        ledger().time_played = c.totalSeconds;
        scene.menu->UpdateCashAndTime();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(games->Scores(GPGSIds::leaderboard_highcash()), c.posted);
        EXPECT_TRUE(engine->application.QuitRequested());
    }
}

TEST_F(MainMenuTest, AnExitWithNoNetworkOrNoAccountStillQuits) {
    Start();
    Open();
    engine->application.internetReachability = NetworkReachability::NotReachable;
    // Nothing listens at this address, so an upload that is tried anyway fails and the exit has to
    // cope with it. No account was bound either.
    ledger().UpdateTimecashbaseUrl = ApiManager::ApiBaseAddress(test::UnusedLoopbackAddress());
    scene.menu->Exit();
    ASSERT_EQ(Tap(scene.exitYes), "");
    ASSERT_TRUE(Settle());
    // A failed save must not keep the player in the game.
    EXPECT_TRUE(engine->application.QuitRequested());
}

// hornsound.

TEST_F(MainMenuTest, HornsoundPlaysItsOwnClipOnceForEveryClick) {
    Start();
    Open();
    auto* source = scene.hornButton->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    // The component connects itself: it puts its clip into the audio source next to the button and
    // keeps it from playing on load.
    EXPECT_EQ(source->clip, scene.horn->Sound);
    EXPECT_FALSE(source->playOnAwake);
    EXPECT_EQ(scene.horn->source(), source);
    EXPECT_EQ(scene.horn->button(), scene.hornButton);
    // Taken before the first tap, so the 2 counted below come from the two taps alone.
    EXPECT_EQ(sound->PlayCount("horn"), 0);

    ASSERT_EQ(taps.PressNow(*engine, "CloseEarnings"), "");
    ASSERT_EQ(Tap(scene.hornButton), "");
    ASSERT_EQ(Tap(scene.hornButton), "");
    EXPECT_EQ(sound->PlayCount("horn"), 2);
    EXPECT_EQ(audio->PlayingVoiceCount(), 2) << "one-shots overlap";
}

// ImplementationnScript.

TEST_F(MainMenuTest, TheSignInStarterRefreshesABoundAccountWhenOnline) {
    server.Answer("display/", {R"([7,"bound@example.com",3600,0.06,0])"});
    Start();
    Bind(7);
    test::MainMenuSceneOptions options;
    // Adds the component that signs a bound account in by itself as the scene starts; the test
    // makes no sign-in call of its own.
    options.withStarter = true;
    Open(options);
    ASSERT_TRUE(Settle());
    const auto sent = server.RequestsTo("display/");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/public/api/display/7");
    EXPECT_TRUE(ledger().isCalledAPI);
    // The 3600 is the third entry of the scripted reply, which shows that the answer reached the
    // ledger.
    EXPECT_EQ(ledger().time_played, 3600);
}

TEST_F(MainMenuTest, TheSignInStarterLeavesAnUnboundDeviceAndAnOfflineStartAlone) {
    // Each pass takes away one of the two things the starter needs: first the account, then the
    // network.
    for (bool online : {true, false}) {
        SCOPED_TRACE(online ? "unbound, online" : "bound, offline");
        // The server is shared by both passes, so requests recorded in the first must not count in
        // the second.
        server.Clear();
        test::MainMenuSceneOptions options;
        options.withStarter = true;
        // Two process runs on the same device.
        for (int run = 0; run < 2; ++run) {
            // The last argument is true for the second run, which keeps the settings of the first,
            // as a restart on the same device would.
            StartEngine(server.Address(), {}, run > 0);
            if (run == 0) {
                // Written in the first run only; storing it again would hide a change made by that
                // run.
                settings().SetInt("timePlayed", 120);
                if (!online) Bind(7);
            }
            // Set after each start, because the start provides a new application object.
            if (!online) engine->application.internetReachability = NetworkReachability::NotReachable;
            Open(options);
            ASSERT_TRUE(Settle());
            EXPECT_FALSE(ledger().isCalledAPI);
        }
        EXPECT_TRUE(server.RequestsTo("display/").empty());
        // Two starts must leave the 120 s as they were; adding the stored counter to itself at a
        // start would give 240 or more.
        EXPECT_EQ(settings().GetInt("timePlayed"), 120) << "the offline counter is not doubled";
    }
}

}  // namespace
}  // namespace velmora
