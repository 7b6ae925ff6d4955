// The gameplay scene's panels as a player meets them against a scripted earnings server: the exit
// panel's notice when it is given back and confirmed again, the finish zone's panel saving like
// the others, and the result panel's lines adding up to the coins paid.
#include <gtest/gtest.h>

#include "faults/fault_game.h"
#include "level/complete_condition.h"
#include "support/scripted_http_server.h"

namespace velmora {
namespace {

constexpr const char* kGoodSignIn = R"([7,"player@example.com",600,0.01,0])";

class GameplayPanelsTest : public test::FaultGame {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Running());
        BindAccount(7, "player@example.com");
        Launch(server.Address());
        host->Boot();
    }
    void BackKey() { test::PlayerTaps::BackKey(engine()); }
    std::string Notice() { return TextAt("Canvas/ExitPanel/Saving")->text; }
    bool Usable(const char* button) {
        return ButtonAt("Canvas/ExitPanel/" + std::string(button))->interactable;
    }

    test::ScriptedHttpServer server;
};

TEST_F(GameplayPanelsTest, ConfirmingTheExitAgainShowsTheSavingNoticeNotTheLastAnswer) {
    server.Answer("display/", {kGoodSignIn});
    server.Answer("update", {"", 200, 400});  // slow enough to see the notice while it waits
    ASSERT_NO_FATAL_FAILURE(StartMission(1));
    Play(1);
    BackKey();
    ASSERT_TRUE(Shown("Canvas/ExitPanel"));
    ASSERT_TRUE(Press("ExitYes"));  // no sign-in taken yet in this run: it signs in first
    ASSERT_TRUE(FramesUntil([&] { return Usable("ExitYes"); })) << Notice();
    EXPECT_EQ(Notice(), "Signed in. Press yes again to save and leave.");

    ASSERT_TRUE(Press("ExitYes"));
    EXPECT_EQ(Notice(), "Saving your earnings...");
    EXPECT_FALSE(Usable("ExitYes"));
    EXPECT_FALSE(Usable("ExitNo"));
    ASSERT_TRUE(FramesUntil([&] { return engine().application.QuitRequested(); })) << Notice();
}

// A 200 whose body the sign-in reader rejects is no sign-in.
TEST_F(GameplayPanelsTest, AnAnswerThatIsNoSignInIsNotCalledOne) {
    for (const char* reply :
         {"[7,\"player@example.com\"]", "[7,\"player@example.com\",600,\"lots\",0]", "<html>"}) {
        SCOPED_TRACE(reply);
        server.Clear();
        server.Answer("display/", {reply});
        ASSERT_NO_FATAL_FAILURE(StartMission(1));
        BackKey();
        ASSERT_TRUE(Press("ExitYes"));
        ASSERT_TRUE(FramesUntil([&] { return Usable("ExitYes"); })) << Notice();
        EXPECT_EQ(Notice().find("Signed in"), std::string::npos) << Notice();
        EXPECT_FALSE(ledger().isCalledAPI);
        EXPECT_TRUE(server.RequestsTo("update").empty());
    }
}

TEST_F(GameplayPanelsTest, TheFinishZonesPanelShowsTheEarningsAndSavesThem) {
    server.Answer("display/", {kGoodSignIn});
    server.Answer("update", {""});
    ASSERT_NO_FATAL_FAILURE(StartMission(7));
    GameObject* zone = engine().Find("FinishZone");
    ASSERT_NE(zone, nullptr);
    Level().Player->transform.SetPosition(zone->transform.position());
    ASSERT_TRUE(FramesUntil([&] { return Shown("Canvas/FinishPanel"); })) << app::DumpScreen(engine());
    Text* line = TextAt("Canvas/FinishPanel/Earning");
    EXPECT_EQ(line->text, ledger().EarningsLine());

    ASSERT_TRUE(Press("SaveEarning"));  // the first save of the run signs in
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(ledger().isCalledAPI);
    ASSERT_TRUE(Press("SaveEarning"));
    EXPECT_FALSE(ButtonAt("Canvas/FinishPanel/SaveEarning")->interactable);  // while the upload runs
    ASSERT_TRUE(Settle());
    EXPECT_EQ(line->text, "Earning saved succesfully");
    EXPECT_EQ(server.RequestsTo("update").size(), 1u);
}

// The mission's fixed reward and the replay bonus stand on the result panel with the kill and
// head-shot bonuses, and the lines add up to the coins paid.
TEST_F(GameplayPanelsTest, TheResultLinesAddUpToTheCoinsPaid) {
    struct Case {
        int storedBonus;
        const char* replay;
        const char* total;
    };
    for (const Case& c : {Case{0, "0", "170"}, Case{200, "200", "370"}}) {
        SCOPED_TRACE(c.total);
        engine().settings().SetInt("mission", c.storedBonus);
        ASSERT_NO_FATAL_FAILURE(StartMission(1));
        ASSERT_NO_FATAL_FAILURE(KillTheMissionsEnemies());
        ASSERT_TRUE(FramesUntil([&] { return Shown("Canvas/ResultPanel"); }));
        int sum = 0;
        for (const char* name : {"MissionReward", "ReplayBonus", "Kills", "HeadShots"})
            sum += std::stoi(TextAt("Canvas/ResultPanel/" + std::string(name))->text);
        EXPECT_EQ(TextAt("Canvas/ResultPanel/MissionReward")->text, "150");
        EXPECT_EQ(TextAt("Canvas/ResultPanel/ReplayBonus")->text, c.replay);
        EXPECT_EQ(TextAt("Canvas/ResultPanel/Total")->text, c.total);
        EXPECT_EQ(std::to_string(sum), c.total);
    }
}

// A player who never registered: a save says so and sends nothing, and its button becomes the
// way to the registration panel of the main menu.
class GameplayPanelsWithoutAccountTest : public test::FaultGame {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Running());
        Launch(server.Address());
        host->Boot();
    }
    test::ScriptedHttpServer server;
};

TEST_F(GameplayPanelsWithoutAccountTest, ASaveWithoutAnAccountOffersTheRegistration) {
    ASSERT_NO_FATAL_FAILURE(StartMission(1));
    Play(1);
    ASSERT_TRUE(Press("PauseButton"));
    ASSERT_TRUE(Shown("Canvas/PausePanel"));
    ASSERT_TRUE(Press("SaveEarning"));
    Settle();
    EXPECT_EQ(TextAt("Canvas/PausePanel/Earning")->text,
              "No earnings account on this device yet. Press REGISTER to make one in the main menu.");
    EXPECT_TRUE(server.Requests().empty()) << "a request went out for account 0";
    EXPECT_EQ(TextAt("Canvas/PausePanel/SaveEarning/Label")->text, "REGISTER");

    ASSERT_TRUE(Press("SaveEarning"));
    ASSERT_TRUE(FramesUntil([&] { return engine().activeScene().name == scenes::kMainMenuScene; }));
    ASSERT_TRUE(FramesUntil([&] { return Shown("Canvas/CashPanel"); })) << app::DumpScreen(engine());
    EXPECT_TRUE(Shown("Canvas/CashPanel/Register"));
}

}  // namespace
}  // namespace velmora
