// The earnings account from the main menu against the real earnings server on 127.0.0.1 with a
// fresh SQLite file: registration, the mailed code, sign-in, upload at exit, a second device bound
// with a code, operator notices and a cash-out that becomes pending.
// ctest labels: e2e
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "support/earnings_server_process.h"
#include "support/main_menu_scene.h"

namespace velmora::Apis {
namespace {

class AccountEndToEndTest : public test::MainMenuFixture {
  protected:
    void SetUp() override { ASSERT_TRUE(server.Started()) << server.Failure(); }
    void TearDown() override { StopEngine(); }

    // A process run of the game on the current device (or on a new one) with the menu open.
    void Launch(bool sameDevice, bool withStarter = false) {
        StartEngine(server.Address(), {}, sameDevice);
        test::MainMenuSceneOptions options;
        options.withStarter = withStarter;
        Open(options);
        ASSERT_TRUE(Settle());
    }
    int Register(const std::string& address) {
        scene.emailInput->text = address;
        EXPECT_EQ(Tap(scene.registerButton), "");
        EXPECT_TRUE(Settle());
        return settings().GetInt("UserGameId");
    }
    void Verify(const std::string& address) {
        scene.menu->ShowAlreadyPanel();
        scene.alreadyEmailInput->text = address;
        EXPECT_EQ(Tap(scene.verifyButton), "");
        ASSERT_TRUE(Settle());
    }
    // The code mailed to `address` typed into the earnings panel (after a registration) or into
    // the "already registered" panel (after a look-up), and CONFIRM pressed.
    void Confirm(const std::string& address, bool onAlreadyPanel) {
        const std::string code = server.LatestCode(address);
        ASSERT_EQ(code.size(), 6u) << "no code was mailed to " << address;
        if (!onAlreadyPanel) scene.menu->ShowEarnedPanel();
        InputField* field = onAlreadyPanel ? scene.alreadyCodeInput : scene.codeInput;
        ASSERT_TRUE(field->gameObject().activeSelf()) << "the code field is not shown";
        field->text = code;
        (onAlreadyPanel ? scene.alreadyConfirmButton : scene.confirmButton)->Press();
        ASSERT_TRUE(Settle());
    }
    void SignIn() {
        scene.receive->Click_SingnIn();
        ASSERT_TRUE(Settle());
    }

    test::EarningsServerProcess server;
};

TEST_F(AccountEndToEndTest, RegisterPlayUploadAtExitAndFindTheAccountFromASecondDevice) {
    Launch(false);
    const int id = Register("player@example.com");
    ASSERT_GT(id, 0) << scene.infoText->text;
    EXPECT_EQ(settings().GetString("Email"), "player@example.com");
    EXPECT_TRUE(scene.mainMenuPage->activeSelf());

    SignIn();
    EXPECT_EQ(scene.infoText->text, "<color=green>Logged In Successfully</color>");
    EXPECT_EQ(ledger().time_played, 0) << "an account starts at zero whatever the game proposes";

    // Ten minutes of mission play, uploaded by the exit; the server credits no more play than the
    // time since the account's last upload, so that moment is moved an hour back.
    server.BackdateLastUpload(id, 3600);
    ledger().gameRunningTime = 600.25f;
    scene.menu->Exit();
    EXPECT_EQ(scene.exitEarningsText->text, "Your Earning $:0.010");
    ASSERT_EQ(Tap(scene.exitYes), "");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(engine->application.QuitRequested());

    // The next run signs the stored account in at start and shows the server's figures.
    Launch(true, true);
    EXPECT_EQ(ledger().time_played, 600);
    EXPECT_EQ(scene.timeText->text, "00:10:00");
    EXPECT_EQ(scene.cashText->text, "0.010");

    // Another device looks the address up: the server mails a code and binds nothing yet.
    Launch(false);
    Verify("player@example.com");
    EXPECT_EQ(settings().GetInt("UserGameId"), 0);
    EXPECT_EQ(settings().GetString("deviceToken"), "");
    // The code from the mail binds it.
    Confirm("player@example.com", true);
    EXPECT_EQ(settings().GetInt("UserGameId"), id);
    EXPECT_FALSE(settings().GetString("deviceToken").empty());
    EXPECT_EQ(settings().GetString("Email"), "player@example.com");
    EXPECT_EQ(ledger().time_played, 600);
    EXPECT_FALSE(scene.alreadyPanel->activeSelf());

    // A third device cannot register the address again, and an unknown address has no account.
    Launch(false);
    Register("player@example.com");
    EXPECT_EQ(scene.infoText->text, "You are Already Registered");
    EXPECT_EQ(settings().GetInt("UserGameId"), 0);
    Verify("nobody@example.com");
    EXPECT_EQ(scene.emailVerifyText->text, "Email does not exsit");
    EXPECT_EQ(settings().GetInt("UserGameId"), 0);
}

TEST_F(AccountEndToEndTest, AnAddressWithABracketedHostIsFoundThroughItsEncodedPath) {
    Launch(false);
    const int id = Register("player.one@[10.0.0.1]");
    ASSERT_GT(id, 0) << scene.infoText->text;

    Launch(false);
    Verify("player.one@[10.0.0.1]");
    Confirm("player.one@[10.0.0.1]", true);
    EXPECT_EQ(scene.emailVerifyText->text, "");
    EXPECT_EQ(settings().GetInt("UserGameId"), id);
    EXPECT_EQ(settings().GetString("Email"), "player.one@[10.0.0.1]");
}

TEST_F(AccountEndToEndTest, AnOperatorNoticeArrivesOnceAndUpToItsFirstComma) {
    Launch(false);
    const int id = Register("notices@example.com");
    ASSERT_GT(id, 0);
    std::string output;
    ASSERT_EQ(server.Operator(
                  {"notice", "--account", std::to_string(id), "--text", "Double coins, today only"}, &output),
              0)
        << output;

    Launch(true);  // the start-up step asks for notices
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].title, "Notification by Velmora");
    EXPECT_EQ(Notices()[0].message, "Double coins");

