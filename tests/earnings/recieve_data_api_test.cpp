// Sign-in, e-mail verification, sign-out and notices against a scripted server on 127.0.0.1:
// the requests sent and what every kind of reply and failure leaves on screen and in the ledger.
#include "earnings/recieve_data_api.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "services/gpgs_ids.h"
#include "support/main_menu_scene.h"
#include "support/scripted_http_server.h"

namespace velmora::Apis {
namespace {

using test::ScriptedReply;

// Presses the panel's buttons, or calls what they run, and lets real HTTP requests travel to a
// scripted server in the same process. A test scripts the replies, starts the engine and scene,
// stores an account if it needs one, acts, and then settles until the requests are done. It then
// compares what the server received with the ledger, the stored settings, the status texts and the
// local notifications. Settings, ledger and scene come from the engine, so they are set after it
// has been started. Sign-in and verification each have their own status line, which is why the
// expected texts come in two sets.
constexpr const char* kFetching = "<color=green>Fetching data please wait...</color>";
constexpr const char* kSignedIn = "<color=green>Logged In Successfully</color>";
constexpr const char* kVerifyFetching = "Fetching data please wait...";
// The leading space belongs to the text, as the checks compare whole strings.
constexpr const char* kVerifyFailed = " <color=red>Failed to connect to the server. Retry</color>";

class RecieveDataAPITest : public test::MainMenuFixture {
  protected:
    // This body runs before the server member is destroyed, so the engine is stopped while the
    // server it talks to still exists.
    ~RecieveDataAPITest() override { StopEngine(); }

    // The loops call this once per case, so each case gets a newly started engine and a newly
    // opened scene. The extra entries are start-up settings, such as a short HTTP timeout.
    void Start(const std::map<std::string, std::string>& extra = {},
               const test::MainMenuSceneOptions& options = {}) {
        StartEngine(server.Address(), extra);
        Open(options);
    }
    // Call it after Start, which hands the engine the scripted server's address; this replaces
    // that address in the ledger for the cases where the server is down.
    void PointAt(const std::string& address) {
        ledger().RecieveDatabaseUrl = ApiManager::ApiBaseAddress(address);
    }
    // Writes the same three settings that a successful verification stores, so a test can begin
    // with a signed-in device without sending a request. No device token is stored here.
    void Bind(int id, const std::string& email = "bound@example.com") {
        settings().SetInt("UserGameId", id);
        settings().SetInt("PanelCalled", 1);
        settings().SetString("Email", email);
    }
    // Invoke runs the button's handlers directly, so the panel holding the button need not be
    // open. A failed ASSERT leaves this helper but not the test that called it.
    void Verify(const std::string& typed) {
        scene.alreadyEmailInput->text = typed;
        scene.verifyButton->onClick.Invoke();
        ASSERT_TRUE(Settle());
    }
    void Offline() { engine->application.internetReachability = NetworkReachability::NotReachable; }

    test::ScriptedHttpServer server;
};

// Sign-in.

TEST_F(RecieveDataAPITest, SignInTakesTheServersFiguresAndShowsThemWithThisRunsPlay) {
    server.Answer("display/", {R"([7,"bound@example.com",150000,2.5,0])"});
    Start();
    Bind(7);
    games->SetSignInSucceeds(true);
    // Play of this run is added to the server's seconds when the clock and cash are shown, but
    // must not leak into the ledger's time_played, which is checked below as exactly 150000.
    ledger().gameRunningTime = 61.5f;
    Debug::LogCapture log;

    scene.receive->Click_SingnIn();
    // One frame is enough for the waiting text to appear; it has to be checked before Settle,
    // because the reply then replaces it.
    Frames(1);
    EXPECT_EQ(scene.infoText->text, kFetching);
    ASSERT_TRUE(Settle());

    const auto sent = server.RequestsTo("display/");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].target, "/public/api/display/7");
    EXPECT_TRUE(sent[0].body.empty());
    EXPECT_EQ(log.Count("Current usewr idbound@example.com"), 1);

