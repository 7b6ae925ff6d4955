// A mission from set-up to win or fail: the level table, the countdown, the menus and the payout.
#include "level/level_manager.h"

#include <chrono>
#include <thread>

#include "level/level_fixture.h"
#include "support/scripted_http_server.h"

namespace velmora {
namespace {

using test::LevelFixture;

// Plays missions through a simulated scene: most cases load a mission by number, press the
// briefing's OK, step frames of one sixtieth of a second, kill enemies and then read the panels,
// texts and stored settings. The kill count, the target and the head-shot flag are statics of
// Level_Manager, while coins and progress sit in the engine's settings, so both outlive a single
// Load. The clock runs from instruction_ok until a pause or an end. Cases that upload talk to a
// scripted HTTP server and step frames until an expected text, flag or request appears.
TEST(LevelTableTest, CountdownReadsMinutesAndRoundedSeconds) {
    struct Case {
        float left;
        const char* text;
    };
    for (const Case& c :
         {Case{65, "1:5"}, Case{60.2f, "1:0"}, Case{59.7f, "0:60"}, Case{0.4f, "0:0"}, Case{130.6f, "2:11"}})
        EXPECT_EQ(Level_Manager::CountdownText(c.left), c.text) << c.left;
}

class LevelManagerTest : public LevelFixture {};

TEST_F(LevelManagerTest, SetUpAppliesTheMissionsRow) {
    // The capture must exist before Load, because the set-up itself logs the mission number.
    Debug::LogCapture log;
    Load(7);
    EXPECT_FLOAT_EQ(level->time, 220);
    EXPECT_EQ(Level_Manager::totalEnemy, 8);
    EXPECT_TRUE(level->envirnment1->activeSelf());
    EXPECT_TRUE(level->envirnment2->activeSelf());  // mission 7 has both
    EXPECT_TRUE(level->Player->transform.parent()->gameObject().activeSelf());
    EXPECT_NEAR(level->Player->transform.position().x, 60, 1e-4);
    // The counter reads kills over target, so it already needs the row's 8 before an enemy has
    // died.
    EXPECT_EQ(counterText->text, "0/8");
    EXPECT_EQ(log.Count("7"), 1);
    EXPECT_FALSE(level->L[6]->activeSelf());  // the enemies wait for the briefing
}

TEST_F(LevelManagerTest, AMissionNumberOutsideTheTableAppliesNothing) {
    // The table covers missions 1 to 20, so these are the nearest numbers outside it on either
    // side.
    for (int stored : {0, 21}) {
        Level_Manager::totalEnemy = 4;  // left by an earlier mission
        // With 0 nothing is written here, so that pass has to come before the one that stores 21
        // in the same engine.
        if (stored) engine.settings().SetInt("Levels", stored);
        Load(0);
        EXPECT_FALSE(level->envirnment1->activeSelf());
        EXPECT_FALSE(level->envirnment2->activeSelf());
        EXPECT_FALSE(level->Player->transform.parent()->gameObject().activeSelf());
        // The 4 is the planted value: the target is a static, and with no row applied nothing
        // overwrites it.
        EXPECT_EQ(counterText->text, "0/4");
    }
}

TEST_F(LevelManagerTest, TheBriefingsOkStartsTheClockAndWakesTheMissionsEnemies) {
    Load(1);
    Frames(30);
    EXPECT_FLOAT_EQ(level->time, 60);  // nothing counts during the briefing
    // OK is what sets the running flag; the countdown, the earnings clock and the enemies all wait
    // for it.
    level->instruction_ok();
    EXPECT_TRUE(Apis::ApiManager::Instance().isGameStartted);
    EXPECT_TRUE(level->L[0]->activeSelf());
    EXPECT_FALSE(level->instructionPanel->activeSelf());
    // Sixty frames add up to one second: the countdown drops from 60 to 59 while the earnings
    // clock rises from 0 to 1. The tolerance covers the rounding of sixty float steps.
    Frames(60);
    EXPECT_NEAR(level->time, 59, 1e-3);
    EXPECT_NEAR(Apis::ApiManager::Instance().gameRunningTime, 1, 1e-3);
    EXPECT_EQ(level->Timertext->text, "0:59");
}

TEST_F(LevelManagerTest, TheFrameThatReachesZeroFailsTheMission) {
    Load(1);
    level->instruction_ok();
    // Less than one frame of about 0.0167 s, so the next frame takes the clock past zero.
    level->time = 0.01f;
    Frames(1);
    EXPECT_TRUE(level->Fail_Penal->activeSelf());
    EXPECT_FLOAT_EQ(engine.time.timeScale, 0);
    EXPECT_FALSE(Apis::ApiManager::Instance().isGameStartted);
    EXPECT_FLOAT_EQ(audio->globalVolume(), 0);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the amount open.
    EXPECT_EQ(level->failEarnigInfoText->text.rfind("Your Earning $:", 0), 0u);
}

TEST_F(LevelManagerTest, ThePlayersDeathFailsARunningMissionButNotAWonOne) {
    Load(1);
    level->PlayerDied();  // still the briefing: nothing
    EXPECT_FALSE(level->Fail_Penal->activeSelf());
    level->instruction_ok();
    level->PlayerDied();
    EXPECT_TRUE(level->Fail_Penal->activeSelf());
    EXPECT_FALSE(Apis::ApiManager::Instance().isGameStartted);

    Load(1);
    // The fail above left the scale at 0, and this second Load runs in the same engine.
    engine.time.timeScale = 1;  // as the player rig restores it when a mission starts
    level->instruction_ok();
    // Mission 1 has a target of two, so this pair of kills wins it.
    Kill(Enemy());
    Kill(Enemy());
    Frames(2);
    level->PlayerDied();  // after the win is recorded
    EXPECT_FALSE(level->Fail_Penal->activeSelf());
}

TEST_F(LevelManagerTest, TheBackKeyCountsFramesOnlyWhileRunning) {
    Load(1);
    // Two one-frame presses are enough to open the dialog in a running mission, so the briefing
    // must not count either of them.
    engine.input.TapKey(KeyCode::Escape);
    Frames(2);
    engine.input.TapKey(KeyCode::Escape);
    Frames(2);
    EXPECT_FALSE(level->ExitPanel->activeSelf());  // still the briefing: ignored
    level->instruction_ok();
    engine.input.TapKey(KeyCode::Escape);
    // The long gap shows that the first press is not forgotten: the count is of frames with the
    // key down, however far apart.
    Frames(100);
    EXPECT_FALSE(level->ExitPanel->activeSelf());
    engine.input.TapKey(KeyCode::Escape);  // a second one-frame press, later
    Frames(1);
    EXPECT_TRUE(level->ExitPanel->activeSelf());
    EXPECT_FLOAT_EQ(engine.time.timeScale, 0);
    // Refusing the exit must also set the running flag again, or the mission's clock would stay
    // stopped.
    level->ExitNo();
    EXPECT_FALSE(level->ExitPanel->activeSelf());
    EXPECT_TRUE(Apis::ApiManager::Instance().isGameStartted);
}

TEST_F(LevelManagerTest, PauseAndResume) {
    Load(2);
    level->instruction_ok();
    Frames(10);
    level->Pause();
    EXPECT_TRUE(level->pause_Penal->activeSelf());
    // Kept so that both later checks compare with the moment of the pause.
    const float left = level->time;
    Frames(120);
    EXPECT_FLOAT_EQ(level->time, left);
    level->Resume();
    EXPECT_FLOAT_EQ(engine.time.timeScale, 1);
    EXPECT_FLOAT_EQ(audio->globalVolume(), 1);
    // One second of frames after the pause costs exactly one second, so the 120 paused frames are
    // not charged afterwards.
    Frames(60);
    EXPECT_NEAR(level->time, left - 1, 1e-3);
}

TEST_F(LevelManagerTest, TheHealthKitHealsOnlyAtSeventyFiveOrLess) {
    struct Case {
        float hitPoints;
        int kits;
        float after;
        int kitsAfter;
    };
    Load(1);
    // 75 is still inside the limit, so it heals to 100 and uses one of two kits; 75.5 is above it
    // and changes nothing; 10 would qualify but there is no kit to use.
    for (const Case& c : {Case{75, 2, 100, 1}, Case{75.5f, 2, 75.5f, 2}, Case{10, 0, 10, 0}}) {
        engine.settings().SetInt("Health", c.kits);
        Player().hitPoints = c.hitPoints;
        level->useHealthKit();
        EXPECT_FLOAT_EQ(Player().hitPoints, c.after) << c.hitPoints;
        EXPECT_EQ(engine.settings().GetInt("Health"), c.kitsAfter);
    }
    // A missing key must behave like a count of 0, so 50 points stay 50 although they are low
    // enough to heal.
    engine.settings().DeleteKey("Health");
    Player().hitPoints = 50;
    level->useHealthKit();
    EXPECT_FLOAT_EQ(Player().hitPoints, 50);
}

TEST_F(LevelManagerTest, NextFromTheLastMissionGoesHome) {
    Load(20);
    // Moves the stored number from 20 to 21, which has no row in the table, so the main menu is
    // loaded instead of a mission.
    level->next();
    EXPECT_EQ(engine.settings().GetInt("Levels"), 21);
    // The wait is bounded at 3000 frames; if the load never ends, the check after the loop fails
    // instead of the test hanging.
    for (int i = 0; i < 3000 && engine.activeScene().name != "mainMenu"; ++i) {
        engine.Frame(kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the load runs in the background
    }
    EXPECT_EQ(engine.activeScene().name, "mainMenu");
}

TEST_F(LevelManagerTest, KillsAreCountedOnceEvenInTheSameFrame) {
    Load(1);
    level->instruction_ok();
    NpcState* a = Enemy();
    NpcState* b = Enemy();
    // The flag marks a head shot. No frame runs between these kills, so both reports must be
    // counted as they arrive and not once per frame.
    Kill(a, true);
    Kill(b);
    Kill(a);  // already gone: no second report
    EXPECT_EQ(Level_Manager::deathCount, 2);
    EXPECT_EQ(Level_Manager::headSots, 1);
    EXPECT_TRUE(Level_Manager::IsHeadshot);
    EXPECT_EQ(counterText->text, "2/2");
}

TEST_F(LevelManagerTest, AWinPaysStoresTheProgressAndShowsTheResultTwoSecondsLater) {
    engine.settings().SetInt("Coin", 5);
    Load(1);
    level->instruction_ok();
    Kill(Enemy());
    Kill(Enemy());
    Frames(2);
    // The 5 coins already held plus 150 for the mission and 2 x 10 for the kills make 175. The
    // total shown below leaves out the old balance and reads 170.
    EXPECT_EQ(engine.settings().GetInt("Coin"), 175);  // 150 + 10 per kill
    EXPECT_EQ(engine.settings().GetInt("Unlock"), 1);
    EXPECT_EQ(condition->grand_totaltext->text, "170");
    EXPECT_FALSE(condition->Complete_penal->activeSelf());
    // With the two frames above this passes the two-second delay. The coins and the unlock were
    // stored at once; only the panel and the frozen clock wait for it.
    Frames(120);
    EXPECT_TRUE(condition->Complete_penal->activeSelf());
    EXPECT_EQ(engine.settings().GetInt("mission"), 200);
    EXPECT_FLOAT_EQ(engine.time.timeScale, 0);

    Load(1);  // the same mission again: the bonus of 200 is added
    level->instruction_ok();
    Kill(Enemy());
    Kill(Enemy());
    Frames(2);
    // 150 + 2 x 10 + 200 = 370, where the 200 is the value stored under "mission" by the first
    // win.
    EXPECT_EQ(condition->grand_totaltext->text, "370");
}

TEST_F(LevelManagerTest, AKillCountPastTheTargetNeverWins) {
    Load(1);
    level->instruction_ok();
    for (int i = 0; i < 3; ++i) Kill(Enemy());  // three in one step: 2 is never seen
    Frames(200);
    EXPECT_EQ(engine.settings().GetInt("Unlock"), 0);
    EXPECT_FALSE(condition->Complete_penal->activeSelf());
}

TEST_F(LevelManagerTest, AWinInTheLastSecondsIsNotTurnedIntoAFail) {
    Load(1);
    level->instruction_ok();
    // Less than the two seconds before the result panel, so the clock would run out in between if
    // the win did not stop it from failing the mission.
    level->time = 1.0f;
    Kill(Enemy());
    Kill(Enemy());
    // Two and a half seconds, enough for both the old deadline and the result panel to pass.
    Frames(150);
    EXPECT_FALSE(level->Fail_Penal->activeSelf());
    EXPECT_TRUE(condition->Complete_penal->activeSelf());
}

TEST_F(LevelManagerTest, TheSkullShowsTheHeadShotImageOnlyAfterAHeadShot) {
    Load(1);
    Level_Manager::IsHeadshot = true;
    level->animateSkull();
    Frames(7);
    EXPECT_TRUE(level->headShotSkullAnimationImage->activeSelf());
    EXPECT_FALSE(level->skull->activeSelf());
    EXPECT_FALSE(Level_Manager::IsHeadshot);
    // The first animation cleared the head-shot flag, so this one, started through DeathAnimation,
    // takes the plain skull.
    engine.CreateObject("SkullAnimation")->AddComponent<DeathAnimation>()->Skullanimation();
    Frames(7);
    EXPECT_TRUE(level->skull->activeSelf());
}

TEST_F(LevelManagerTest, SavingBeforeAnySignInOnlySignsInAndTheNextPressUploads) {
    test::ScriptedHttpServer server;
    server.Answer("display/", {"[7,\"p@v.co\",600,0.01,0]"});
    server.Answer("update", {"[\"Successfully\",0,600]"});
    engine.Provide<Config>(std::make_shared<Config>());
    engine.Get<Config>()->Set("earnings_url", server.Address());
    engine.settings().SetInt("UserGameId", 7);
    Load(1);
    level->instruction_ok();
    Frames(60);
    level->Pause();
    // Replaces the second gathered by the frames above with a known value; the half second shows
    // that fractions are cut off.
    Apis::ApiManager::Instance().gameRunningTime = 1.5f;  // a second and a half of play so far
    level->UpdateCashAndTime(false);
    Frames(1);
    EXPECT_EQ(level->pauseEarnigInfoText->text, "<color=green>Fetching data please wait...</color>");
    // The sign-in is answered some frames later, so the test waits for the flag and only then
    // checks that no upload went out with it.
    FramesUntil([] { return Apis::ApiManager::Instance().isCalledAPI; });
    EXPECT_TRUE(server.RequestsTo("update").empty());
    EXPECT_EQ(level->pauseEarnigInfoText->text, "<color=green>Fetching data please wait...</color>");

    level->UpdateCashAndTime(false);
    // The button is locked from the press until the reply, so one run cannot be submitted twice in
    // parallel.
    EXPECT_FALSE(level->pauseEarnigSubmitButton->interactable);
    FramesUntil([&] { return level->pauseEarnigInfoText->text == "Earning saved succesfully"; });
    EXPECT_EQ(level->pauseEarnigInfoText->text, "Earning saved succesfully");
    EXPECT_TRUE(level->pauseEarnigSubmitButton->interactable);
    ASSERT_EQ(server.RequestsTo("update").size(), 1u);
    // The server's 600 s from the sign-in and the run's one whole second.
    EXPECT_NE(server.RequestsTo("update")[0].body.find("{\"id\":7,\"time_played\":601,"), std::string::npos)
        << server.RequestsTo("update")[0].body;
}

TEST_F(LevelManagerTest, AnExitThatCannotUploadGivesThePanelBack) {
    engine.application.internetReachability = NetworkReachability::NotReachable;
    Load(1);
    level->instruction_ok();
    level->Exit();
    level->ExitYes();
    // Without a network the refusal is written to the fail panel's text as well as the exit
    // notice. Both buttons must work again, or the player would be stuck in the dialog.
    EXPECT_EQ(level->failEarnigInfoText->text, "<color=red>Please connet to internet</color>");
    EXPECT_TRUE(exitYes->interactable);
    EXPECT_TRUE(exitNo->interactable);
    EXPECT_EQ(exitNotice->text, "<color=red>Please connet to internet</color>");
    EXPECT_FALSE(engine.application.QuitRequested());
}

TEST_F(LevelManagerTest, ASignInAfterAnUploadDoesNotCountTheRunTwice) {
    test::ScriptedHttpServer server;
    server.Answer("update", {"[\"Successfully\",120,120]"});
    engine.Provide<Config>(std::make_shared<Config>());
    engine.Get<Config>()->Set("earnings_url", server.Address());
    engine.settings().SetInt("UserGameId", 3);
    Apis::ApiManager& ledger = Apis::ApiManager::Instance();
    // With the flag already set, the first press uploads instead of signing in.
    ledger.isCalledAPI = true;  // signed in with 0 s on the server
    ledger.gameRunningTime = 120.5f;
    Load(1);
    level->UpdateCashAndTime(false);
    FramesUntil([&] { return level->pauseEarnigInfoText->text == "Earning saved succesfully"; });
    ASSERT_EQ(level->pauseEarnigInfoText->text, "Earning saved succesfully");

    server.Answer("display/", {"[3,\"p@v.co\",120,0.002,0]"});  // the server now holds the upload
    level->CallLogin();
    FramesUntil([&] { return !server.RequestsTo("display/").empty(); });
    // The server sees the request before the game has handled the reply, so a few more frames let
    // the reply be applied.
    Frames(10);
    ledger.gameRunningTime += 30;  // more play after the sign-in
    // The server's 120 s plus the 30 s played since make 150. Adding the uploaded 120 s of this
    // run once more would give 270.
    EXPECT_EQ(ledger.GetTotalseconds(), 150);
}

}  // namespace
}  // namespace velmora