    Launch(true);  // acknowledged: it does not come again
    EXPECT_TRUE(Notices().empty());
}

TEST_F(AccountEndToEndTest, ACashOutNeedsTheServersBalanceAndThenStaysPending) {
    Launch(false);
    const int id = Register("cash@example.com");
    ASSERT_GT(id, 0);
    EXPECT_TRUE(scene.codeInput->gameObject().activeSelf()) << "registration asks for the mailed code";

    // This run has played enough, but the address is not proved yet: no cash-out.
    ledger().gameRunningTime = 600000;
    scene.ui->SetCash();
    scene.send->Click_CashOut();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(scene.infoText->text, "Confirm your e-mail first");
    EXPECT_EQ(ledger().cash_out, 0);
    Confirm("cash@example.com", false);
    EXPECT_EQ(settings().GetInt("emailConfirmed"), 1);
    EXPECT_FALSE(scene.codeInput->gameObject().activeSelf());
    EXPECT_FALSE(scene.confirmButton->gameObject().activeSelf());

    // Proved, but the server has not heard of the run's play yet: it refuses.
    scene.ui->SetCash();
    scene.send->Click_CashOut();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(scene.infoText->text, "Minimum balance should be \"$10\"");
    EXPECT_EQ(ledger().cash_out, 0);

    // The daily cap keeps one upload from carrying weeks of play: all but the last 1000 s were
    // credited before, and the upload brings those.
    server.CreditEarlierPlay(id, 599'000);
    server.BackdateLastUpload(id, 2000);
    scene.send->UpdateTimeAndCash(id, ledger().GetTotalseconds(), ledger().GetCashConverted(), false);
    ASSERT_TRUE(Settle());
    scene.ui->SetCash();
    scene.send->Click_CashOut();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(scene.infoText->text, "You submitted your Cash Out request!");
    EXPECT_EQ(ledger().cash_out, 2);

    // The next run learns of the pending request at sign-in and sends no new one.
    Launch(true);
    SignIn();
    EXPECT_EQ(ledger().time_played, 600000);
    EXPECT_GT(ledger().cash_out, 0) << "pending";
    scene.send->Click_CashOut();
    EXPECT_EQ(http->ActiveCount(), 0);
    Frames(2);
    EXPECT_EQ(http->ActiveCount(), 0);
    EXPECT_EQ(scene.infoText->text, "You Cash Out Request is Under Process");
    EXPECT_FALSE(scene.cashOutButton->interactable);

    // Once the operator has settled it, a sign-in reports no pending request.
    std::string output;
    ASSERT_EQ(server.Operator({"settle", "--account", std::to_string(id), "--operator", "maria",
                               "--reference", "bank-2291"},
                              &output),
              0)
        << output;
    SignIn();
    EXPECT_EQ(ledger().cash_out, 0);
}

TEST_F(AccountEndToEndTest, SigningInAnAccountTheServerDoesNotKnowFails) {
    Launch(false);
    settings().SetInt("UserGameId", 4242);
    SignIn();
    EXPECT_EQ(scene.infoText->text, "Failed to connect to the server.Please Try Again");
    EXPECT_FALSE(ledger().isCalledAPI);
}

}  // namespace
}  // namespace velmora::Apis