    EXPECT_EQ(ledger().time_played, 150000);
    EXPECT_EQ(ledger().total_cash, 2.5f);
    EXPECT_EQ(ledger().cash_out, 0);
    EXPECT_TRUE(ledger().isCalledAPI);
    EXPECT_EQ(scene.receive->email, "bound@example.com");
    // The receiving object keeps the reply's entries as text, while the ledger holds the converted
    // numbers.
    EXPECT_EQ(scene.receive->time_played, "150000");
    EXPECT_EQ(scene.receive->cash_out, "0");
    EXPECT_EQ(scene.infoText->text, kSignedIn);
    // 150,061 s: the clock and cash come from the seconds, not from the reply's cash entry.
    EXPECT_EQ(scene.timeText->text, "17:41:01");
    EXPECT_EQ(scene.cashText->text, "2.501");
    EXPECT_TRUE(scene.cashOutButton->interactable);
    // The games service was signed in by the scene's leaderboard: $2.501 posts 2000.
    EXPECT_EQ(games->Scores(GPGSIds::leaderboard_highcash()), (std::vector<int64_t>{2000}));
}

TEST_F(RecieveDataAPITest, SignInWithNoStoredAccountSendsNothingButTheExitSignInSendsIdZero) {
    Start();
    scene.receive->Click_SingnIn();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(server.Requests().empty());

    // The exit variant does not look for a stored account first, so the default id 0 ends up in
    // the path.
    scene.receive->Click_SingnIn_Exit();
    ASSERT_TRUE(Settle());
    const auto sent = server.RequestsTo("display/");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/public/api/display/0");

    // Set by hand, because this test scripts no display/ reply that would set it. With the flag
    // up, the exit sign-in returns without sending, so the count stays at one.
    ledger().isCalledAPI = true;
    scene.receive->Click_SingnIn_Exit();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.RequestsTo("display/").size(), 1u) << "once a reply has been taken, no more";
}

