// The earnings storage on SQLite and PostgreSQL, with the clock stepped by hand: registration, the
// credit rule over a run of uploads, cash-outs, notices, and writers racing on one account.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "server/credit_policy.h"
#include "server/earnings_store.h"
#include "server_test_support.h"
#include "test_database.h"

namespace velmora::server {
namespace {

using test::EngineTest;

constexpr std::int64_t kStart = 1'700'000'000'000;  // ms; any fixed moment

std::int64_t At(std::int64_t seconds) {
    return kStart + seconds * 1000;
}

class ServerStore : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        db_ = Database().Open();
        store_.emplace(*db_);
    }
    EarningsStore& Store() { return *store_; }
    std::int32_t NewAccount(const std::string& email, std::int64_t atMs = kStart) {
        const auto registration = Store().Register(2, email, atMs);
        EXPECT_EQ(registration.outcome, RegisterOutcome::Created);
        return registration.id;
    }

    std::unique_ptr<sql::Database> db_;
    std::optional<EarningsStore> store_;
};

TEST_P(ServerStore, RegistersAnAddressOnce) {
    const auto first = Store().Register(2, "Ann@Example.com", kStart);
    ASSERT_EQ(first.outcome, RegisterOutcome::Created);
    EXPECT_GE(first.id, 1);

    // The same address in another case is the same account.
    const auto again = Store().Register(2, "ann@example.COM", At(5));
    EXPECT_EQ(again.outcome, RegisterOutcome::EmailTaken);
    EXPECT_EQ(again.id, first.id);

    const auto account = Store().FindAccountByEmail("ANN@EXAMPLE.COM");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->id, first.id);
    EXPECT_EQ(account->email, "Ann@Example.com");
    EXPECT_EQ(account->gameId, 2);
    EXPECT_EQ(account->playSeconds, 0);
    EXPECT_EQ(account->registeredAtMs, kStart);
    EXPECT_EQ(account->lastUploadAtMs, kStart);
    EXPECT_FALSE(account->cashOutPending);
    EXPECT_EQ(Store().ListAccounts().size(), 1u);
    EXPECT_FALSE(Store().FindAccountByEmail("bob@example.com"));
    EXPECT_FALSE(Store().FindAccount(first.id == 1 ? 2 : 1));
}

// Values are bound, never spliced: text that would be SQL is stored and found as plain text.
TEST_P(ServerStore, KeepsSqlTextAsPlainText) {
    const std::string hostile = "x'); DROP TABLE accounts; --@a.com";
    const auto id = NewAccount(hostile);
    const auto account = Store().FindAccountByEmail(hostile);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->id, id);
    EXPECT_EQ(account->email, hostile);
    EXPECT_FALSE(Store().FindAccountByEmail("' OR '1'='1"));
    ASSERT_TRUE(Store().PostNotice(id, "'; DELETE FROM notices; --", kStart));
    EXPECT_EQ(Store().NextNotice(id, kStart).notice->text, "'; DELETE FROM notices; --");
    EXPECT_EQ(Store().ListAccounts().size(), 1u);
}

struct UploadStep {
    std::int64_t atSeconds;  // since the registration
    std::int64_t claimedTotal;
    std::int64_t credited;
    std::int64_t total;
};

