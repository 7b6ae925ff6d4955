// Who may act for an account, against the real server: the device token on every request that
// names one, the mailed code that proves an address and binds a device, the limits per client
// address and per account, and the ways in that worked while an id or an address was enough.
#include <cstdlib>
#include <map>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "client_reader.h"
#include "raw_connection.h"
#include "server/credit_policy.h"
#include "server_test_support.h"

namespace velmora::server::test {
namespace {

std::string Path(const char* name, std::int32_t id) {
    return std::string("/public/api/") + name + std::to_string(id);
}

class ServerAccountSecurity : public RunningServerTest {
  protected:
    // A victim with $10 and more credited, a proved address, a notice waiting; and an attacker
    // with an account (and a token) of its own.
    void SetUp() override {
        RunningServerTest::SetUp();
        if (IsSkipped()) return;
        victim = AccountRegisteredAgo("victim@example.com", 800'000, /*proved=*/true);
        auto db = Database().Open(1);
        EarningsStore store(*db);
        ASSERT_EQ(
            store.RecordUpload(victim.id, kCashOutMinimumSeconds + 500, WallMs() - 100'000'000)->playSeconds,
            kCashOutMinimumSeconds + 500);
        ASSERT_TRUE(store.PostNotice(victim.id, "Your payment is on its way", WallMs()));
        attacker = RegisteredThroughServer("attacker@example.com");
        before = store.FindAccount(victim.id);
    }

    // The victim's account is as it was: no cash-out, no credit, the notice still waiting.
    void ExpectVictimUntouched() {
        auto db = Database().Open(1);
        EarningsStore store(*db);
        const auto now = store.FindAccount(victim.id);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->playSeconds, before->playSeconds);
        EXPECT_EQ(now->lastUploadAtMs, before->lastUploadAtMs);
        EXPECT_FALSE(now->cashOutPending);
        EXPECT_TRUE(store.ListCashOuts(true).empty());
        const auto notice = Server().Get(Path("notification_msg/", victim.id), victim.token);
        EXPECT_EQ(ReadNotice(notice.body).text, "Your payment is on its way")
            << "the owner still gets the notice";
    }