TEST_F(RecieveDataAPITest, SignInFailures) {
    struct Case {
        const char* name;
        bool down;
        ScriptedReply reply;
        const char* info;
    };
    // Status 508 has a text of its own, and the other failures share one. The slow case carries a
    // perfectly good account reply, held back 2000 ms against a timeout of 300 ms, so the delay
    // alone makes it fail.
    const Case cases[] = {
        {"server answers 508", false, {"loop", 508}, "Internet not TimeOut, Retry!"},
        {"server answers 404",
         false,
         {"no such account", 404},
         "Failed to connect to the server.Please Try Again"},
        {"server down", true, {}, "Failed to connect to the server.Please Try Again"},
        {"slow server",
         false,
         {R"([7,"a@b.co",60,0.001,0])", 200, 2000},
         "Failed to connect to the server.Please Try Again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer("display/", c.reply);
        Start({{"http_timeout_ms", "300"}});
        if (c.down) PointAt(test::UnusedLoopbackAddress());
        Bind(7);
        // A marker value: if a failed request touched the ledger, 42 would be gone.
        ledger().time_played = 42;
        Debug::LogCapture log;
        scene.receive->Click_SingnIn();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(scene.infoText->text, c.info);
        EXPECT_TRUE(log.Contains("WWW Error: "));
        EXPECT_EQ(ledger().time_played, 42);
        EXPECT_FALSE(ledger().isCalledAPI);
    }
}

TEST_F(RecieveDataAPITest, SignInRepliesThatAreCutShortOrNotNumbers) {
    struct Case {
        const char* name;
        const char* reply;
        const char* info;
        int timePlayed;
        float totalCash;
        int cashOut;
        bool taken;
    };
    // The entries are taken in order, which shows when one cannot be read. Fewer than five entries
    // change nothing. With abc as cash, the seconds are already stored as 3600, while cash,
    // cash-out state and the flag keep their old values and the waiting text remains. Seconds or a
    // cash-out state that are not numbers become 0 and the reply still counts; quotes around
    // figures are ignored.
    const Case cases[] = {
        {"four entries", R"([7,"a@b.co",3600,0.06])", kFetching, 11, 0.5f, 3, false},
        {"empty", "", kFetching, 11, 0.5f, 3, false},
        {"cash not a number", R"([7,"a@b.co",3600,abc,0])", kFetching, 3600, 0.5f, 3, false},
        {"seconds not a number read as 0", R"([7,"a@b.co",lots,0.25,0])", kSignedIn, 0, 0.25f, 0, true},
        {"cash-out state not a number read as 0", R"([7,"a@b.co",60,0.001,"x"])", kSignedIn, 60, 0.001f, 0,
         true},
        {"quoted figures", R"(["7","a@b.co","120","0.002","1"])", kSignedIn, 120, 0.002f, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer("display/", {c.reply});
        Start();
        Bind(7);
        // The starting figures differ from those in the replies, so an untouched field can be told
        // from a written one.
        ledger().time_played = 11;
        ledger().total_cash = 0.5f;
        ledger().cash_out = 3;
        scene.receive->Click_SingnIn();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(scene.infoText->text, c.info);
        EXPECT_EQ(ledger().time_played, c.timePlayed);
        EXPECT_EQ(ledger().total_cash, c.totalCash);
        EXPECT_EQ(ledger().cash_out, c.cashOut);
        EXPECT_EQ(ledger().isCalledAPI, c.taken);
    }
}

TEST_F(RecieveDataAPITest, OfflineSignInAndNoticesSendNothing) {
    Start();
    Bind(7);
    Offline();
    scene.receive->Click_SingnIn();
    // Read before any frame has run: the connection check happens inside the click itself.
    EXPECT_EQ(scene.infoText->text, "Internet Not available");
    // Cleared so that the same text below can come from the notice call and not from the sign-in.
    scene.infoText->text.clear();
    scene.receive->CallCheckNotification();
    EXPECT_EQ(scene.infoText->text, "Internet Not available");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(RecieveDataAPITest, ACashOutStateFromTheServerBlocksCashOutUntilASignInReportsZero) {
    // 600000 s is 10,000 minutes, or $10 at 0.001 a minute, so the amount is enough and the last
    // entry, 1, is what holds the cash-out back.
    server.Answer("display/", {R"([7,"a@b.co",600000,10.0,1])"});
    // Scripted from the start, so a cash-out sent too early would be answered and show up in the
    // request list.
    server.Answer("update_cashOut/", {"1"});
    Start();
    Bind(7);
    scene.receive->Click_SingnIn();
    ASSERT_TRUE(Settle());
    scene.send->Click_CashOut();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(scene.infoText->text, "You Cash Out Request is Under Process");
    EXPECT_TRUE(server.RequestsTo("update_cashOut/").empty());

    server.Answer("display/", {R"([7,"a@b.co",600000,10.0,0])"});
    scene.receive->Click_SingnIn();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(scene.cashOutButton->interactable);
    scene.send->Click_CashOut();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.RequestsTo("update_cashOut/7").size(), 1u);
    EXPECT_EQ(scene.infoText->text, "You submitted your Cash Out request!");
}

TEST_F(RecieveDataAPITest, TheFirstSignInFollowsCreationByItsDelayWhenAsked) {
    server.Answer("display/", {R"([7,"a@b.co",60,0.001,0])"});
    for (bool callOnStart : {false, true}) {
        SCOPED_TRACE(callOnStart ? "callOnStart" : "no first call");
        // Clearing removes the requests of the previous round, and the reply is scripted again
        // afterwards.
        server.Clear();
        server.Answer("display/", {R"([7,"a@b.co",60,0.001,0])"});
        StartEngine(server.Address());
        // Stored before the scene opens, so the delayed first sign-in finds an account; without
        // one it would send nothing in either round.
        Bind(7);
        test::MainMenuSceneOptions options;
        options.callOnStart = callOnStart;
        Open(options);
        Frames(110);  // 1.85 s of game time
        EXPECT_TRUE(server.RequestsTo("display/").empty());
        // These frames carry the game past the delay: nothing may have been sent before them, and
        // exactly one request must exist once everything has settled.
        Frames(20);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(server.RequestsTo("display/").size(), callOnStart ? 1u : 0u);
        EXPECT_EQ(ledger().isCalledAPI, callOnStart);
    }
}

// E-mail verification.

TEST_F(RecieveDataAPITest, VerificationBindsTheDeviceToTheServersAccountAndAddress) {
    // This reply has six entries, unlike the five of a sign-in: the account id comes first, and
    // the address is third, after the game's number.
    server.Answer("display_email/", {R"([42,2,"server@example.com",3600,0.06,0])"});
    Start();
    // A tap needs the button on screen, so its panel is opened first.
    scene.menu->ShowAlreadyPanel();
    Debug::LogCapture log;
    // The spaces are trimmed before sending but the capitals are kept. The reply holds a different
    // address on purpose, which proves that the server's address is stored and not the typed one.
    scene.alreadyEmailInput->text = "  Typed@Example.com ";
    ASSERT_EQ(Tap(scene.verifyButton), "");
    Frames(1);
    EXPECT_EQ(scene.emailVerifyText->text, kVerifyFetching);
    ASSERT_TRUE(Settle());

    const auto sent = server.RequestsTo("display_email/");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].target, "/public/api/display_email/Typed@Example.com");

    EXPECT_EQ(settings().GetInt("UserGameId"), 42);
    EXPECT_EQ(settings().GetString("Email"), "server@example.com");
    EXPECT_EQ(settings().GetInt("PanelCalled"), 1);
    EXPECT_TRUE(ledger().isCalledAPI);
    EXPECT_EQ(ledger().time_played, 3600);
    EXPECT_EQ(ledger().total_cash, 0.06f);
    EXPECT_EQ(scene.receive->game_id, "42");
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].title, "Velmora");
    EXPECT_EQ(Notices()[0].message, "You are Verified & LogedIn Succesfully");
    // The earnings panel stays open with the signed-in buttons; the already panel closes.
    EXPECT_TRUE(scene.cashPanel->activeSelf());
    EXPECT_FALSE(scene.alreadyPanel->activeSelf());
    EXPECT_TRUE(scene.logOutButton->gameObject().activeSelf());
    EXPECT_TRUE(scene.cashOutButton->gameObject().activeSelf());
    EXPECT_FALSE(scene.registerButton->gameObject().activeSelf());
    EXPECT_FALSE(scene.alreadyButton->gameObject().activeSelf());
    EXPECT_EQ(scene.emailInput->text, "server@example.com");
    EXPECT_FALSE(scene.emailInput->interactable);
    EXPECT_EQ(scene.emailVerifyText->text, "");
    EXPECT_EQ(scene.timeText->text, "01:00:00");
    EXPECT_EQ(scene.cashText->text, "0.060");
}