// One account's uploads, in order: the game sends its running total each time. The anchor moves
// on by the seconds credited only, so the play credited never outgrows the time since registering.
TEST_P(ServerStore, CreditsUploadsUnderTheWallClockCap) {
    const auto id = NewAccount("ann@example.com");
    const UploadStep steps[] = {
        {100, 50, 50, 50},    // 50 s of play in the first 100 s; the anchor moves to 50 s
        {100, 50, 0, 50},     // the same upload again
        {120, 500, 70, 120},  // 70 s since the anchor: capped
        {130, 0, 0, 120},     // uploads of 0 credit nothing and leave the anchor where it was
        {131, 0, 0, 120},
        {400, 500, 280, 400},  // the same total retried later gets the rest: 280 s since the anchor
        {1000, 200, 0, 400},   // a smaller total: nothing, and nothing taken away
        {1000, 1000, 600, 1000},
        {500, 2000, 0, 1000},                     // the clock stepped back behind the anchor: nothing
        {1100, 2000, 100, 1100},                  // 100 s after the anchor, not after the step back
        {90'000, 2'147'483'647, 88'900, 90'000},  // an absurd total is held to the clock
    };
    for (const auto& step : steps) {
        const auto upload = Store().RecordUpload(id, step.claimedTotal, At(step.atSeconds));
        ASSERT_TRUE(upload);
        EXPECT_EQ(upload->creditedSeconds, step.credited)
            << "at " << step.atSeconds << " s, total " << step.claimedTotal;
        EXPECT_EQ(upload->playSeconds, step.total) << "at " << step.atSeconds << " s";
        const auto account = Store().FindAccount(id);
        EXPECT_EQ(account->playSeconds, step.total);
        EXPECT_EQ(account->lastUploadAtMs, kStart + step.total * 1000) << "at " << step.atSeconds << " s";
    }
}

// Uploads of 0 sent to someone else's id as fast as the server takes them: the owner's real upload
// still gets the whole time since its previous one.
TEST_P(ServerStore, UploadsThatCreditNothingDoNotEatTheOwnersTime) {
    const auto id = NewAccount("ann@example.com");
    for (std::int64_t ms = 300; ms < 20'000; ms += 300) {
        ASSERT_EQ(Store().RecordUpload(id, 0, kStart + ms)->creditedSeconds, 0);
    }
    EXPECT_EQ(Store().RecordUpload(id, 20, At(20))->creditedSeconds, 20);
}

TEST_P(ServerStore, UploadsForUnknownAccountsChangeNothing) {
    const auto id = NewAccount("ann@example.com");
    const std::int32_t other = id == 2'147'483'647 ? 1 : id + 1;
    EXPECT_FALSE(Store().RecordUpload(other, 100, At(1000)));
    EXPECT_FALSE(Store().RecordUpload(0, 100, At(1000)));
    EXPECT_EQ(Store().FindAccount(id)->lastUploadAtMs, kStart);
    EXPECT_EQ(Store().ListAccounts().size(), 1u);
}