    TestAccount victim;
    TestAccount attacker;
    std::optional<Account> before;
};

TEST_P(ServerAccountSecurity, EveryRequestNamingAnAccountNeedsTheTokenOfOneOfItsDevices) {
    const std::string cashOutBody = UpdatingPersonBody(victim.id, 0, "0");
    struct Attempt {
        const char* what;
        const char* method;
        std::string path;
        std::string body;
    };
    const Attempt attempts[] = {
        {"read by id", "GET", Path("display/", victim.id), ""},
        {"cash-out by id", "POST", Path("update_cashOut/", victim.id), cashOutBody},
        {"notice fetched", "GET", Path("notification_msg/", victim.id), ""},
        {"notice acknowledged", "GET", Path("notify/", victim.id), ""},
        {"upload", "POST", "/public/api/update?", UpdatingPersonBody(victim.id, 2'000'000)},
        {"history", "GET", Path("history/", victim.id), ""},
    };
    const std::string forged = NewDeviceToken();
    const std::pair<const char*, std::string> credentials[] = {
        {"no token", ""},
        {"another account's token", attacker.token},
        {"a made-up token", forged},
        {"the digest the server stores", Sha256Hex(victim.token)},
    };
    for (const auto& attempt : attempts) {
        for (const auto& [who, token] : credentials) {
            const auto reply = Server().Send(attempt.method, attempt.path, attempt.body, token);
            EXPECT_EQ(reply.status, 401) << attempt.what << " with " << who << ": " << reply.body;
            EXPECT_EQ(reply.body.find("victim"), std::string::npos) << attempt.what << " with " << who;
        }
    }
    // Other schemes or a token glued to its scheme are no token at all.
    for (const std::string& header : {"Basic " + victim.token, "Bearer" + victim.token, victim.token}) {
        httplib::Client client("127.0.0.1", Server().Port());
        const auto reply = client.Get(Path("display/", victim.id), {{"Authorization", header}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 401) << header.substr(0, 8);
    }
    ExpectVictimUntouched();

    // The owner's token works for every one of them, the scheme in any case.
    httplib::Client client("127.0.0.1", Server().Port());
    const auto owner = client.Get(Path("display/", victim.id), {{"Authorization", "bearer " + victim.token}});
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->status, 200);
    EXPECT_EQ(ReadSignIn(owner->body)->email, "victim@example.com");
}

// Uploads of 0 sent in a stream by someone who knows the id, so that the owner's next upload finds
// no real time left to credit.
TEST_P(ServerAccountSecurity, AZeroUploadFloodInAnotherAccountsNameIsRefused) {
    for (int i = 0; i < 50; ++i) {
        const auto reply = Server().Post("/public/api/update?", UpdatingPersonBody(victim.id, 0),
                                         i % 2 ? attacker.token : std::string());
        ASSERT_EQ(reply.status, 401) << i;
    }
    ExpectVictimUntouched();
    // The owner's upload still gets the real time it is owed.
    const auto owner = Server().Post("/public/api/update?",
                                     UpdatingPersonBody(victim.id, before->playSeconds + 600), victim.token);
    ASSERT_EQ(owner.status, 200);
    EXPECT_EQ(IntegerEntry(Cleaned(ReplyEntries(owner.body).at(1), {Clean::Trim})), 600);
}

TEST_P(ServerAccountSecurity, AnAddressAloneNeitherRevealsNorBindsTheAccount) {
    // The look-up that used to answer the id now mails the owner a code and says only that.
    const auto looked = Server().Get("/public/api/display_email/victim@example.com");
    ASSERT_EQ(looked.status, 200);
    EXPECT_EQ(looked.body, "\"codesent\"");
    EXPECT_EQ(looked.body.find(std::to_string(victim.id)), std::string::npos);
    EXPECT_EQ(looked.deviceToken, "");

    // Guessing the code: each wrong one costs a try, and the fifth ends the code, so that the
    // right one is refused afterwards too.
    const std::string code = LatestCode(MailFolder(), "victim@example.com");
    ASSERT_EQ(code.size(), 6u);
    const std::string wrong = code == "000000" ? "000001" : "000000";
    for (int attempt = 1; attempt <= kCodeTries; ++attempt) {
        const auto guess =
            Server().Post("/public/api/confirm?", ConfirmationBody("victim@example.com", wrong));
        EXPECT_EQ(guess.status, 403) << "try " << attempt;
        EXPECT_EQ(guess.deviceToken, "");
    }
    EXPECT_EQ(Server().Post("/public/api/confirm?", ConfirmationBody("victim@example.com", code)).status,
              403);
    // A code is for the address it went to; an unknown address answers as a wrong code does.
    EXPECT_EQ(Server().Post("/public/api/confirm?", ConfirmationBody("nobody@example.com", code)).status,
              403);
    ExpectVictimUntouched();

    // No look-up buys fresh tries while the account is in its back-off: the code stays ended.
    ASSERT_EQ(Server().Get("/public/api/display_email/victim@example.com").body, "\"codesent\"");
    EXPECT_EQ(LatestCode(MailFolder(), "victim@example.com"), code);
    EXPECT_EQ(Server().Post("/public/api/confirm?", ConfirmationBody("victim@example.com", code)).status,
              403);

    // After it, a fresh code, typed back in time, binds the device that typed it.
    EndCodeBackOff(Database(), victim.id);
    ASSERT_EQ(Server().Get("/public/api/display_email/VICTIM@example.com").body, "\"codesent\"");
    const std::string fresh = LatestCode(MailFolder(), "victim@example.com");
    const auto confirmed =
        Server().Post("/public/api/confirm?", ConfirmationBody("victim@example.com", fresh));
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    EXPECT_EQ(ReadVerification(confirmed.body)->id, victim.id);
    EXPECT_EQ(Server().Get(Path("display/", victim.id), confirmed.deviceToken).status, 200);
    // Used once.
    EXPECT_EQ(Server().Post("/public/api/confirm?", ConfirmationBody("victim@example.com", fresh)).status,
              403);
}

TEST_P(ServerAccountSecurity, WhoRegistersSomeoneElsesAddressLosesTheDeviceOnceTheOwnerProvesIt) {
    const auto squatter = RegisteredThroughServer("owner@example.com");
    ASSERT_EQ(Server().Get(Path("display/", squatter.id), squatter.token).status, 200);
    // Earned, but no cash-out before the address is proved.
    const auto cashOut = Server().Post(Path("update_cashOut/", squatter.id),
                                       UpdatingPersonBody(squatter.id, 0, "0"), squatter.token);
    ASSERT_EQ(cashOut.status, 200);
    EXPECT_EQ(cashOut.body, "\"confirmemail\"");

    // The owner, told "You are Already Registered", looks the address up and types the code.
    ASSERT_EQ(Server().Get("/public/api/display_email/owner@example.com").body, "\"codesent\"");
    const auto owner =
        Server().Post("/public/api/confirm?",
                      ConfirmationBody("owner@example.com", LatestCode(MailFolder(), "owner@example.com")));
    ASSERT_EQ(owner.status, 200) << owner.body;
    EXPECT_EQ(Server().Get(Path("display/", squatter.id), owner.deviceToken).status, 200);
    EXPECT_EQ(Server().Get(Path("display/", squatter.id), squatter.token).status, 401);
}

TEST_P(ServerAccountSecurity, TheRegisteringDeviceConfirmsWithItsOwnTokenAndStaysOneDevice) {
    const auto account = RegisteredThroughServer("one@example.com");
    const auto confirmed = Server().Post(
        "/public/api/confirm?",
        ConfirmationBody("one@example.com", LatestCode(MailFolder(), "one@example.com")), account.token);
    ASSERT_EQ(confirmed.status, 200);
    // The token is renewed, not doubled.
    EXPECT_EQ(Server().Get(Path("display/", account.id), account.token).status, 401);
    EXPECT_EQ(Server().Get(Path("display/", account.id), confirmed.deviceToken).status, 200);
    auto db = Database().Open(1);
    EXPECT_EQ(EarningsStore(*db).SignalsOf(account.id, WallMs()).devices, 1);
}

// A device bound by whoever read the owner's mail once (a stolen phone, a shared mailbox) keeps
// signing in after the owner proves the address again; the owner sees every device, when it was
// bound and last used, and signs out all but the one in hand.
TEST_P(ServerAccountSecurity, TheOwnerSeesTheDevicesAndSignsOutTheOthers) {
    EndCodeBackOff(Database(), victim.id);
    ASSERT_EQ(Server().Get("/public/api/display_email/victim@example.com").body, "\"codesent\"");
    const auto stolen =
        Server().Post("/public/api/confirm?",
                      ConfirmationBody("victim@example.com", LatestCode(MailFolder(), "victim@example.com")));
    ASSERT_EQ(stolen.status, 200) << stolen.body;
    ASSERT_EQ(Server().Get(Path("display/", victim.id), stolen.deviceToken).status, 200);

    const auto listed = Server().Get(Path("devices/", victim.id), victim.token);
    ASSERT_EQ(listed.status, 200) << listed.body;
    const auto devices = nlohmann::json::parse(listed.body)["devices"];
    ASSERT_EQ(devices.size(), 2u) << listed.body;
    // The owner's device was bound 800,000 s ago and is seen now; the other one was bound now.
    const std::int64_t now = WallMs();
    EXPECT_TRUE(devices[0]["this_device"]);
    EXPECT_LT(devices[0]["bound_at_ms"].get<std::int64_t>(), now - 700'000'000);
    EXPECT_GT(devices[0]["last_seen_ms"].get<std::int64_t>(), now - 60'000);
    EXPECT_FALSE(devices[1]["this_device"]);
    EXPECT_GT(devices[1]["bound_at_ms"].get<std::int64_t>(), now - 60'000);
    // Nobody else sees them.
    EXPECT_EQ(Server().Get(Path("devices/", victim.id), attacker.token).status, 401);
    EXPECT_EQ(Server().Post(Path("sign_out_others/", victim.id), "", attacker.token).status, 401);

    const auto signedOut = Server().Post(Path("sign_out_others/", victim.id), "", victim.token);
    ASSERT_EQ(signedOut.status, 200) << signedOut.body;
    EXPECT_EQ(signedOut.body, "1");
    EXPECT_EQ(Server().Get(Path("display/", victim.id), stolen.deviceToken).status, 401);
    EXPECT_EQ(Server().Get(Path("display/", victim.id), victim.token).status, 200);
    EXPECT_EQ(
        nlohmann::json::parse(Server().Get(Path("devices/", victim.id), victim.token).body)["devices"].size(),
        1u);
}

VELMORA_INSTANTIATE_FOR_ENGINES(ServerAccountSecurity);

// The limits of one client address, at their defaults.
class ServerLimits : public RunningServerTest {};

TEST_P(ServerLimits, TwoHundredRegistrationsFromOneAddressMakeTen) {
    int created = 0, refused = 0;
    for (int i = 0; i < 200; ++i) {
        const auto reply =
            Server().Post("/public/api/store?", PersonBody("farm" + std::to_string(i) + "@example.com"));
        if (reply.status == 200 && ReadRegistration(reply.body)->successMessage) ++created;
        if (reply.status == 429) ++refused;
    }
    EXPECT_EQ(created, 10);
    EXPECT_EQ(refused, 190);
    EXPECT_EQ(Accounts().size(), 10u);
}

TEST_P(ServerLimits, LookUpsAndCodesAreThirtyAMinute) {
    AccountRegisteredAgo("ann@example.com", 10);
    int answered = 0;
    for (int i = 0; i < 20; ++i)
        answered += Server().Get("/public/api/display_email/ann@example.com").status == 200;
    for (int i = 0; i < 20; ++i) {
        answered +=
            Server().Post("/public/api/confirm?", ConfirmationBody("ann@example.com", "123456")).status ==
            403;
    }
    EXPECT_EQ(answered, 30);
    EXPECT_EQ(Server().Get("/public/api/display_email/nobody@example.com").status, 429);
    // One mail: the account's back-off held back the codes of the other nineteen look-ups.
    EXPECT_EQ(velmora::test::MailsUnder(MailFolder()).size(), 1u);
}

TEST_P(ServerLimits, AnAccountHasAtMostFiveDevices) {
    const auto ann = AccountRegisteredAgo("ann@example.com", 10);
    std::vector<int> statuses;
    for (int device = 0; device < 7; ++device) {
        EndCodeBackOff(Database(), ann.id);
        Server().Get("/public/api/display_email/ann@example.com");
        const auto confirmed =
            Server().Post("/public/api/confirm?",
                          ConfirmationBody("ann@example.com", LatestCode(MailFolder(), "ann@example.com")));
        statuses.push_back(confirmed.status);
    }
    // The registering device was dropped when the address was first proved: five new ones fit.
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 200, 200, 403, 403}));
}

// The status of one request sent from the loopback address `source`, as a client machine with
// many addresses (or a botnet) sends it.
int StatusFrom(int port, const std::string& source, const std::string& method, const std::string& path,
               const std::string& body = {}) {
    RawConnection connection(port, source);
    if (!connection.Connected() || !connection.Send(HttpRequest(method, path, body, "Connection: close\r\n")))
        return -1;
    return ReplyStatus(connection.ReadReply(std::chrono::milliseconds(5000)));
}

std::int64_t AuditCount(TestDatabase& database, std::int32_t id, const std::string& event,
                        const std::string& detail) {
    auto db = database.Open(1);
    std::int64_t count = 0;
    for (const auto& entry : EarningsStore(*db).AuditOf(id))
        count += entry.event == event && (detail.empty() || entry.detail == detail);
    return count;
}

// From 150 client addresses, each far within its own limit, look-ups and guesses at one account:
// one code is mailed, five guesses are weighed and the rest find no code; even the right code is
// refused then, and the account keeps its one device.
// ctest labels: slow
TEST_P(ServerLimits, ManyAddressesNeitherGuessTheCodeNorFloodTheOwnersMail) {
    const auto owner = AccountRegisteredAgo("victim@example.com", 800'000, /*proved=*/true);
    ASSERT_EQ(Server().Get("/public/api/display_email/victim@example.com").body, "\"codesent\"");
    const std::string code = LatestCode(MailFolder(), "victim@example.com");
    ASSERT_EQ(code.size(), 6u);
    std::map<int, int> statuses;
    int guess = 0;
    for (int i = 0; i < 150; ++i) {
        const std::string source = "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(2 + i % 250);
        ++statuses[StatusFrom(Server().Port(), source, "GET",
                              "/public/api/display_email/victim@example.com")];
        for (int j = 0; j < 3; ++j) {
            std::string wrong = std::to_string(100000 + guess++);
            if (wrong == code) wrong = std::to_string(100000 + guess++);
            ++statuses[StatusFrom(Server().Port(), source, "POST", "/public/api/confirm?",
                                  ConfirmationBody("victim@example.com", wrong))];
        }
    }
    // Every look-up answered "codesent", every guess 403; no address reached its own limit.
    EXPECT_EQ(statuses, (std::map<int, int>{{200, 150}, {403, 450}}));
    EXPECT_EQ(velmora::test::MailsUnder(MailFolder()).size(), 1u);
    EXPECT_EQ(AuditCount(Database(), owner.id, "confirmation", "refused: wrong code"), kCodeTries);
    EXPECT_EQ(AuditCount(Database(), owner.id, "code held back", ""), 150);
    EXPECT_EQ(Server().Post("/public/api/confirm?", ConfirmationBody("victim@example.com", code)).status,
              403);
    auto db = Database().Open(1);
    EXPECT_EQ(EarningsStore(*db).SignalsOf(owner.id, WallMs()).devices, 1);
    EXPECT_EQ(Server().Get(Path("display/", owner.id), owner.token).status, 200);

    // The operator's view names the account, its refused guesses and the addresses behind them.
    const auto report = Operator({"attacks"});
    ASSERT_EQ(report.exitCode, 0) << report.output;
    const auto at = report.output.find(std::to_string(owner.id) + " ");
    ASSERT_NE(at, std::string::npos) << report.output;
    const auto line = report.output.substr(at, report.output.find('\n', at) - at);
    EXPECT_NE(line.find("victim@example.com"), std::string::npos) << report.output;
    EXPECT_NE(line.find(" 5 "), std::string::npos) << report.output;
}

// Uploads of one account, from any device and address: ten a minute, then 429 with nothing
// credited, so that the daily cap's sum over a day of uploads stays small.
TEST_P(ServerLimits, AnAccountUploadsTenTimesAMinute) {
    const auto account = AccountRegisteredAgo("ann@example.com", 86'400, /*proved=*/true);
    std::map<int, int> statuses;
    for (int i = 0; i < 15; ++i) {
        ++statuses[Server()
                       .Post("/public/api/update?", UpdatingPersonBody(account.id, 10 * (i + 1)),
                             account.token)
                       .status];
    }
    EXPECT_EQ(statuses, (std::map<int, int>{{200, 10}, {429, 5}}));
    EXPECT_EQ(AuditCount(Database(), account.id, "upload", ""), 10);
    EXPECT_EQ(Accounts().front().playSeconds, 100);
}

// Two server processes on one database count one client address together.
TEST_P(ServerLimits, TwoProcessesShareTheLimitsOfAnAddress) {
    ServerProcess second(Database().Url(), Database().Folder() / "second.log",
                         {"--mail-dir", MailFolder().string()});
    int created = 0, refused = 0;
    for (int i = 0; i < 30; ++i) {
        const int port = i % 2 ? second.Port() : Server().Port();
        const int status = StatusFrom(port, "127.0.0.77", "POST", "/public/api/store?",
                                      PersonBody("shared" + std::to_string(i) + "@example.com"));
        created += status == 200;
        refused += status == 429;
    }
    EXPECT_EQ(created, 10);
    EXPECT_EQ(refused, 20);
    EXPECT_EQ(second.Stop(), 0);
}

VELMORA_INSTANTIATE_FOR_ENGINES(ServerLimits);

// The daily cap and the ledger: uploads against the real server's clock, on an account whose
// registration lies two days back.
class ServerLedger : public RunningServerTest {
  protected:
    std::vector<std::string> ExtraArguments() const override { return {"--daily-cap-hours", "1"}; }
};

TEST_P(ServerLedger, TheDailyCapHoldsBackPlayAndTheHistoryTellsWhy) {
    const auto account = AccountRegisteredAgo("ann@example.com", 2 * 86'400, /*proved=*/true);
    const auto upload = [&](std::int64_t total) {
        const auto reply =
            Server().Post("/public/api/update?", UpdatingPersonBody(account.id, total), account.token);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return IntegerEntry(Cleaned(ReplyEntries(reply.body).at(1), {Clean::Trim}));
    };
    EXPECT_EQ(upload(1800), 1800);
    EXPECT_EQ(upload(5400), 1800) << "an hour a day";
    EXPECT_EQ(upload(5400), 0);
    // Claimed far beyond the two days the account has existed.
    EXPECT_EQ(upload(900'000), 0);

    const auto reply = Server().Get(Path("history/", account.id), account.token);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto history = nlohmann::json::parse(reply.body);
    EXPECT_EQ(history["play_seconds"], 3600);
    EXPECT_EQ(history["balance"], "0.060000");
    const auto& uploads = history["uploads"];
    ASSERT_EQ(uploads.size(), 4u);
    // Newest first.
    EXPECT_EQ(uploads[0]["claimed_seconds"], 900'000 - 3600);
    EXPECT_EQ(uploads[0]["reason"], "over the daily cap");
    EXPECT_EQ(uploads[2]["claimed_seconds"], 3600);
    EXPECT_EQ(uploads[2]["credited_seconds"], 1800);
    EXPECT_EQ(uploads[2]["reason"], "over the daily cap");
    EXPECT_EQ(uploads[3]["credited_seconds"], 1800);
    EXPECT_EQ(uploads[3]["reason"], "");
    EXPECT_TRUE(history["cash_outs"].empty());
    // 3600 s in two days: the missing 596,400 s take 331 days at that pace.
    EXPECT_EQ(history["seconds_to_minimum"], 596'400LL * 2 * 86'400 / 3600);
    EXPECT_EQ(Server().Get(Path("history/", account.id), "").status, 401);
}

TEST_P(ServerLedger, TheHistoryShowsCashOutsAndTheOperatorSeesTheTrail) {
    const auto rich = AccountRegisteredAgo("rich@example.com", 800'000, /*proved=*/true);
    {
        auto db = Database().Open(1);
        EarningsStore store(*db);
        ASSERT_EQ(store.RecordUpload(rich.id, kCashOutMinimumSeconds, WallMs() - 100'000'000)->playSeconds,
                  kCashOutMinimumSeconds);
    }
    ASSERT_EQ(
        Server().Post(Path("update_cashOut/", rich.id), UpdatingPersonBody(rich.id, 0, "0"), rich.token).body,
        "1");
    auto history = nlohmann::json::parse(Server().Get(Path("history/", rich.id), rich.token).body);
    ASSERT_EQ(history["cash_outs"].size(), 1u);
    EXPECT_EQ(history["cash_outs"][0]["state"], "pending");
    EXPECT_EQ(history["cash_outs"][0]["amount"], "10.000000");
    EXPECT_EQ(history["balance_seconds"], 0);

    ASSERT_EQ(Operator({"settle", "--account", std::to_string(rich.id), "--operator", "maria", "--reference",
                        "bank-77"})
                  .exitCode,
              0);
    ASSERT_EQ(Operator({"notice", "--account", std::to_string(rich.id), "--text", "Paid"}).exitCode, 0);
    history = nlohmann::json::parse(Server().Get(Path("history/", rich.id), rich.token).body);
    EXPECT_EQ(history["cash_outs"][0]["state"], "paid");
    EXPECT_TRUE(history["cash_outs"][0]["settled_at_ms"].is_number());

    const auto audit = Operator({"audit", std::to_string(rich.id)});
    ASSERT_EQ(audit.exitCode, 0) << audit.output;
    // Every step, in order.
    std::size_t at = 0;
    for (const char* line :
         {"registration", "code mailed", "confirmation", "upload", "cash-out request", "accepted: $10.000000",
          "settlement", "by maria, reference bank-77", "notice posted"}) {
        const auto found = audit.output.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " in\n" << audit.output;
        if (found != std::string::npos) at = found;
    }
}

TEST_P(ServerLedger, TheCashOutListingShowsWhatAReviewerNeeds) {
    // Three accounts registered from one address, one of them credited around the clock.
    const auto farmed = AccountRegisteredAgo("farm1@example.com", 3000, /*proved=*/true);
    AccountRegisteredAgo("farm2@example.com", 3000);
    AccountRegisteredAgo("farm3@example.com", 3000);
    {
        auto db = Database().Open(1);
        EarningsStore store(*db);
        // As if the account had been credited every second of its life.
        sql::Transact(*db, sql::Access::Write, [&](sql::Session& session) {
            return session.Execute("UPDATE accounts SET play_seconds = $2 WHERE id = $1",
                                   {farmed.id, std::int64_t{kCashOutMinimumSeconds}});
        });
        ASSERT_EQ(store.RequestCashOut(farmed.id, WallMs()), CashOutOutcome::Accepted);
    }
    const auto listing = Operator({"cashouts"});
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    const auto row = listing.output.substr(listing.output.find("farm1@example.com"));
    const auto line = row.substr(0, row.find('\n'));
    // One device, two other accounts at its address, and far more play than its age allows.
    EXPECT_NE(line.find(" 1        2       "), std::string::npos) << line;
    EXPECT_NE(line.find("%"), std::string::npos) << line;
    auto db = Database().Open(1);
    EXPECT_GE(EarningsStore(*db).SignalsOf(farmed.id, WallMs()).playPercentOfAge, 100);
}

// Two server processes whose machines' clocks are a day apart (the second one's a day less 5 s
// behind, through libfaketime) on one PostgreSQL: both read the database's clock, so the credit of
// one cannot drop out of the other's 24-hour window early and the daily cap is not credited twice.
// ctest labels: slow
TEST_P(ServerLedger, ProcessesWhoseClocksDifferKeepOneDailyCap) {
    if (GetParam() == Engine::Sqlite) GTEST_SKIP() << "a SQLite file is on one machine, with one clock";
    const char* const kFakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
    if (!std::filesystem::exists(kFakeTime)) GTEST_SKIP() << "libfaketime is not installed";
    const auto account = AccountRegisteredAgo("ann@example.com", 3 * 86'400, /*proved=*/true);
    // In the sanitizer build the preloaded library comes before the sanitizer's runtime, which
    // the runtime refuses unless told that the order is meant.
    const char* const sanitizerOptions = std::getenv("ASAN_OPTIONS");
    const std::string keptSanitizerOptions = sanitizerOptions ? sanitizerOptions : "";
    setenv("ASAN_OPTIONS", (keptSanitizerOptions + ":verify_asan_link_order=0").c_str(), 1);
    setenv("LD_PRELOAD", kFakeTime, 1);
    setenv("FAKETIME", "-86395", 1);
    setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    ServerProcess behind(Database().Url(), Database().Folder() / "behind.log",
                         {"--mail-dir", MailFolder().string(), "--daily-cap-hours", "1"});
    unsetenv("LD_PRELOAD");
    unsetenv("FAKETIME");
    unsetenv("FAKETIME_DONT_FAKE_MONOTONIC");
    if (sanitizerOptions) {
        setenv("ASAN_OPTIONS", keptSanitizerOptions.c_str(), 1);
    } else {
        unsetenv("ASAN_OPTIONS");
    }
    const auto credited = [&](const ServerProcess& server, std::int64_t total) {
        const auto reply =
            server.Post("/public/api/update?", UpdatingPersonBody(account.id, total), account.token);
        EXPECT_EQ(reply.status, 200) << reply.body << server.Log();
        return IntegerEntry(Cleaned(ReplyEntries(reply.body).at(1), {Clean::Trim}));
    };
    EXPECT_EQ(credited(behind, 3600), 3600);
    // By the clock of the process behind, its credit leaves the window within 5 s.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    EXPECT_EQ(credited(Server(), 7200), 0) << "an hour in any 24 hours, whichever process credits it";
    EXPECT_EQ(credited(behind, 7200), 0);
    EXPECT_EQ(behind.Stop(), 0);
}

VELMORA_INSTANTIATE_FOR_ENGINES(ServerLedger);

}  // namespace
}  // namespace velmora::server::test