TEST_F(RecieveDataAPITest, VerificationChecksBeforeSending) {
    struct Case {
        const char* name;
        const char* typed;
        bool online;
        int storedId;
        const char* info;
    };
    // Offline and already bound both use a valid address, so the refusal cannot come from the
    // address check. An address of blanks counts as empty, and an ending of five letters is too
    // long.
    const Case cases[] = {
        {"offline", "player@example.com", false, 0, "Internet Not available"},
        {"already bound", "player@example.com", true, 9, "You are already Loged-In"},
        {"empty", "  ", true, 0, "Enter Email Address"},
        {"invalid", "player@", true, 0, "Enter Valid Email"},
        {"five-letter ending", "player@example.comma", true, 0, "Enter Valid Email"},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().SetInt("UserGameId", c.storedId);
        // Being bound takes both an id and a device token, so the two are set or emptied together
        // here.
        settings().SetString("deviceToken", c.storedId ? "a-token-of-this-device" : "");
        engine->application.internetReachability =
            c.online ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
        Verify(c.typed);
        EXPECT_EQ(scene.emailVerifyText->text, c.info);
    }
    // One server runs through the whole loop and is not cleared, so this covers all the cases at
    // once.
    EXPECT_TRUE(server.Requests().empty());

    // A device bound before accounts had tokens holds none: it looks its address up again.
    settings().SetInt("UserGameId", 9);
    settings().SetString("deviceToken", "");
    Verify("player@example.com");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/public/api/display_email/player@example.com");
}

