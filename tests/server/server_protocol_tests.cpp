// The real server on 127.0.0.1, spoken to as the game speaks, its replies read as the game reads
// them: registration, sign-in, verification, uploads, cash-out, notices, the request log.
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

    const auto again = Server().Post("/public/api/store?", PersonBody("ann.lee@EXAMPLE.com"));
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body, "[\"UnSuccessfully\",0]");
    EXPECT_TRUE(ReadRegistration(again.body)->alreadyRegistered);

    // A new account starts at zero: the 10 s and $0.001 the game proposes are not taken.
    const auto signIn = Server().Get("/public/api/display/" + std::to_string(id));
    ASSERT_EQ(signIn.status, 200) << signIn.body;
    const auto reading = ReadSignIn(signIn.body);
    ASSERT_TRUE(reading) << signIn.body;
    EXPECT_EQ(reading->email, "Ann.Lee@example.com");
    EXPECT_EQ(reading->playSeconds, 0);
    ASSERT_TRUE(reading->cash) << signIn.body;
    EXPECT_EQ(*reading->cash, 0.0f);
    EXPECT_EQ(reading->cashOutState, 0);

    const auto verified = Server().Get("/public/api/display_email/ann.lee@example.com");
    ASSERT_EQ(verified.status, 200);
    const auto verification = ReadVerification(verified.body);
    ASSERT_TRUE(verification) << verified.body;
    EXPECT_FALSE(verification->unknownAddress);
    EXPECT_EQ(verification->id, id);
    EXPECT_EQ(verification->email, "Ann.Lee@example.com");
    EXPECT_EQ(verification->playSeconds, 0);
    EXPECT_TRUE(verification->cash);

    const auto unknown = Server().Get("/public/api/display_email/nobody@example.com");
    ASSERT_EQ(unknown.status, 200);
    EXPECT_TRUE(ReadVerification(unknown.body)->unknownAddress);

    // The game signs in with id 0 when no account is bound; there is none.
    EXPECT_EQ(Server().Get("/public/api/display/0").status, 404);
}

TEST_P(ServerProtocol, CreditsUploadsOnlyAsFastAsRealTimePasses) {
    // Registered through the server just now: an hour of play cannot have happened since.
    const auto before = WallMs();
    const auto created = Server().Post("/public/api/store?", PersonBody("new@example.com"));
    const int fresh = *ReadRegistration(created.body)->id;
    const auto upload = Server().Post("/public/api/update?", UpdatingPersonBody(fresh, 3600));
    const auto elapsedSeconds = (WallMs() - before) / 1000 + 1;
    ASSERT_EQ(upload.status, 200) << upload.body;
    const auto entries = ReplyEntries(upload.body);
    ASSERT_EQ(entries.size(), 3u) << upload.body;
    EXPECT_LE(IntegerEntry(Cleaned(entries[1], {Clean::Trim})), elapsedSeconds);
    EXPECT_LE(ReadSignIn(Server().Get("/public/api/display/" + std::to_string(fresh)).body)->playSeconds,
              elapsedSeconds);

    // Registered 1000 s ago: 300 s of play fit.
    const auto registeredMs = WallMs() - 1000 * 1000;
    const auto id = AccountRegisteredAgo("ann@example.com", 1000);
    const std::string signInPath = "/public/api/display/" + std::to_string(id);
    auto reply = Server().Post("/public/api/update?", UpdatingPersonBody(id, 300, "99999.5"));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "[\"Successfully\",300,300]");
    // The cash follows the server's play time, not the cash the upload claimed.
    auto reading = ReadSignIn(Server().Get(signInPath).body);
    EXPECT_EQ(reading->playSeconds, 300);
    EXPECT_FLOAT_EQ(*reading->cash, 0.005f);

    // An absurd total right after: all play together held to the real time since registering.
    reply = Server().Post("/public/api/update?", UpdatingPersonBody(id, 2'000'000'000));
    const auto sinceRegistration = (WallMs() - registeredMs) / 1000 + 1;
    ASSERT_EQ(reply.status, 200);
    reading = ReadSignIn(Server().Get(signInPath).body);
    EXPECT_GE(reading->playSeconds, 1000);
    EXPECT_LE(reading->playSeconds, sinceRegistration);

    // A smaller total (a device that never signed in) takes nothing away.
    const int held = reading->playSeconds;
    reply = Server().Post("/public/api/update?", UpdatingPersonBody(id, 100));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "[\"Successfully\",0," + std::to_string(held) + "]");
    EXPECT_EQ(ReadSignIn(Server().Get(signInPath).body)->playSeconds, held);

    EXPECT_EQ(Server().Post("/public/api/update?", UpdatingPersonBody(0, 100)).status, 404);
}

