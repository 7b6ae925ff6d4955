// The real server on 127.0.0.1, spoken to as the game speaks, its replies read as the game reads
// them: registration, sign-in, verification, uploads, cash-out, notices, the request log.
#include <regex>

#include <gtest/gtest.h>

#include "client_reader.h"
#include "server/credit_policy.h"
#include "server_test_support.h"

namespace velmora::server::test {
namespace {

class ServerProtocol : public RunningServerTest {};

TEST_P(ServerProtocol, RegistersSignsInAndVerifiesAsTheGameReadsIt) {
    const auto created = Server().Post("/public/api/store?", PersonBody("Ann.Lee@example.com"));
    ASSERT_EQ(created.status, 200) << created.body;
    const auto registration = ReadRegistration(created.body);
    ASSERT_TRUE(registration);
    EXPECT_TRUE(registration->successMessage);
    ASSERT_TRUE(registration->id);
    const int id = *registration->id;
    EXPECT_GT(id, 0);
    // 256 random bits as hex.
    EXPECT_TRUE(std::regex_match(created.deviceToken, std::regex("[0-9a-f]{64}"))) << created.deviceToken;
    const std::string registrationCode = LatestCode(MailFolder(), "Ann.Lee@example.com");
    EXPECT_EQ(registrationCode.size(), 6u) << "registration mails a code";

    const auto again = Server().Post("/public/api/store?", PersonBody("ann.lee@EXAMPLE.com"));
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body, "[\"UnSuccessfully\",0]");
    EXPECT_TRUE(ReadRegistration(again.body)->alreadyRegistered);
    EXPECT_EQ(again.deviceToken, "") << "a taken address binds no device";

    // A new account starts at zero: the 10 s and $0.001 the game proposes are not taken.
    const auto signIn = Server().Get("/public/api/display/" + std::to_string(id), created.deviceToken);
    ASSERT_EQ(signIn.status, 200) << signIn.body;
    const auto reading = ReadSignIn(signIn.body);
    ASSERT_TRUE(reading) << signIn.body;
    EXPECT_EQ(reading->email, "Ann.Lee@example.com");
    EXPECT_EQ(reading->playSeconds, 0);
    ASSERT_TRUE(reading->cash) << signIn.body;
    EXPECT_EQ(*reading->cash, 0.0f);
    EXPECT_EQ(reading->cashOutState, 0);

    // Verification of a registered address mails a code instead of answering the account.
    const auto looked = Server().Get("/public/api/display_email/ann.lee@example.com");
    ASSERT_EQ(looked.status, 200);
    EXPECT_EQ(looked.body, "\"codesent\"");
    EXPECT_EQ(looked.body.find(std::to_string(id)), std::string::npos);
    const std::string code = LatestCode(MailFolder(), "Ann.Lee@example.com");
    ASSERT_EQ(code.size(), 6u);

    // The code typed back answers today's verification reply, with a token for this device.
    const auto confirmed =
        Server().Post("/public/api/confirm?", ConfirmationBody("ann.lee@example.com", code));
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    const auto verification = ReadVerification(confirmed.body);
    ASSERT_TRUE(verification) << confirmed.body;
    EXPECT_FALSE(verification->unknownAddress);
    EXPECT_EQ(verification->id, id);
    EXPECT_EQ(verification->email, "Ann.Lee@example.com");
    EXPECT_EQ(verification->playSeconds, 0);
    EXPECT_TRUE(verification->cash);
    ASSERT_EQ(confirmed.deviceToken.size(), 64u);
    EXPECT_NE(confirmed.deviceToken, created.deviceToken);
    EXPECT_EQ(Server().Get("/public/api/display/" + std::to_string(id), confirmed.deviceToken).status, 200);

    const auto unknown = Server().Get("/public/api/display_email/nobody@example.com");
    ASSERT_EQ(unknown.status, 200);
    EXPECT_TRUE(ReadVerification(unknown.body)->unknownAddress);

