// The network going away in the middle of a mission: the earnings server gone, the connection
// reset, the connection hanging, the phone's network switched off. The mission plays on (frames
// run, the countdown goes on, the player can still win), every save says on the panels what
// happened and gives the buttons back, the exit does not leave the game, and once the network is
// back the play time reaches the server whole.
// ctest labels: e2e slow
#include <gtest/gtest.h>

#include "faults/fault_game.h"
#include "faults/fault_proxy.h"
#include "faults/fault_server.h"

namespace velmora {
namespace {

using test::ProxyMode;

constexpr const char* kSaved = "Earning saved succesfully";
constexpr const char* kUpdating = "Updating your earning.Please Wait...";
constexpr const char* kSaveFailed = "<color=red>Something wrong.Try again</color>";
constexpr const char* kNoInternet = "<color=red>Please connet to internet</color>";
constexpr const char* kFetching = "<color=green>Fetching data please wait...</color>";
constexpr const char* kNoAnswer = "<color=red>Server no responed.Please Try Again</color>";
constexpr const char* kEmail = "runner@example.com";
// The game gives up on a transfer after this long; a hanging connection then fails the save.
constexpr const char* kTimeoutMs = "1000";

enum class Drop { ServerGone, ConnectionReset, ConnectionHangs, PhoneOffline };

struct DropCase {
    const char* name;
    Drop drop;
    const char* saveMessage;  // what the panels say when a save meets the drop
};

void PrintTo(const DropCase& c, std::ostream* out) {
    *out << c.name;
}

class NetworkDropTest : public test::FaultGame, public ::testing::WithParamInterface<DropCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start()) << server.Failure();
        proxy.SetTarget(server.Port());
        const auto registration = server.Register(kEmail);
        accountId = registration.id;
        // Real time enough behind the account for the minutes a test plays in a moment.
        server.BackdateLastUpload(accountId, 3600);
        BindAccount(accountId, kEmail, registration.token);
        // A server that is gone is met at its own address, whose port then refuses; the other
        // drops happen in the relay between the game and the server.
        Launch(GetParam().drop == Drop::ServerGone ? server.Address() : proxy.Address(),
               {{"http_timeout_ms", kTimeoutMs}});
    }

    void DropTheNetwork() {
        switch (GetParam().drop) {
            case Drop::ServerGone:
                // Killed rather than stopped: a stopping server still answers on a connection the
                // game keeps alive until that connection has been idle for its time-out.
                serverPort = server.Port();
                server.Kill();
                break;
            case Drop::ConnectionReset:
                proxy.SetMode(ProxyMode::Reset);
                break;
            case Drop::ConnectionHangs:
                proxy.SetMode(ProxyMode::Hang);
                break;
            case Drop::PhoneOffline:
                engine().application.internetReachability = NetworkReachability::NotReachable;
                break;
        }
    }
    void BringTheNetworkBack() {
        switch (GetParam().drop) {
            case Drop::ServerGone:
                ASSERT_TRUE(server.Start(serverPort)) << server.Failure();
                break;
            case Drop::ConnectionReset:
            case Drop::ConnectionHangs:
                proxy.SetMode(ProxyMode::Forward);
                break;
            case Drop::PhoneOffline:
                engine().application.internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
                break;
        }
    }

    // A save press while the network is gone: the panels' message and the buttons afterwards.
    void SaveMeetsTheDrop() {
        const int requestsBefore = proxy.Requests();
        ASSERT_TRUE(Press("SaveEarning"));
        if (GetParam().drop == Drop::PhoneOffline) {
            EXPECT_EQ(PanelLine(), kNoInternet);
            ASSERT_TRUE(Settle());
            EXPECT_EQ(proxy.Requests(), requestsBefore) << "nothing is sent without a network";
        } else {
            EXPECT_EQ(PanelLine(), kUpdating);
            EXPECT_FALSE(SaveButtonsUsable()) << "the buttons wait for the upload";
            ASSERT_TRUE(FramesUntil([&] { return PanelLine() != kUpdating; })) << PanelLine();
        }
        EXPECT_EQ(PanelLine(), GetParam().saveMessage);
        EXPECT_EQ(Level().failEarnigInfoText->text, GetParam().saveMessage);
        EXPECT_EQ(Level().completeEarnigInfoText->text, GetParam().saveMessage);
        EXPECT_TRUE(SaveButtonsUsable());
    }

    test::FaultServer server;
    test::FaultProxy proxy;
    int accountId = 0;
    int serverPort = 0;
};

