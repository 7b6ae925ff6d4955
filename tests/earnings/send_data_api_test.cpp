// Registration, earnings upload and cash-out against a scripted server on 127.0.0.1: the body and
// headers sent, and what the player sees for every kind of reply and failure.
#include "earnings/send_data_api.h"

#include <gtest/gtest.h>

#include "earnings/person.h"
#include "platform/core/log.h"
#include "support/main_menu_scene.h"
#include "support/scripted_http_server.h"

namespace velmora::Apis {
namespace {

using test::ScriptedReply;

// The server's answer to a created account: its id, and the device's token in a header.
ScriptedReply Created(const char* body, int delayMs = 0) {
    return {body, 200, delayMs, {{"X-Device-Token", "token-of-the-device"}}};
}

constexpr const char* kRegistering = " <color=green>You are Registering...</color>";
constexpr const char* kRegistrationFailed = "Failed to connect to the server. Try Again";

class SendDataAPITest : public test::MainMenuFixture {
  protected:
    // The game lets go of its connections before the server stops.
    ~SendDataAPITest() override { StopEngine(); }

    // Every case talks to `server` unless it points the ledger elsewhere.
    void Start(std::map<std::string, std::string> extra = {}) {
        StartEngine(server.Address(), extra);
        Open();
    }
    void PointAt(const std::string& address) {
        const std::string base = ApiManager::ApiBaseAddress(address);
        ledger().SendDatabaseUrl = base;
        ledger().UpdateTimecashbaseUrl = base;
        ledger().CashOutRequesbaseUrl = base + "update_cashOut/";
    }
    void Register(const std::string& typed) {
        scene.emailInput->text = typed;
        ASSERT_EQ(Tap(scene.registerButton), "");
        ASSERT_TRUE(Settle());
    }
    // The menu of a registered device, with the earnings panel still open over it for the code.
    bool SignedInLook() const {
        return scene.mainMenuPage->activeSelf() && scene.cashPanel->activeSelf() &&
               scene.logOutButton->gameObject().activeSelf() &&
               !scene.registerButton->gameObject().activeSelf();
    }
    void Bind(int id) {
        settings().SetInt("UserGameId", id);
        settings().SetInt("PanelCalled", 1);
    }

    test::ScriptedHttpServer server;
};

// Registration.

TEST_F(SendDataAPITest, RegistrationSendsTheTrimmedAddressAsAPersonAndBindsTheDevice) {
    server.Answer("store", Created(R"(["Successfully",12])"));
    Start();
    Debug::LogCapture log;
    scene.emailInput->text = "  player@example.com \t";
    ASSERT_EQ(Tap(scene.registerButton), "");
    Frames(1);
    EXPECT_EQ(scene.infoText->text, kRegistering);
    ASSERT_TRUE(Settle());

    const auto sent = server.RequestsTo("store");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].target, "/public/api/store?");
    EXPECT_EQ(
        sent[0].body,
        R"({"game_id":2,"email":"player@example.com","time_played":10,"total_cash":0.001,"cash_out":0})");
    EXPECT_EQ(sent[0].headers.at("Content-Type"), "application/json");
    EXPECT_EQ(sent[0].headers.at("Accept"), "application/json");

    EXPECT_EQ(scene.send->email, "player@example.com");
    EXPECT_EQ(settings().GetInt("UserGameId"), 12);
    EXPECT_EQ(settings().GetString("Email"), "player@example.com");
    EXPECT_EQ(settings().GetInt("PanelCalled"), 1);
    EXPECT_FALSE(ledger().isCalledAPI) << "registration is not a sign-in";
    EXPECT_EQ(log.Count("sign up true"), 1);
    // The start-up step ran again and found the account: the signed-in look, the address locked;
    // the panel stays, says where the code went and has its field focused, CONFIRM beside it.
    EXPECT_TRUE(SignedInLook());
    EXPECT_FALSE(scene.emailInput->interactable);
    EXPECT_EQ(scene.emailInput->text, "player@example.com");
    EXPECT_EQ(scene.infoText->text,
              std::string(SendDataAPI::kCodeMailedTo) + "player@example.com" + SendDataAPI::kCodeMailedHow);
    EXPECT_TRUE(scene.codeInput->gameObject().activeInHierarchy());
    EXPECT_TRUE(scene.codeInput->isFocused());
    EXPECT_TRUE(scene.confirmButton->gameObject().activeInHierarchy());
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].title, "Velmora");
    EXPECT_EQ(Notices()[0].message, "You are registered Succesfully");
    EXPECT_EQ(Notices()[0].delaySeconds, 5.0);
}