TEST_P(ServerProtocol, CashOutWaitsForTheOperatorAndShowsAsPending) {
    // $10 of play credited long ago, and an account below the minimum.
    const auto rich = AccountRegisteredAgo("rich@example.com", 700'000);
    {
        auto db = Database().Open(1);
        EarningsStore store(*db);
        ASSERT_EQ(store.RecordUpload(rich, kCashOutMinimumSeconds, WallMs() - 50'000'000)->playSeconds,
                  kCashOutMinimumSeconds);
    }
    const auto poor = AccountRegisteredAgo("poor@example.com", 5000);
    ASSERT_EQ(Server().Post("/public/api/update?", UpdatingPersonBody(poor, 4000)).status, 200);

    const auto cashOutPath = [](int id) { return "/public/api/update_cashOut/" + std::to_string(id); };
    const auto stateOf = [&](int id) {
        return ReadSignIn(Server().Get("/public/api/display/" + std::to_string(id)).body)->cashOutState;
    };

    auto reply = Server().Post(cashOutPath(poor), UpdatingPersonBody(poor, 0, "0"));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "0");
    EXPECT_EQ(stateOf(poor), 0);

    reply = Server().Post(cashOutPath(rich), UpdatingPersonBody(rich, 0, "0"));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "1");
    EXPECT_EQ(stateOf(rich), 2);
    // Sent again while it waits: still accepted, still one request.
    EXPECT_EQ(Server().Post(cashOutPath(rich), UpdatingPersonBody(rich, 0, "0")).body, "1");

    const auto listing = Operator({"cashouts"});
    EXPECT_EQ(listing.exitCode, 0) << listing.output;
    EXPECT_NE(listing.output.find("rich@example.com"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("10.000000"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("1 request"), std::string::npos) << listing.output;

    const auto settled = Operator({"settle", "--account", std::to_string(rich)});
    EXPECT_EQ(settled.exitCode, 0) << settled.output;
    EXPECT_NE(settled.output.find("$10.000000"), std::string::npos) << settled.output;
    EXPECT_EQ(stateOf(rich), 0);
    // The balance was paid: no second cash-out of the same play.
    EXPECT_EQ(Server().Post(cashOutPath(rich), UpdatingPersonBody(rich, 0, "0")).body, "0");
    EXPECT_EQ(Operator({"settle", "--account", std::to_string(rich)}).exitCode, 1);

    EXPECT_EQ(Server().Post(cashOutPath(rich), UpdatingPersonBody(poor, 0, "0")).status, 400);
    EXPECT_EQ(Server().Post(cashOutPath(0), UpdatingPersonBody(0, 0, "0")).status, 404);
}

TEST_P(ServerProtocol, DeliversANoticeOnceAndAcknowledgesIt) {
    const int id =
        *ReadRegistration(Server().Post("/public/api/store?", PersonBody("ann@example.com")).body)->id;
    const std::string noticePath = "/public/api/notification_msg/" + std::to_string(id);
    const std::string notifyPath = "/public/api/notify/" + std::to_string(id);

    auto reply = Server().Get(noticePath);
    ASSERT_EQ(reply.status, 200);
    EXPECT_FALSE(ReadNotice(reply.body).shown);

    const auto posted =
        Operator({"notice", "--account", std::to_string(id), "--text", "Hello, your payment is sent"});
    ASSERT_EQ(posted.exitCode, 0) << posted.output;
    // Not yet handed out: an acknowledgement now (a stale one, or a HEAD) takes nothing.
    EXPECT_EQ(Server().Send("HEAD", noticePath, "").status, 405);
    EXPECT_EQ(Server().Get(notifyPath).body, "0");

    reply = Server().Get(noticePath);
    ASSERT_EQ(reply.status, 200);
    // Sent whole; the game's reader keeps what comes before the first comma.
    EXPECT_EQ(reply.body, "[" + std::to_string(id) + ",1,\"Hello, your payment is sent\"]");
    const auto reading = ReadNotice(reply.body);
    EXPECT_TRUE(reading.shown);
    EXPECT_EQ(reading.text, "Hello");

    EXPECT_EQ(Server().Get(notifyPath).body, "1");
    EXPECT_FALSE(ReadNotice(Server().Get(noticePath).body).shown);
    EXPECT_EQ(Server().Get(notifyPath).body, "0");
    EXPECT_EQ(Server().Get("/public/api/notify/0").status, 404);
    EXPECT_EQ(Server().Get("/public/api/notification_msg/0").status, 404);
}

TEST_P(ServerProtocol, LogsEachRequestWithoutTheAddress) {
    ASSERT_EQ(Server().Post("/public/api/store?", PersonBody("private.person@example.com")).status, 200);
    ASSERT_EQ(Server().Get("/public/api/display_email/private.person@example.com").status, 200);
    ASSERT_EQ(Server().Get("/public/api/display/%0aforged%20line").status, 400);
    Server().Stop();
    const std::string log = Server().Log();
    EXPECT_NE(log.find("POST /public/api/store 200"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /public/api/display_email/<address> 200"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /public/api/display/\\x0aforged line 400"), std::string::npos) << log;
    EXPECT_EQ(log.find("private.person"), std::string::npos) << log;
}

VELMORA_INSTANTIATE_FOR_ENGINES(ServerProtocol);

}  // namespace
}  // namespace velmora::server::test