TEST_F(RecieveDataAPITest, VerificationReplies) {
    struct Case {
        const char* name;
        bool down;
        ScriptedReply reply;
        const char* info;
        int timePlayedAfter;  // ledger, from 11
        bool bound;
    };
    // The word invalidemail is recognised bare or in quotes, but in brackets it is read as a list
    // with too few entries and the waiting text stays. An id that is zero, negative or no number
    // is refused before the ledger is touched, so 11 remains. An unreadable cash figure is noticed
    // later: the seconds are already 3600, yet the device is not bound.
    const Case cases[] = {
        {"invalidemail in quotes", false, {"\"invalidemail\""}, "Email does not exsit", 11, false},
        {"invalidemail bare", false, {"invalidemail\n"}, "Email does not exsit", 11, false},
        {"invalidemail in brackets", false, {"[\"invalidemail\"]"}, kVerifyFetching, 11, false},
        {"five entries", false, {R"([42,2,"a@b.co",3600,0.06])"}, kVerifyFetching, 11, false},
        {"cash not a number", false, {R"([42,2,"a@b.co",3600,none,0])"}, kVerifyFetching, 3600, false},
        {"id not a number", false, {R"([abc,2,"a@b.co",3600,0.06,0])"}, kVerifyFailed, 11, false},
        {"id zero", false, {R"([0,2,"a@b.co",3600,0.06,0])"}, kVerifyFailed, 11, false},
        {"id negative", false, {R"([-5,2,"a@b.co",3600,0.06,0])"}, kVerifyFailed, 11, false},
        {"server answers 508", false, {"loop", 508}, kVerifyFailed, 11, false},
        {"server down", true, {}, kVerifyFailed, 11, false},
        {"slow server", false, {R"([42,2,"a@b.co",3600,0.06,0])", 200, 2000}, kVerifyFailed, 11, false},
        {"an account", false, {R"([42,2,"a@b.co",3600,0.06,0])"}, "", 3600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer("display_email/", c.reply);
        Start({{"http_timeout_ms", "300"}});
        if (c.down) PointAt(test::UnusedLoopbackAddress());
        ledger().time_played = 11;
        Verify("a@b.co");
        EXPECT_EQ(scene.emailVerifyText->text, c.info);
        EXPECT_EQ(ledger().time_played, c.timePlayedAfter);
        EXPECT_EQ(ledger().isCalledAPI, c.bound);
        // The id, the panel flag and the address must be stored together or not at all.
        EXPECT_EQ(settings().GetInt("UserGameId"), c.bound ? 42 : 0);
        EXPECT_EQ(settings().GetInt("PanelCalled"), c.bound ? 1 : 0);
        EXPECT_EQ(settings().GetString("Email"), c.bound ? "a@b.co" : "");
    }
}

// A confirmation reply is taken whole or not at all: one the reader refuses leaves no token, no
// confirmed address and no "confirmed" line, even with a token in its header.
TEST_F(RecieveDataAPITest, AConfirmationReplyTheReaderRefusesConfirmsNothing) {
    struct Case {
        const char* name;
        const char* body;
        bool confirmed;
    };
    const Case cases[] = {
        {"cash not a number", R"([42,2,"a@b.co",3600,none,0])", false},
        {"five entries", R"([42,2,"a@b.co",3600,0.06])", false},
        {"the word codesent", "\"codesent\"", false},
        {"an account", R"([42,2,"a@b.co",3600,0.06,0])", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer("confirm", {c.body, 200, 0, {{"X-Device-Token", "renewed-token"}}});
        Start();
        Bind(42, "a@b.co");
        scene.codeInput->text = "123456";
        scene.confirmButton->onClick.Invoke();
        ASSERT_TRUE(Settle());
        ASSERT_EQ(server.RequestsTo("confirm").size(), 1u);
        EXPECT_EQ(settings().GetInt("emailConfirmed"), c.confirmed ? 1 : 0);
        EXPECT_EQ(settings().GetString("deviceToken"), c.confirmed ? "renewed-token" : "");
        EXPECT_EQ(scene.infoText->text == "<color=green>Your e-mail is confirmed</color>", c.confirmed)
            << scene.infoText->text;
        server.Clear();
    }
}

TEST_F(RecieveDataAPITest, AnAddressWithABracketedHostStaysOneEncodedPathSegment) {
    server.Answer("display_email/", {"\"invalidemail\""});
    Start();
    Verify("player.one@[10.0.0.1]");
    const auto sent = server.RequestsTo("display_email/");
    ASSERT_EQ(sent.size(), 1u);
    // The target is the text as sent, with the brackets as %5B and %5D; the path checked next is
    // the same text decoded.
    EXPECT_EQ(sent[0].target, "/public/api/display_email/player.one@%5B10.0.0.1%5D");
    EXPECT_EQ(sent[0].path, "/public/api/display_email/player.one@[10.0.0.1]");
    EXPECT_EQ(scene.emailVerifyText->text, "Email does not exsit");
}

TEST_F(RecieveDataAPITest, PathSegmentEncodingKeepsOnlyUnreservedCharactersAndTheAt) {
    struct Case {
        const char* raw;
        const char* encoded;
    };
    // Slash, question mark and hash are encoded, so an address cannot add path segments, a query
    // or a fragment. Encoding works byte by byte: the two UTF-8 bytes of one accented letter
    // become %C3%A9. Dots are unreserved and stay, even in a leading pair.
    const Case cases[] = {
        {"a.b-c_d~e@host.org", "a.b-c_d~e@host.org"},
        {"a@[1.2.3.4]", "a@%5B1.2.3.4%5D"},
        {"../x/y?z#w", "..%2Fx%2Fy%3Fz%23w"},
        {"a b%", "a%20b%25"},
        {"\xC3\xA9", "%C3%A9"},
    };
    for (const Case& c : cases) EXPECT_EQ(RecieveDataAPI::EncodePathSegment(c.raw), c.encoded) << c.raw;
}

// Sign-out.

TEST_F(RecieveDataAPITest, SignOutUnbindsTheDeviceWithoutTellingTheServer) {
    Start();
    Bind(7, "kept@example.com");
    ledger().isCalledAPI = true;
    ledger().time_played = 3600;
    scene.menu->StartUpStep();
    ASSERT_TRUE(Settle());
    // Drops whatever the start-up step sent, so the empty request list below speaks for the
    // sign-out alone.
    server.Clear();

    scene.receive->Click_SingnOut();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(settings().GetInt("UserGameId"), 0);
    EXPECT_EQ(settings().GetInt("PanelCalled"), 0);
    // The address outlives the sign-out in the settings, although the input field is emptied. The
    // ledger's seconds and its flag are kept as well.
    EXPECT_EQ(settings().GetString("Email"), "kept@example.com");
    EXPECT_TRUE(ledger().isCalledAPI);
    EXPECT_EQ(ledger().time_played, 3600);
    EXPECT_TRUE(server.Requests().empty());
    // The signed-out look with the panel reset.
    EXPECT_FALSE(scene.mainMenuPage->activeSelf());
    EXPECT_TRUE(scene.cashPanel->activeSelf());
    EXPECT_TRUE(scene.registerButton->gameObject().activeSelf());
    EXPECT_TRUE(scene.alreadyButton->gameObject().activeSelf());
    EXPECT_FALSE(scene.logOutButton->gameObject().activeSelf());
    EXPECT_FALSE(scene.cashOutButton->gameObject().activeSelf());
    EXPECT_TRUE(scene.exitInfoPanel->activeSelf());
    EXPECT_EQ(scene.infoText->text, "Your are loged out ");
    EXPECT_TRUE(scene.emailInput->interactable);
    EXPECT_EQ(scene.emailInput->text, "");
}

// Notices.

TEST_F(RecieveDataAPITest, ANoticeBecomesALocalNotificationAndIsAcknowledged) {
    // The entries are the account id, a flag and the text. The flag counts as 1 even in quotes.
    server.Answer("notification_msg/", {"[7,\"1\",\"Hello\"]"});
    server.Answer("notify/", {"1"});
    Start();
    Bind(7);
    Debug::LogCapture log;
    scene.receive->CallCheckNotification();
    ASSERT_TRUE(Settle());

    const auto asked = server.RequestsTo("notification_msg/");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].target, "/public/api/notification_msg/7");
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].title, "Notification by Velmora");
    EXPECT_EQ(Notices()[0].message, "Hello");
    EXPECT_EQ(Notices()[0].delaySeconds, 5.0);
    // The acknowledgement is a second request, sent by the notice handling itself and naming the
    // same account.
    const auto acknowledged = server.RequestsTo("notify/");
    ASSERT_EQ(acknowledged.size(), 1u);
    EXPECT_EQ(acknowledged[0].target, "/public/api/notify/7");
    EXPECT_EQ(log.Count("7"), 1);
    EXPECT_EQ(log.Count("Insid notify"), 1);
    EXPECT_EQ(log.Count("Success  flag 21"), 1);
}