TEST_F(SendDataAPITest, TheAddressStoredIsTheOneRegisteredEvenWhenTheFieldChangesMeanwhile) {
    server.Answer("store", Created(R"(["Successfully",5])", 150));
    Start();
    scene.emailInput->text = "first@example.com";
    ASSERT_EQ(Tap(scene.registerButton), "");
    Frames(2);
    scene.emailInput->text = "second@example.com";
    ASSERT_TRUE(Settle());
    EXPECT_EQ(settings().GetString("Email"), "first@example.com");
    EXPECT_EQ(settings().GetInt("UserGameId"), 5);
}

TEST_F(SendDataAPITest, EveryRegistrationReplyButACreatedAccountWithAnIdLeavesTheDeviceUnbound) {
    struct Case {
        const char* name;
        ScriptedReply reply;
        const char* info;
        bool red;
        int storedId;
    };
    const Case cases[] = {
        {"created", Created(R"(["Successfully", 12 ])"),
         "<color=green>We mailed a 6-digit code to player@example.com</color>\nType it in and press CONFIRM. "
         "CONFIRM with no code mails a new one.",
         false, 12},
        // Without the token every later request would go out unsigned while the menu showed the
        // device signed in.
        {"created without the device token", {R"(["Successfully",12])"}, kRegistrationFailed, true, 0},
        {"already registered", {R"(["UnSuccessfully",0])"}, "You are Already Registered", false, 0},
        {"no id entry", {R"(["Successfully"])"}, kRegistrationFailed, true, 0},
        {"id not a number", Created(R"(["Successfully",abc])"), kRegistrationFailed, true, 0},
        {"id zero", Created(R"(["Successfully",0])"), kRegistrationFailed, true, 0},
        {"id negative", {R"(["Successfully",-4])"}, kRegistrationFailed, true, 0},
        {"word without quotes", {R"([Successfully,12])"}, kRegistrationFailed, true, 0},
        {"another word", {R"(["Pending",12])"}, kRegistrationFailed, true, 0},
        {"empty reply", {""}, kRegistrationFailed, true, 0},
        {"server answers 508", {"loop", 508}, kRegistrationFailed, true, 0},
        {"server answers 400", {"bad", 400}, kRegistrationFailed, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer("store", c.reply);
        StartEngine(server.Address());
        Open();
        Register("player@example.com");
        EXPECT_EQ(scene.infoText->text, c.info);
        EXPECT_EQ(scene.infoText->color, c.red ? Color::Red() : Color::White());
        EXPECT_EQ(settings().GetInt("UserGameId"), c.storedId);
        EXPECT_EQ(settings().GetInt("PanelCalled"), c.storedId > 0 ? 1 : 0);
        EXPECT_EQ(settings().GetString("Email"), c.storedId > 0 ? "player@example.com" : "");
        EXPECT_EQ(SignedInLook(), c.storedId > 0);
        EXPECT_EQ(Notices().size(), c.storedId > 0 ? 1u : 0u);
    }
}

TEST_F(SendDataAPITest, RegistrationWithTheServerDownOrTooSlowTurnsTheLineRed) {
    server.Answer("store", {R"(["Successfully",12])", 200, 2000});
    for (bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "slow server" : "server down");
        StartEngine(server.Address(), {{"http_timeout_ms", "300"}});
        Open();
        if (!slow) PointAt(test::UnusedLoopbackAddress());
        Register("player@example.com");
        EXPECT_EQ(scene.infoText->text, kRegistrationFailed);
        EXPECT_EQ(scene.infoText->color, Color::Red());
        EXPECT_EQ(settings().GetInt("UserGameId"), 0);
        EXPECT_EQ(settings().GetInt("PanelCalled"), 0);
    }
}

TEST_F(SendDataAPITest, AfterAFailedRegistrationLaterMessagesStayRed) {
    server.Answer("store", {"", 500});
    Start();
    Register("player@example.com");
    server.Answer("store", {R"(["UnSuccessfully",0])"});
    Register("player@example.com");
    EXPECT_EQ(scene.infoText->text, "You are Already Registered");
    EXPECT_EQ(scene.infoText->color, Color::Red());
}