    // The game signs in with id 0 when no account is bound; nobody holds its token.
    EXPECT_EQ(Server().Get("/public/api/display/0", created.deviceToken).status, 401);
}

TEST_P(ServerProtocol, CreditsUploadsOnlyAsFastAsRealTimePasses) {
    // Registered through the server just now: an hour of play cannot have happened since.
    const auto before = WallMs();
    const auto fresh = RegisteredThroughServer("new@example.com");
    const auto upload = Server().Post("/public/api/update?", UpdatingPersonBody(fresh.id, 3600), fresh.token);
    const auto elapsedSeconds = (WallMs() - before) / 1000 + 1;
    ASSERT_EQ(upload.status, 200) << upload.body;
    const auto entries = ReplyEntries(upload.body);
    ASSERT_EQ(entries.size(), 3u) << upload.body;
    EXPECT_LE(IntegerEntry(Cleaned(entries[1], {Clean::Trim})), elapsedSeconds);
    EXPECT_LE(ReadSignIn(Server().Get("/public/api/display/" + std::to_string(fresh.id), fresh.token).body)
                  ->playSeconds,
              elapsedSeconds);

    // Registered 1000 s ago: 300 s of play fit.
    const auto registeredMs = WallMs() - 1000 * 1000;
    const auto [id, token] = AccountRegisteredAgo("ann@example.com", 1000);
    const std::string signInPath = "/public/api/display/" + std::to_string(id);
    auto reply = Server().Post("/public/api/update?", UpdatingPersonBody(id, 300, "99999.5"), token);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "[\"Successfully\",300,300]");
    // The cash follows the server's play time, not the cash the upload claimed.
    auto reading = ReadSignIn(Server().Get(signInPath, token).body);
    EXPECT_EQ(reading->playSeconds, 300);
    EXPECT_FLOAT_EQ(*reading->cash, 0.005f);

    // An absurd total right after: all play together held to the real time since registering.
    reply = Server().Post("/public/api/update?", UpdatingPersonBody(id, 2'000'000'000), token);
    const auto sinceRegistration = (WallMs() - registeredMs) / 1000 + 1;
    ASSERT_EQ(reply.status, 200);
    reading = ReadSignIn(Server().Get(signInPath, token).body);
    EXPECT_GE(reading->playSeconds, 1000);
    EXPECT_LE(reading->playSeconds, sinceRegistration);

    // A smaller total (a device that never signed in) takes nothing away.
    const int held = reading->playSeconds;
    reply = Server().Post("/public/api/update?", UpdatingPersonBody(id, 100), token);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "[\"Successfully\",0," + std::to_string(held) + "]");
    EXPECT_EQ(ReadSignIn(Server().Get(signInPath, token).body)->playSeconds, held);

    EXPECT_EQ(Server().Post("/public/api/update?", UpdatingPersonBody(0, 100), token).status, 401);
}

TEST_P(ServerProtocol, CashOutWaitsForTheOperatorAndShowsAsPending) {
    // $10 of play credited long ago, and an account below the minimum; both addresses proved.
    const auto rich = AccountRegisteredAgo("rich@example.com", 700'000, /*proved=*/true);
    {
        auto db = Database().Open(1);
        EarningsStore store(*db);
        ASSERT_EQ(store.RecordUpload(rich.id, kCashOutMinimumSeconds, WallMs() - 50'000'000)->playSeconds,
                  kCashOutMinimumSeconds);
    }
    const auto poor = AccountRegisteredAgo("poor@example.com", 5000, /*proved=*/true);
    ASSERT_EQ(Server().Post("/public/api/update?", UpdatingPersonBody(poor.id, 4000), poor.token).status,
              200);

    const auto cashOutPath = [](int id) { return "/public/api/update_cashOut/" + std::to_string(id); };
    const auto cashOut = [&](const TestAccount& account) {
        return Server().Post(cashOutPath(account.id), UpdatingPersonBody(account.id, 0, "0"), account.token);
    };
    const auto stateOf = [&](const TestAccount& account) {
        return ReadSignIn(
                   Server().Get("/public/api/display/" + std::to_string(account.id), account.token).body)
            ->cashOutState;
    };

    auto reply = cashOut(poor);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "0");
    EXPECT_EQ(stateOf(poor), 0);

    reply = cashOut(rich);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "1");
    EXPECT_EQ(stateOf(rich), 2);
    // Sent again while it waits: still accepted, still one request.
    EXPECT_EQ(cashOut(rich).body, "1");