TEST_P(ServerStore, CashOutNeedsTenDollarsAndWaitsForTheOperator) {
    const auto id = NewAccount("ann@example.com");
    ASSERT_EQ(Store().RecordUpload(id, kCashOutMinimumSeconds - 1, At(1'000'000))->playSeconds, 599'999);
    // Earned as usual, but no cash-out while the address is not proved.
    EXPECT_EQ(Store().RequestCashOut(id, At(1'000'000)), CashOutOutcome::EmailNotProved);
    test::ProveAddress(Store(), id, At(1'000'000));
    EXPECT_EQ(Store().RequestCashOut(id, At(1'000'001)), CashOutOutcome::BelowMinimum);
    EXPECT_TRUE(Store().ListCashOuts(true).empty());

    ASSERT_EQ(Store().RecordUpload(id, kCashOutMinimumSeconds, At(1'000'010))->playSeconds, 600'000);
    EXPECT_EQ(Store().RequestCashOut(id, At(1'000'020)), CashOutOutcome::Accepted);
    EXPECT_EQ(Store().RequestCashOut(id, At(1'000'030)), CashOutOutcome::AlreadyPending);
    auto account = Store().FindAccount(id);
    EXPECT_TRUE(account->cashOutPending);
    EXPECT_EQ(account->BalanceSeconds(), 0);
    auto waiting = Store().ListCashOuts(false);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].accountId, id);
    EXPECT_EQ(waiting[0].email, "ann@example.com");
    EXPECT_EQ(waiting[0].seconds, 600'000);
    EXPECT_EQ(waiting[0].requestedAtMs, At(1'000'020));
    EXPECT_FALSE(waiting[0].settledAtMs);

    const auto settlement = Store().SettleCashOut(id, At(1'000'100));
    ASSERT_EQ(settlement.outcome, SettleOutcome::Settled);
    EXPECT_EQ(settlement.cashOut.seconds, 600'000);
    EXPECT_EQ(Store().SettleCashOut(id, At(1'000'200)).outcome, SettleOutcome::NothingPending);
    account = Store().FindAccount(id);
    EXPECT_FALSE(account->cashOutPending);
    // Paid play time is not paid twice, and play time itself stays.
    EXPECT_EQ(account->playSeconds, 600'000);
    EXPECT_EQ(Store().RequestCashOut(id, At(1'000'300)), CashOutOutcome::BelowMinimum);
    EXPECT_TRUE(Store().ListCashOuts(false).empty());
    ASSERT_EQ(Store().ListCashOuts(true).size(), 1u);
    EXPECT_EQ(Store().ListCashOuts(true)[0].settledAtMs, At(1'000'100));

    ASSERT_EQ(Store().RecordUpload(id, 1'200'000, At(2'000'000))->playSeconds, 1'200'000);
    EXPECT_EQ(Store().RequestCashOut(id, At(2'000'001)), CashOutOutcome::Accepted);
    EXPECT_EQ(Store().ListCashOuts(false).at(0).seconds, 600'000);
    EXPECT_EQ(Store().RequestCashOut(0, At(2'000'002)), CashOutOutcome::NoAccount);
    EXPECT_EQ(Store().SettleCashOut(0, At(2'000'002)).outcome, SettleOutcome::NoAccount);
}

TEST_P(ServerStore, HandsOutNoticesOldestFirstAndAcknowledgesTheOneShown) {
    const auto id = NewAccount("ann@example.com");
    EXPECT_FALSE(Store().NextNotice(id, kStart).notice);
    EXPECT_EQ(Store().AcknowledgeNotice(id, kStart), AckOutcome::NothingHandedOut);

    const auto first = Store().PostNotice(id, "first", At(1));
    const auto second = Store().PostNotice(id, "second, with a comma", At(2));
    ASSERT_TRUE(first && second);
    // Not yet fetched, so not yet shown: nothing to acknowledge.
    EXPECT_EQ(Store().AcknowledgeNotice(id, At(3)), AckOutcome::NothingHandedOut);

    auto fetch = Store().NextNotice(id, At(4));
    ASSERT_TRUE(fetch.accountFound && fetch.notice);
    EXPECT_EQ(fetch.notice->id, *first);
    EXPECT_EQ(fetch.notice->text, "first");
    // Fetched again before the acknowledgement (a failed acknowledgement): the same notice.
    EXPECT_EQ(Store().NextNotice(id, At(5)).notice->id, *first);
    EXPECT_EQ(Store().AcknowledgeNotice(id, At(6)), AckOutcome::Acknowledged);
    // The second was never handed out, so a repeated acknowledgement does not swallow it.
    EXPECT_EQ(Store().AcknowledgeNotice(id, At(7)), AckOutcome::NothingHandedOut);

    fetch = Store().NextNotice(id, At(8));
    ASSERT_TRUE(fetch.notice);
    EXPECT_EQ(fetch.notice->text, "second, with a comma");
    EXPECT_EQ(Store().AcknowledgeNotice(id, At(9)), AckOutcome::Acknowledged);
    EXPECT_FALSE(Store().NextNotice(id, At(10)).notice);

    EXPECT_FALSE(Store().NextNotice(0, At(11)).accountFound);
    EXPECT_EQ(Store().AcknowledgeNotice(0, At(11)), AckOutcome::NoAccount);
    EXPECT_FALSE(Store().PostNotice(0, "nobody", At(11)));
}

// Many writers on one account, through two separate connection pools as two server processes
// would have: every upload is answered, the credits reported add up to the play time stored (no
// update lost), and the account holds no more than the largest total claimed.
TEST_P(ServerStore, RacingUploadsOfOneAccountAreNeverOverCredited) {
    const auto id = NewAccount("ann@example.com");
    auto secondDb = Database().Open();
    EarningsStore secondStore(*secondDb);

    constexpr int kThreads = 12;
    constexpr int kUploadsEach = 10;
    std::atomic<std::int64_t> creditedSum{0};
    std::atomic<int> answered{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            EarningsStore& store = t % 2 ? secondStore : Store();
            for (int i = 0; i < kUploadsEach; ++i) {
                // Totals rising over time, as several devices of one player might send them, with
                // the clock moving one second per round.
                const std::int64_t claimed = 100 * (i + 1) + t;
                try {
                    const auto upload = store.RecordUpload(id, claimed, At(1000 + i));
                    if (upload) {
                        creditedSum += upload->creditedSeconds;
                        ++answered;
                    }
                } catch (const sql::Error&) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(answered, kThreads * kUploadsEach);
    const auto account = Store().FindAccount(id);
    EXPECT_EQ(account->playSeconds, creditedSum.load());
    EXPECT_LE(account->playSeconds, 100 * kUploadsEach + kThreads - 1);
    // The wall clock allowed 1000 s at the first upload, so the first one processed got its claim.
    EXPECT_GE(account->playSeconds, 100);
}

// The same total sent by many at once (a retried upload): credited exactly once.
TEST_P(ServerStore, ADuplicatedUploadIsCreditedOnce) {
    const auto id = NewAccount("ann@example.com");
    auto secondDb = Database().Open();
    EarningsStore secondStore(*secondDb);
    std::atomic<std::int64_t> creditedSum{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            EarningsStore& store = t % 2 ? secondStore : Store();
            creditedSum += store.RecordUpload(id, 640, At(1000))->creditedSeconds;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(creditedSum, 640);
    EXPECT_EQ(Store().FindAccount(id)->playSeconds, 640);
}

// Registrations of one address racing: one account, every racer told its id.
TEST_P(ServerStore, RacingRegistrationsOfOneAddressMakeOneAccount) {
    auto secondDb = Database().Open();
    EarningsStore secondStore(*secondDb);
    std::atomic<int> created{0};
    std::vector<std::int32_t> ids(10);
    std::vector<std::thread> threads;
    for (int t = 0; t < 10; ++t) {
        threads.emplace_back([&, t] {
            EarningsStore& store = t % 2 ? secondStore : Store();
            const auto registration =
                store.Register(2, t % 3 ? "ann@example.com" : "ANN@example.com", kStart);
            created += registration.outcome == RegisterOutcome::Created;
            ids[static_cast<std::size_t>(t)] = registration.id;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(created, 1);
    ASSERT_EQ(Store().ListAccounts().size(), 1u);
    for (auto id : ids) EXPECT_EQ(id, Store().ListAccounts()[0].id);
}

// Racing cash-outs of one account: one request, the balance taken once.
TEST_P(ServerStore, RacingCashOutsMakeOneRequest) {
    const auto id = NewAccount("ann@example.com");
    ASSERT_EQ(Store().RecordUpload(id, 900'000, At(1'000'000))->playSeconds, 900'000);
    test::ProveAddress(Store(), id, At(1'000'000));
    auto secondDb = Database().Open();
    EarningsStore secondStore(*secondDb);
    std::atomic<int> accepted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 10; ++t) {
        threads.emplace_back([&, t] {
            EarningsStore& store = t % 2 ? secondStore : Store();
            accepted += store.RequestCashOut(id, At(1'000'001)) == CashOutOutcome::Accepted;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(accepted, 1);
    ASSERT_EQ(Store().ListCashOuts(true).size(), 1u);
    EXPECT_EQ(Store().ListCashOuts(true)[0].seconds, 900'000);
    EXPECT_EQ(Store().FindAccount(id)->cashedSeconds, 900'000);
}

// A second store on an existing database finds the schema there and the data intact.
TEST_P(ServerStore, ReopensAnExistingDatabase) {
    const auto id = NewAccount("ann@example.com");
    ASSERT_TRUE(Store().RecordUpload(id, 30, At(60)));
    store_.reset();
    db_.reset();
    auto reopened = Database().Open();
    EarningsStore store(*reopened);
    EXPECT_EQ(store.FindAccount(id)->playSeconds, 30);
}

// Codes for one account, whoever asks: the first at once, then after 1, 2 and 4 minutes, at most
// four in any hour; a look-up in the back-off mails nothing and leaves the live code and its tries.
TEST_P(ServerStore, CodesOfOneAccountBackOffAndAreAFewAnHour) {
    const auto id = NewAccount("ann@example.com");
    struct Case {
        std::int64_t atSeconds;
        bool mailed;
    };
    const std::vector<Case> cases{{0, true},     {30, false},  {60, true},   {119, false},
                                  {180, true},   {400, false}, {420, true},  {900, false},
                                  {3599, false}, {3601, true}, {3602, false}};
    for (const auto& c : cases) {
        const std::string digest = CodeDigest(id, std::to_string(100000 + c.atSeconds));
        EXPECT_EQ(Store().StoreCode(id, digest, "127.0.0." + std::to_string(c.atSeconds % 200 + 2),
                                    At(c.atSeconds)),
                  c.mailed)
            << "at " << c.atSeconds << " s";
    }
    // The code of 3601 s is the live one; the held-back look-up at 3602 s did not replace it.
    const NewDevice device{Sha256Hex(NewDeviceToken()), "127.0.0.9"};
    EXPECT_EQ(Store().Confirm(id, CodeDigest(id, "103602"), device, std::nullopt, 5, At(3603)),
              ConfirmOutcome::WrongCode);
    EXPECT_EQ(Store().Confirm(id, CodeDigest(id, "103601"), device, std::nullopt, 5, At(3604)),
              ConfirmOutcome::Confirmed);

    // The operator sees the held-back look-ups and the wrong code, and from how many addresses.
    const auto pressed = Store().AccountsUnderPressure(kStart - 1);
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].accountId, id);
    EXPECT_EQ(pressed[0].wrongCodes, 1);
    EXPECT_EQ(pressed[0].codesMailed, 5);
    EXPECT_EQ(pressed[0].codesHeldBack, 6);
    EXPECT_EQ(pressed[0].clientAddresses, 11);
}

// A limit per client address counts every request of its kind in the database, from any number
// of store objects (server processes): 10 a minute, spread or at once; knocking on stays refused.
TEST_P(ServerStore, RequestsPerAddressAreCountedInTheDatabase) {
    auto otherDb = Database().Open(2);
    EarningsStore other(*otherDb);
    int allowed = 0;
    for (int i = 0; i < 20; ++i) {
        EarningsStore& store = i % 2 ? other : Store();
        allowed += store.AllowRequest(kRegistrationLimit, "203.0.113.7", 10, At(0) + i);
    }
    EXPECT_EQ(allowed, 10);
    // Another address and another kind count apart.
    EXPECT_TRUE(other.AllowRequest(kRegistrationLimit, "203.0.113.8", 10, At(1)));
    EXPECT_TRUE(other.AllowRequest(kLookUpLimit, "203.0.113.7", 10, At(1)));
    // Knocking every second keeps the address refused; a pause of a few seconds lets one in.
    for (int second = 2; second < 70; ++second)
        EXPECT_FALSE(Store().AllowRequest(kRegistrationLimit, "203.0.113.7", 10, At(second))) << second;
    EXPECT_TRUE(Store().AllowRequest(kRegistrationLimit, "203.0.113.7", 10, At(69 + 12)));
    const auto refused = Store().RefusedClients(At(82));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].clientAddress, "203.0.113.7");
    EXPECT_EQ(refused[0].kind, kRegistrationLimit);
    EXPECT_EQ(refused[0].refused, 10 + 68);
}

VELMORA_INSTANTIATE_FOR_ENGINES(ServerStore);

TEST(ServerStorageUrl, RefusesUnknownEnginesWithoutEchoingTheUrl) {
    try {
        sql::OpenDatabase("mysql://root:secret@host/db", 1);
        FAIL() << "opened an unknown engine";
    } catch (const sql::Error& error) {
        EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
    }
    EXPECT_THROW(sql::OpenDatabase("sqlite:", 1), sql::Error);
    EXPECT_THROW(sql::OpenDatabase("sqlite:/nonexistent-folder/x/earnings.sqlite", 1), sql::Error);
}

}  // namespace
}  // namespace velmora::server