TEST_F(SendDataAPITest, RegistrationChecksTheNetworkAndTheAddressBeforeSendingAnything) {
    struct Case {
        const char* typed;
        bool online;
        const char* info;
    };
    const Case cases[] = {
        {"player@example.com", false, "Internet Not available"},
        {"", true, "Empty field"},
        {"   \t", true, "Empty field"},
        {"not-an-address", true, "Not an address"},
        {"pla yer@example.com", true, "Not an address"},
        {"player@example.c", true, "Not an address"},
    };
    Start();
    scene.send->nullFieldMessage = "Empty field";
    scene.send->invalidEmailMessage = "Not an address";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        engine->application.internetReachability =
            c.online ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
        Register(c.typed);
        EXPECT_EQ(scene.infoText->text, c.info);
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(SendDataAPITest, TheDefaultMessagesAskForTheAddress) {
    Start();
    Register("");
    EXPECT_EQ(scene.infoText->text, "Enter your email please");
    Register("nobody");
    EXPECT_EQ(scene.infoText->text, "Enter your email please");
    EXPECT_EQ(scene.send->alreadyemailexistMsg, "Enter your email please");
}

// Earnings upload.

TEST_F(SendDataAPITest, UploadSendsTheTotalsAndQuitsOnceTheTransferHasEnded) {
    server.Answer("update", {R"(["Successfully",59,659])", 200, 100});
    Start();
    Bind(7);
    settings().SetString("deviceToken", "a-token-of-this-device");
    ledger().time_played = 600;
    ledger().gameRunningTime = 59.75f;
    Debug::LogCapture log;

    scene.send->UpdateTimeAndCash(7, ledger().GetTotalseconds(), ledger().GetCashConverted(), true);
    Frames(2);
    EXPECT_FALSE(engine->application.QuitRequested()) << "waits for the transfer";
    ASSERT_TRUE(Settle());

    const auto sent = server.RequestsTo("update");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/public/api/update?");
    EXPECT_EQ(sent[0].body, (UpdatingPerson{7, 659, ApiManager::CashOfSeconds(659)}.ToJson()));
    EXPECT_EQ(sent[0].headers.at("Content-Type"), "application/json");
    EXPECT_EQ(sent[0].headers.at("Accept"), "application/json");
    EXPECT_EQ(sent[0].headers.at("Authorization"), "Bearer a-token-of-this-device");
    EXPECT_FALSE(log.Contains("a-token-of-this-device")) << "the token is never logged";
    EXPECT_TRUE(engine->application.QuitRequested());
    EXPECT_EQ(log.Count(R"(["Successfully",59,659])"), 1);
    EXPECT_EQ(log.Count("Exiting on gameplay exit"), 1);
}

TEST_F(SendDataAPITest, AFailedUploadStillQuitsAndShowsNothing) {
    struct Case {
        const char* name;
        bool down;
        ScriptedReply reply;
    };
    const Case cases[] = {
        {"server down", true, {}},
        {"server answers 508", false, {"loop", 508}},
        {"slow server", false, {"late", 200, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer("update", c.reply);
        StartEngine(server.Address(), {{"http_timeout_ms", "300"}});
        Open();
        if (c.down) PointAt(test::UnusedLoopbackAddress());
        scene.infoText->text = "before";
        Debug::LogCapture log;
        scene.send->UpdateTimeAndCash(0, 10, 0.0f, true);
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(engine->application.QuitRequested());
        EXPECT_EQ(scene.infoText->text, "before");
        EXPECT_TRUE(log.Contains("WWW Error: "));
    }
}

// A reply cannot write lines of its own into the log, nor colour or clear the console.
TEST_F(SendDataAPITest, ARepliesControlBytesAreLoggedEscaped) {
    server.Answer("update", {"ok\n2026-12-25 error forged line\x1b[2J"});
    Start();
    Debug::LogCapture log;
    scene.send->UpdateTimeAndCash(3, 120, ApiManager::CashOfSeconds(120), false);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(log.Count("ok\\x0a2026-12-25 error forged line\\x1b[2J"), 1);
    EXPECT_FALSE(log.Contains("\x1b"));
    EXPECT_FALSE(log.Contains("ok\n"));
}

TEST_F(SendDataAPITest, UploadWithoutTheQuitFlagKeepsTheGameRunning) {
    server.Answer("update", {"ok"});
    Start();
    scene.send->UpdateTimeAndCash(3, 120, ApiManager::CashOfSeconds(120), false);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.RequestsTo("update").size(), 1u);
    EXPECT_FALSE(engine->application.QuitRequested());
}

// Cash-out.

TEST_F(SendDataAPITest, APendingCashOutIsRefusedWithoutARequest) {
    Start();
    Bind(7);
    ledger().cash_out = 1;
    ledger().time_played = 700000;
    scene.send->Click_CashOut();
    Settle();
    EXPECT_EQ(scene.infoText->text, "You Cash Out Request is Under Process");
    EXPECT_FALSE(scene.cashOutButton->interactable);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(SendDataAPITest, TheMinimumIsTestedAgainstTheShownCashPlusTheStoredCash) {
    struct Case {
        const char* name;
        int serverSeconds;  // ledger time_played
        float runSeconds;
        float storedCash;      // "gamecash"
        int storedServerTime;  // "serverTime"
        bool sent;
    };
    const Case cases[] = {
        {"exactly $10 from the server's time", 600000, 0, 0, 0, true},
        {"$9.999 refused", 599940, 0, 0, 0, false},
        {"$10 from this run's play", 0, 600000.5f, 0, 0, true},
        {"half from the server, half from the run", 300000, 300000, 0, 0, true},
        {"10,000 s of this run are $0.17, not $10", 0, 10000, 0, 0, false},
        {"stored cash counts", 30000, 0, 9.5f, 0, true},
        {"stored server time does not count", 0, 0, 0, 600000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer("update_cashOut/", {"1"});
        StartEngine(server.Address());
        Open();
        Bind(7);
        ledger().time_played = c.serverSeconds;
        ledger().gameRunningTime = c.runSeconds;
        settings().SetFloat("gamecash", c.storedCash);
        settings().SetInt("serverTime", c.storedServerTime);
        scene.ui->SetCash();

        scene.send->Click_CashOut();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(server.RequestsTo("update_cashOut/7").size(), c.sent ? 1u : 0u);
        if (!c.sent) {
            EXPECT_EQ(scene.infoText->text, "Minimum balance should be \"$10\"");
            EXPECT_FALSE(scene.cashOutButton->interactable);
        }
        // The offline counter is still written, as the cash-out balance always has.
        EXPECT_EQ(settings().GetInt("timePlayed"), c.storedServerTime + static_cast<int>(c.runSeconds));
        server.Clear();
    }
}

TEST_F(SendDataAPITest, CashOutRepliesAndFailures) {
    struct Case {
        const char* name;
        bool down;
        ScriptedReply reply;
        const char* info;
        int cashOutAfter;
        bool buttonUsable;
    };
    const Case cases[] = {
        {"accepted", false, {"1"}, "You submitted your Cash Out request!", 2, true},
        // Blanks, a line break and quotes around the word change nothing.
        {"accepted with a line break", false, {"1\n"}, "You submitted your Cash Out request!", 2, true},
        {"accepted after a blank", false, {" 1"}, "You submitted your Cash Out request!", 2, true},
        {"accepted in quotes", false, {"\"1\""}, "You submitted your Cash Out request!", 2, true},
        {"refused by the server", false, {"0"}, "Minimum balance should be \"$10\"", 0, false},
        {"refused, in quotes and blanks",
         false,
         {" \"0\"\r\n"},
         "Minimum balance should be \"$10\"",
         0,
         false},
        {"address not proved", false, {"\"confirmemail\""}, "Confirm your e-mail first", 0, false},
        // Neither a yes nor a no: nothing was submitted, and no minimum was named.
        {"empty reply", false, {""}, "Failed to connect to the server. Try Again", 0, true},
        {"garbage", false, {"<html>oops</html>"}, "Failed to connect to the server. Try Again", 0, true},
        {"another figure", false, {"10"}, "Failed to connect to the server. Try Again", 0, true},
        {"server answers 508", false, {"loop", 508}, "HTTP/1.1 508 Loop Detected", 0, true},
        {"server down", true, {}, "Couldn't connect to server", 0, true},
        {"slow server", false, {"1", 200, 2000}, "Timeout was reached", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer("update_cashOut/", c.reply);
        StartEngine(server.Address(), {{"http_timeout_ms", "300"}});
        Open();
        if (c.down) PointAt(test::UnusedLoopbackAddress());
        Bind(7);
        ledger().time_played = 600000;
        scene.ui->SetCash();

        scene.send->Click_CashOut();
        Frames(1);
        EXPECT_EQ(scene.infoText->text, "You are requesting...");
        ASSERT_TRUE(Settle());
        EXPECT_EQ(scene.infoText->text, c.info);
        EXPECT_EQ(ledger().cash_out, c.cashOutAfter);
        EXPECT_EQ(scene.cashOutButton->interactable, c.buttonUsable);
    }
}

TEST_F(SendDataAPITest, AnAcceptedCashOutBlocksTheNextPressInThisRun) {
    server.Answer("update_cashOut/", {"1"});
    Start();
    Bind(7);
    ledger().time_played = 600000;
    scene.send->Click_CashOut();
    ASSERT_TRUE(Settle());

    const auto sent = server.RequestsTo("update_cashOut/");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/public/api/update_cashOut/7");
    EXPECT_EQ(sent[0].body, (UpdatingPerson{7, 0, 0}.ToJson()));
    EXPECT_EQ(sent[0].headers.at("Accept"), "application/json");

    scene.send->Click_CashOut();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(scene.infoText->text, "You Cash Out Request is Under Process");
    EXPECT_EQ(server.RequestsTo("update_cashOut/").size(), 1u);
}

}  // namespace
}  // namespace velmora::Apis