    const auto listing = Operator({"cashouts"});
    EXPECT_EQ(listing.exitCode, 0) << listing.output;
    EXPECT_NE(listing.output.find("rich@example.com"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("10.000000"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("1 request"), std::string::npos) << listing.output;

    const std::vector<std::string> settle{
        "settle", "--account", std::to_string(rich.id), "--operator", "maria", "--reference", "bank-2291"};
    const auto settled = Operator(settle);
    EXPECT_EQ(settled.exitCode, 0) << settled.output;
    EXPECT_NE(settled.output.find("$10.000000"), std::string::npos) << settled.output;
    EXPECT_EQ(stateOf(rich), 0);
    // The balance was paid: no second cash-out of the same play.
    EXPECT_EQ(cashOut(rich).body, "0");
    EXPECT_EQ(Operator(settle).exitCode, 1);

    EXPECT_EQ(Server().Post(cashOutPath(rich.id), UpdatingPersonBody(poor.id, 0, "0"), rich.token).status,
              400);
    EXPECT_EQ(Server().Post(cashOutPath(0), UpdatingPersonBody(0, 0, "0"), rich.token).status, 401);
}

TEST_P(ServerProtocol, DeliversANoticeOnceAndAcknowledgesIt) {
    const auto [id, token] = RegisteredThroughServer("ann@example.com");
    const std::string noticePath = "/public/api/notification_msg/" + std::to_string(id);
    const std::string notifyPath = "/public/api/notify/" + std::to_string(id);

    auto reply = Server().Get(noticePath, token);
    ASSERT_EQ(reply.status, 200);
    EXPECT_FALSE(ReadNotice(reply.body).shown);

    const auto posted =
        Operator({"notice", "--account", std::to_string(id), "--text", "Hello, your payment is sent"});
    ASSERT_EQ(posted.exitCode, 0) << posted.output;
    // Not yet handed out: an acknowledgement now (a stale one, or a HEAD) takes nothing.
    EXPECT_EQ(Server().Send("HEAD", noticePath, "", token).status, 405);
    EXPECT_EQ(Server().Get(notifyPath, token).body, "0");

    reply = Server().Get(noticePath, token);
    ASSERT_EQ(reply.status, 200);
    // Sent whole; the game's reader keeps what comes before the first comma.
    EXPECT_EQ(reply.body, "[" + std::to_string(id) + ",1,\"Hello, your payment is sent\"]");
    const auto reading = ReadNotice(reply.body);
    EXPECT_TRUE(reading.shown);
    EXPECT_EQ(reading.text, "Hello");

    EXPECT_EQ(Server().Get(notifyPath, token).body, "1");
    EXPECT_FALSE(ReadNotice(Server().Get(noticePath, token).body).shown);
    EXPECT_EQ(Server().Get(notifyPath, token).body, "0");
    EXPECT_EQ(Server().Get("/public/api/notify/0", token).status, 401);
    EXPECT_EQ(Server().Get("/public/api/notification_msg/0", token).status, 401);
}

TEST_P(ServerProtocol, LogsEachRequestWithoutTheAddressOrAnySecret) {
    const auto created = Server().Post("/public/api/store?", PersonBody("private.person@example.com"));
    ASSERT_EQ(created.status, 200);
    ASSERT_EQ(Server().Get("/public/api/display_email/private.person@example.com").status, 200);
    const std::string code = LatestCode(MailFolder(), "private.person@example.com");
    const auto confirmed =
        Server().Post("/public/api/confirm?", ConfirmationBody("private.person@example.com", code));
    ASSERT_EQ(confirmed.status, 200);
    ASSERT_EQ(Server().Get("/public/api/display/%0aforged%20line").status, 400);
    Server().Stop();
    const std::string log = Server().Log();
    for (const auto& secret : {created.deviceToken, confirmed.deviceToken, code}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
    }
    // Stored as digests only.
    auto db = Database().Open(1);
    sql::Transact(*db, sql::Access::Read, [&](sql::Session& session) {
        for (const auto& row : session.Query("SELECT token_digest FROM devices")) {
            EXPECT_NE(row.Text(0), created.deviceToken);
            EXPECT_NE(row.Text(0), confirmed.deviceToken);
        }
        EXPECT_TRUE(session.Query("SELECT code_digest FROM codes").empty()) << "a used code is gone";
        return true;
    });
    EXPECT_NE(log.find("POST /public/api/store 200"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /public/api/display_email/<address> 200"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /public/api/display/\\x0aforged line 400"), std::string::npos) << log;
    EXPECT_EQ(log.find("private.person"), std::string::npos) << log;
}

VELMORA_INSTANTIATE_FOR_ENGINES(ServerProtocol);

}  // namespace
}  // namespace velmora::server::test