TEST_P(NetworkDropTest, TheMissionPlaysOnThePanelsSayWhatHappenedAndThePlayTimeArrivesLater) {
    ASSERT_NO_FATAL_FAILURE(StartMission(1));
    Play(3);
    // The first save of the run signs in; the account is then known to the game.
    ASSERT_TRUE(Press("PauseButton"));
    ASSERT_TRUE(Press("SaveEarning"));
    ASSERT_TRUE(FramesUntil([&] { return ledger().isCalledAPI; })) << PanelLine();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(PanelLine(), kFetching);
    ASSERT_TRUE(Press("Resume"));
    Play(1);

    DropTheNetwork();
    const float clockBefore = Level().time;
    const float playedBefore = ledger().gameRunningTime;
    Play(3);
    EXPECT_NEAR(clockBefore - Level().time, 3.0f, 0.05f) << "the countdown goes on";
    EXPECT_EQ(Level().Timertext->text, Level_Manager::CountdownText(Level().time));
    EXPECT_NEAR(ledger().gameRunningTime - playedBefore, 3.0f, 0.05f) << "the play time is still counted";
    EXPECT_TRUE(ledger().isGameStartted);

    ASSERT_TRUE(Press("PauseButton"));
    ASSERT_NO_FATAL_FAILURE(SaveMeetsTheDrop());

    // The player goes back in and wins the mission.
    ASSERT_TRUE(Press("Resume"));
    ASSERT_NO_FATAL_FAILURE(KillTheMissionsEnemies());
    ASSERT_TRUE(FramesUntil([&] { return Shown("Canvas/ResultPanel"); })) << app::DumpScreen(engine());
    EXPECT_EQ(engine().settings().GetInt("Unlock"), 1);
    EXPECT_EQ(Level().completeEarnigInfoText->text, ledger().EarningsLine());
    EXPECT_FALSE(ledger().isGameStartted);
    ASSERT_NO_FATAL_FAILURE(SaveMeetsTheDrop());

    // The exit saves first and, failing, keeps the game open with the exit panel usable.
    Level().Exit();
    ASSERT_TRUE(Press("ExitYes"));
    Text* exitNotice = TextAt("Canvas/ExitPanel/Saving");
    ASSERT_NE(exitNotice, nullptr);
    Button* yes = ButtonAt("Canvas/ExitPanel/ExitYes");
    Button* no = ButtonAt("Canvas/ExitPanel/ExitNo");
    ASSERT_TRUE(FramesUntil([&] { return yes->interactable; })) << exitNotice->text;
    EXPECT_EQ(exitNotice->text, GetParam().saveMessage);
    EXPECT_TRUE(no->interactable);
    EXPECT_FALSE(engine().application.QuitRequested());

    // Back online, the same exit saves every second played, and then leaves.
    ASSERT_NO_FATAL_FAILURE(BringTheNetworkBack());
    ASSERT_TRUE(Press("ExitYes"));
    ASSERT_TRUE(FramesUntil([&] { return engine().application.QuitRequested(); })) << exitNotice->text;
    EXPECT_EQ(PanelLine(), kSaved);
    EXPECT_EQ(server.PlaySeconds(accountId), ledger().RunSeconds());
}

const DropCase kDrops[] = {
    {"ServerGone", Drop::ServerGone, kSaveFailed},
    {"ConnectionReset", Drop::ConnectionReset, kSaveFailed},
    {"ConnectionHangs", Drop::ConnectionHangs, kSaveFailed},
    {"PhoneOffline", Drop::PhoneOffline, kNoInternet},
};

INSTANTIATE_TEST_SUITE_P(Drops, NetworkDropTest, ::testing::ValuesIn(kDrops),
                         [](const ::testing::TestParamInfo<DropCase>& info) {
                             return std::string(info.param.name);
                         });

// The drop before the run's first sign-in: the save's sign-in fails, and so does the exit's.
class SignInDropTest : public NetworkDropTest {};

TEST_P(SignInDropTest, ASaveThatMustSignInFirstSaysTheServerDidNotAnswer) {
    ASSERT_NO_FATAL_FAILURE(StartMission(1));
    Play(3);
    DropTheNetwork();
    ASSERT_TRUE(Press("PauseButton"));
    ASSERT_TRUE(Press("SaveEarning"));
    EXPECT_EQ(PanelLine(), kFetching);
    ASSERT_TRUE(FramesUntil([&] { return PanelLine() != kFetching; }));
    EXPECT_EQ(PanelLine(), kNoAnswer);
    EXPECT_FALSE(ledger().isCalledAPI);
    EXPECT_TRUE(SaveButtonsUsable());

    ASSERT_TRUE(Press("Resume"));
    Level().Exit();
    ASSERT_TRUE(Press("ExitYes"));
    Button* yes = ButtonAt("Canvas/ExitPanel/ExitYes");
    ASSERT_TRUE(FramesUntil([&] { return yes->interactable; }));
    EXPECT_EQ(TextAt("Canvas/ExitPanel/Saving")->text, kNoAnswer);
    EXPECT_FALSE(engine().application.QuitRequested());

    // "No" goes back to the mission, whose clock runs on.
    ASSERT_TRUE(Press("ExitNo"));
    const float clockBefore = Level().time;
    Play(2);
    EXPECT_NEAR(clockBefore - Level().time, 2.0f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Drops, SignInDropTest, ::testing::ValuesIn(kDrops, kDrops + 3),
                         [](const ::testing::TestParamInfo<DropCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velmora