TEST_F(RecieveDataAPITest, NoticeReplies) {
    struct Case {
        const char* name;
        ScriptedReply notice;
        ScriptedReply acknowledgement;
        const char* shown;  // null: no notification
        bool acknowledged;
        const char* logged;
    };
    // The reply is split at commas even inside quotes, so the third entry ends after Double coins.
    // A flag of 0 or a missing text gives neither a notification nor an acknowledgement. When the
    // acknowledgement fails, the notification has already been raised and stays.
    const Case cases[] = {
        {"text with a comma",
         {R"([7,1,"Double coins, today only"])"},
         {"1"},
         "Double coins",
         true,
         "Success  flag 21"},
        {"flag 0", {R"([7,0,""])"}, {"1"}, nullptr, false, nullptr},
        {"two entries", {R"([7,1])"}, {"1"}, nullptr, false, nullptr},
        {"notice request fails",
         {"loop", 508},
         {"1"},
         nullptr,
         false,
         "WWW Error: HTTP/1.1 508 Loop Detected"},
        {"acknowledgement fails",
         {R"([7,1,"Hi"])"},
         {"gone", 404},
         "Hi",
         true,
         "WWW Error: HTTP/1.1 404 Not Found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the acknowledgement count below would include the requests of earlier
        // cases.
        server.Clear();
        server.Answer("notification_msg/", c.notice);
        server.Answer("notify/", c.acknowledgement);
        Start();
        Bind(7);
        Debug::LogCapture log;
        scene.receive->CallCheckNotification();
        ASSERT_TRUE(Settle());
        if (c.shown) {
            ASSERT_EQ(Notices().size(), 1u);
            EXPECT_EQ(Notices()[0].message, c.shown);
        } else {
            EXPECT_TRUE(Notices().empty());
        }
        // Counts the acknowledgement requests that were sent, whatever the answer: the 404 case
        // still expects one.
        EXPECT_EQ(server.RequestsTo("notify/").size(), c.acknowledged ? 1u : 0u);
        if (c.logged) {
            EXPECT_EQ(log.Count(c.logged), 1);
        }
        EXPECT_EQ(scene.infoText->text, "") << "notices never write the panel";
    }
}

TEST_F(RecieveDataAPITest, AnUnboundDeviceAsksForNoNotices) {
    // A displayable notice is ready under id 0, so a request sent by an unbound device would leave
    // both a request and a notification behind.
    server.Answer("notification_msg/", {R"([0,1,"Hello"])"});
    Start();
    scene.receive->CallCheckNotification();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(Notices().empty());
}

}  // namespace
}  // namespace velmora::Apis
