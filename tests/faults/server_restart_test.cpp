// The earnings server killed (SIGKILL) while the game's upload of a mission's play time is in
// flight, then started again on the same database: whichever moment the kill hit and whichever
// way the game tries again (saving again, the exit, a sign-in on the menu before the exit), the
// account ends up holding the seconds played exactly once.
// ctest labels: e2e
#include <gtest/gtest.h>

#include "faults/fault_game.h"
#include "faults/fault_proxy.h"
#include "faults/fault_server.h"

namespace velmora {
namespace {

using test::ProxyMode;

constexpr const char* kSaved = "Earning saved succesfully";
constexpr const char* kSaveFailed = "<color=red>Something wrong.Try again</color>";
constexpr const char* kEmail = "pilot@example.com";
// Real time the test lets pass before each upload, so that the server's credit cap (no more play
// than the clock allowed since the account's last upload) never holds back what was played.
constexpr std::int64_t kLaterSeconds = 3600;

enum class Retry { SaveAgain, ExitTheMission, SignInOnTheMenuThenExit };

struct RestartCase {
    const char* name;
    ProxyMode killPoint;
    bool serverTookIt;  // the upload reached the database before the kill
    Retry retry;
};

void PrintTo(const RestartCase& c, std::ostream* out) {
    *out << c.name;
}

class ServerRestartTest : public test::FaultGame, public ::testing::WithParamInterface<RestartCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start()) << server.Failure();
        proxy.SetTarget(server.Port());
        const auto registration = server.Register(kEmail);
        accountId = registration.id;
        server.BackdateLastUpload(accountId, kLaterSeconds);
        BindAccount(accountId, kEmail, registration.token);
        Launch(proxy.Address());
    }

    // Five seconds of mission 1, then the pause panel's save: its first press only signs in.
    void PlayAndSignIn() {
        ASSERT_NO_FATAL_FAILURE(StartMission(1));
        Play(5);
        ASSERT_TRUE(Press("PauseButton"));
        ASSERT_TRUE(Press("SaveEarning"));
        ASSERT_TRUE(FramesUntil([&] { return ledger().isCalledAPI; })) << PanelLine();
        ASSERT_TRUE(Settle());
        ASSERT_EQ(ledger().time_played, 0);
    }

    // The save whose upload the server is killed under, and the server started again.
    void SaveUnderAKill(ProxyMode killPoint) {
        proxy.SetMode(killPoint);
        ASSERT_TRUE(Press("SaveEarning"));
        ASSERT_TRUE(proxy.WaitForHeld(std::chrono::seconds(10)));
        EXPECT_FALSE(SaveButtonsUsable()) << "the buttons wait for the upload";
        EXPECT_EQ(PanelLine(), "Updating your earning.Please Wait...");
        server.Kill();
        // The server is gone: a retry of the transfer finds nobody until it is back.
        proxy.SetMode(ProxyMode::Forward);
        proxy.DropHeld();
        ASSERT_TRUE(FramesUntil([&] { return PanelLine() == kSaveFailed; })) << PanelLine();
        EXPECT_TRUE(SaveButtonsUsable());
        EXPECT_FALSE(engine().application.QuitRequested());
        ASSERT_TRUE(server.Start()) << server.Failure();
        proxy.SetTarget(server.Port());
    }

    test::FaultServer server;
    test::FaultProxy proxy;
    int accountId = 0;
};

TEST_P(ServerRestartTest, TheSecondsPlayedAreCreditedOnceWhateverTheKillHitAndHoweverTheGameRetries) {
    const RestartCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(PlayAndSignIn());
    const int played = ledger().RunSeconds();
    ASSERT_GE(played, 4);
    ASSERT_NO_FATAL_FAILURE(SaveUnderAKill(c.killPoint));
    // The kill hit where it was meant to: before the database had the upload, or after.
    EXPECT_EQ(server.PlaySeconds(accountId), c.serverTookIt ? played : 0);

    server.BackdateLastUpload(accountId, kLaterSeconds);
    switch (c.retry) {
        case Retry::SaveAgain: {
            ASSERT_TRUE(Press("SaveEarning"));
            ASSERT_TRUE(FramesUntil([&] { return PanelLine() == kSaved; })) << PanelLine();
            EXPECT_EQ(server.PlaySeconds(accountId), played);
            // More play, and a save that carries it: the earlier seconds are not sent twice.
            ASSERT_TRUE(Press("Resume"));
            Play(3);
            ASSERT_TRUE(Press("PauseButton"));
            server.BackdateLastUpload(accountId, kLaterSeconds);
            ASSERT_TRUE(Press("SaveEarning"));
            ASSERT_TRUE(FramesUntil([&] { return PanelLine() == kSaved; })) << PanelLine();
            break;
        }
        case Retry::ExitTheMission: {
            ASSERT_TRUE(Press("Resume"));
            Level().Exit();  // the device's back key
            ASSERT_TRUE(Press("ExitYes"));
            ASSERT_TRUE(FramesUntil([&] { return engine().application.QuitRequested(); })) << PanelLine();
            break;
        }
        case Retry::SignInOnTheMenuThenExit: {
            const int signInsBefore = proxy.RequestsTo("display/");
            ASSERT_TRUE(Press("Home"));
            ASSERT_TRUE(FramesUntil([&] { return engine().activeScene().name == scenes::kMainMenuScene; }));
            // The menu signs the stored account in when it starts.
            ASSERT_TRUE(FramesUntil([&] { return proxy.RequestsTo("display/") > signInsBefore; }));
            ASSERT_TRUE(Settle());
            EXPECT_EQ(ledger().time_played, c.serverTookIt ? played : 0);
            ASSERT_TRUE(Press("Exit")) << app::DumpScreen(engine());
            ASSERT_TRUE(Press("ExitYes"));
            ASSERT_TRUE(FramesUntil([&] { return engine().application.QuitRequested(); }));
            break;
        }
    }
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.PlaySeconds(accountId), ledger().RunSeconds())
        << "every second of this run's play, once: " << ledger().RunSeconds() << " s played";
}

const RestartCase kRestartCases[] = {
    {"KilledBeforeTheServerHadTheUpload_SavedAgain", ProxyMode::HoldBeforeServer, false, Retry::SaveAgain},
    {"KilledBeforeTheServerHadTheUpload_ExitedTheMission", ProxyMode::HoldBeforeServer, false,
     Retry::ExitTheMission},
    {"KilledBeforeTheServerHadTheUpload_SignedInOnTheMenuThenExited", ProxyMode::HoldBeforeServer, false,
     Retry::SignInOnTheMenuThenExit},
    {"KilledWithHalfTheUploadSent_SavedAgain", ProxyMode::HoldHalfSent, false, Retry::SaveAgain},
    {"KilledWithHalfTheUploadSent_SignedInOnTheMenuThenExited", ProxyMode::HoldHalfSent, false,
     Retry::SignInOnTheMenuThenExit},
    {"KilledAfterTheServerStoredTheUpload_SavedAgain", ProxyMode::HoldAfterServer, true, Retry::SaveAgain},
    {"KilledAfterTheServerStoredTheUpload_ExitedTheMission", ProxyMode::HoldAfterServer, true,
     Retry::ExitTheMission},
    {"KilledAfterTheServerStoredTheUpload_SignedInOnTheMenuThenExited", ProxyMode::HoldAfterServer, true,
     Retry::SignInOnTheMenuThenExit},
};

INSTANTIATE_TEST_SUITE_P(KillPoints, ServerRestartTest, ::testing::ValuesIn(kRestartCases),
                         [](const ::testing::TestParamInfo<RestartCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velmora
