// The earnings ledger: figures at their edges, stored keys, e-mail and integer rules, notices.
#include "earnings/api_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/config.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/sdk/local_notifications.h"
#include "platform/storage/settings_file.h"
#include "support/temp_dir.h"

namespace velmora::Apis {
namespace {

// Records what the ledger asks of the notification package.
struct RecordingNotifications : LocalNotifications {
    // Grows by one entry for each Schedule call, in call order, so the tests pick the ledger's
    // requests by index.
    std::vector<NotificationParams> scheduled;
    int cancelAllCalls = 0;
    int Schedule(const NotificationParams& params) override {
        scheduled.push_back(params);
        return params.id;
    }
    void CancelAll() override { ++cancelAllCalls; }
};

std::unique_ptr<Engine> MakeEngine(const test::TempDir& dir) {
    EngineOptions options;
    options.settings = OpenSettingsFile(dir / "settings.db");
    return std::make_unique<Engine>(std::move(options));
}

class LedgerTest : public ::testing::Test {
  protected:
    LedgerTest() {
        Debug::SetConsoleEnabled(false);
        // The ledger is one instance for the whole process. Dropping it here keeps an earlier
        // test's figures out, and the first ledger() call builds it anew.
        ApiManager::ResetForTests();
        engine = MakeEngine(dir);
    }
    ~LedgerTest() override {
        ApiManager::ResetForTests();
        Debug::SetConsoleEnabled(true);
    }
    ApiManager& ledger() { return ApiManager::Instance(); }
    SettingsStore& settings() { return engine->settings(); }

    // Declared before the engine because members are destroyed in reverse order: the engine, which
    // opened the settings file inside this directory, goes first.
    test::TempDir dir;
    std::unique_ptr<Engine> engine;
};

TEST_F(LedgerTest, StartsWithTheInitialValuesAndTheLocalServer) {
    ApiManager& l = ledger();
    EXPECT_EQ(l.SendDatabaseUrl, "http://127.0.0.1:8088/public/api/");
    EXPECT_EQ(l.RecieveDatabaseUrl, "http://127.0.0.1:8088/public/api/");
    EXPECT_EQ(l.CashOutRequesbaseUrl, "http://127.0.0.1:8088/public/api/update_cashOut/");
    EXPECT_EQ(l.UpdateTimecashbaseUrl, "http://127.0.0.1:8088/public/api/");
    EXPECT_EQ(l.gameStaticId, 2);
    EXPECT_FALSE(l.allowQuitting);
    EXPECT_FALSE(l.isCalledAPI);
    EXPECT_FALSE(l.isGameStartted);
    EXPECT_EQ(l.game_id, 0);
    EXPECT_TRUE(l.email.empty());
    EXPECT_EQ(l.time_played, 0);
    EXPECT_EQ(l.total_cash, 0.0f);
    EXPECT_EQ(l.cash_out, 0);
    EXPECT_EQ(l.gameRunningTime, 0.0f);
}

TEST_F(LedgerTest, BaseAddressesFollowTheEarningsUrlSetting) {
    struct Case {
        std::string setting;
        std::string base;
    };
    const std::vector<Case> cases = {
        {"http://10.0.0.5:9000", "http://10.0.0.5:9000/public/api/"},
        {"http://h:1/", "http://h:1/public/api/"},
        {"http://h:1///", "http://h:1/public/api/"},
        {"  https://earn.example:443  ", "https://earn.example:443/public/api/"},
        {"", "http://127.0.0.1:8088/public/api/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        auto config = std::make_shared<Config>();
        config->Set("earnings_url", c.setting);
        engine->Provide<Config>(config);
        // The instance is rebuilt for each case, so that it takes its addresses from the config
        // just provided.
        ApiManager::ResetForTests();
        EXPECT_EQ(ledger().SendDatabaseUrl, c.base);
        EXPECT_EQ(ledger().RecieveDatabaseUrl, c.base);
        EXPECT_EQ(ledger().UpdateTimecashbaseUrl, c.base);
        EXPECT_EQ(ledger().CashOutRequesbaseUrl, c.base + "update_cashOut/");
    }
}

TEST_F(LedgerTest, OneInstanceOutlivesTheEngineThatCreatedIt) {
    ApiManager* first = &ledger();
    first->gameRunningTime = 42.5f;
    first->isCalledAPI = true;
    // The old engine has to go first. Assigning the new one directly would build it while the old
    // engine still existed over the same settings file.
    engine.reset();
    engine = MakeEngine(dir);
    EXPECT_EQ(&ledger(), first);
    EXPECT_EQ(ledger().gameRunningTime, 42.5f);
    EXPECT_TRUE(ledger().isCalledAPI);

    ApiManager::ResetForTests();
    EXPECT_EQ(ledger().gameRunningTime, 0.0f);
    EXPECT_FALSE(ledger().isCalledAPI);
}

TEST_F(LedgerTest, DefaultFormHeadersAreTheJsonContentType) {
    const std::map<std::string, std::string> expected = {{"Content-Type", "application/json"}};
    EXPECT_EQ(ApiManager::DefaultFormHeaders(), expected);
}

// Every JSON POST starts from a fresh form's header set with the two JSON entries, made anew for
// each request: nothing one request set is carried into the next.
TEST_F(LedgerTest, EveryJsonPostStartsFromAFreshFormsHeaderSetWithTheJsonEntries) {
    const HttpHeaders expected = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    HttpHeaders first = ApiManager::JsonPostHeaders();
    EXPECT_EQ(first, expected);
    first["X-Left-Over"] = "1";
    EXPECT_EQ(ApiManager::JsonPostHeaders(), expected);
    EXPECT_EQ(ledger().WithDeviceToken(ApiManager::JsonPostHeaders()), expected);  // no token yet
}

TEST_F(LedgerTest, CashAndClockOfTheTotalPlaySeconds) {
    struct Case {
        int timePlayed;
        float running;
        int total;
        const char* cash;
        int hours, minutes, seconds;
    };
    // The total is the stored seconds plus the running time without its fraction: 3000 and 599.99
    // give 3599. Cash is the total times 0.001, divided by 60, so 30 s is 0.0005 and shows as
    // 0.001. The clock leaves out whole days: 86400 s shows as 0, 0, 0, and 90061 s, a day and
    // 1:01:01, as 1, 1, 1.
    const std::vector<Case> cases = {
        {0, 0.0f, 0, "0.000", 0, 0, 0},
        {0, 59.9f, 59, "0.001", 0, 0, 59},
        {0, 60.0f, 60, "0.001", 0, 1, 0},
        {0, 29.0f, 29, "0.000", 0, 0, 29},
        {0, 30.0f, 30, "0.001", 0, 0, 30},
        {86399, 0.0f, 86399, "1.440", 23, 59, 59},
        {86400, 0.0f, 86400, "1.440", 0, 0, 0},
        {90061, 0.0f, 90061, "1.501", 1, 1, 1},
        {599999, 0.0f, 599999, "10.000", 22, 39, 59},
        {3000, 599.99f, 3599, "0.060", 0, 59, 59},
        {100, 3600.5f, 3700, "0.062", 1, 1, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        ledger().time_played = c.timePlayed;
        ledger().gameRunningTime = c.running;
        EXPECT_EQ(ledger().GetTotalseconds(), c.total);
        EXPECT_EQ(FormatF3(ledger().GetCashConverted()), c.cash);
        EXPECT_EQ(ledger().EarningsLine(), std::string("Your Earning $:") + c.cash);
        EXPECT_EQ(ledger().GetHours(), c.hours);
        EXPECT_EQ(ledger().GetMints(), c.minutes);
        EXPECT_EQ(ledger().GetSeconds(), c.seconds);
    }
    // The running time keeps its fraction; only the total drops it.
    EXPECT_EQ(ledger().gameRunningTime, 3600.5f);
}

TEST_F(LedgerTest, CashIsComputedInSinglePrecisionMultiplyingFirst) {
    // 19 s is a figure where dividing first, folding the constants or working in double all give
    // a different float than "times 0.001, then divided by 60".
    ledger().gameRunningTime = 19.0f;
    // A hexadecimal literal names the exact float, so plain equality detects a change in the last
    // bit.
    EXPECT_EQ(ledger().GetCashConverted(), 0x1.4c0c92p-12f);
    ledger().gameRunningTime = 60000.0f;
    // The float 0.001f lies slightly above 0.001, so 60000 s gives the next float above 1 and not
    // 1 itself.
    EXPECT_EQ(ledger().GetCashConverted(), 0x1.000002p+0f);
    // Just below 10, although FormatF3 shows it as 10.000; code that compares the balance must use
    // the number and not the text.
    EXPECT_EQ(ApiManager::CashOfSeconds(599999), 9.99998379f);
}

TEST_F(LedgerTest, TotalSecondsStayWithinRange) {
    // A plain int sum would overflow here, so the total stops at the largest int. A negative
    // stored time is held at 0 in the same way.
    ledger().time_played = INT_MAX;
    ledger().gameRunningTime = 100.0f;
    EXPECT_EQ(ledger().GetTotalseconds(), INT_MAX);
    ledger().time_played = -500;
    EXPECT_EQ(ledger().GetTotalseconds(), 0);
    ledger().time_played = 0;
    // Converting NaN or a float outside the int range to int is undefined behaviour in C++, so
    // both have to be caught before the conversion: NaN leaves a total of 0, and 1e30 gives the
    // largest int.
    ledger().gameRunningTime = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ledger().GetTotalseconds(), 0);
    ledger().gameRunningTime = 1e30f;
    EXPECT_EQ(ledger().GetTotalseconds(), INT_MAX);
}

TEST_F(LedgerTest, EarningsScoreTruncatesTheCashBeforeScaling) {
    ledger().gameRunningTime = 599999.0f;  // shows 10.000
    // The score is the whole part of the cash times 1000: 9.99998 is cut to 9 and scores 9000,
    // even though the player sees 10.000.
    EXPECT_EQ(ledger().GetEarningsScore(), 9000);
    ledger().gameRunningTime = 59999.0f;  // $0.99998
    EXPECT_EQ(ledger().GetEarningsScore(), 0);
    ledger().gameRunningTime = 0;
    ledger().time_played = 150000;  // $2.5
    EXPECT_EQ(ledger().GetEarningsScore(), 2000);

    struct Case {
        float cash;
        int64_t score;
    };
    // The row with 3e9 scores 3,000,000,000,000, which needs 64 bits both for the cut value and
    // for the product.
    const std::vector<Case> cases = {
        {9.999f, 9000},
        {0.999f, 0},
        {2.5f, 2000},
        {10.0f, 10000},
        {0.0f, 0},
        {35791.39f, 35791000},
        {3e9f, 3'000'000'000'000LL},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cash);
        EXPECT_EQ(ApiManager::EarningsScore(c.cash), c.score);
    }
    // Cash too large for the result is limited to the largest multiple of 1000 that int64_t holds,
    // 9223372036854775000.
    EXPECT_EQ(ApiManager::EarningsScore(std::numeric_limits<float>::max()),
              std::numeric_limits<int64_t>::max() / 1000 * 1000);
}

TEST(FormatF3Test, ThreeDecimalsRoundedHalfAwayFromZero) {
    struct Case {
        float value;
        const char* text;
    };
    // 0.0625 and 2.0625 are exact in binary, so they are true ties: they round to 0.063 and 2.063,
    // where rounding half to even would give 0.062 and 2.062. A negative value that rounds to zero
    // loses its sign, as -0.0001 shows.
    const std::vector<Case> cases = {
        {0.0f, "0.000"},
        {0.001f, "0.001"},
        {0.125f, "0.125"},
        {0.0625f, "0.063"},
        {2.0625f, "2.063"},
        {0.0004f, "0.000"},
        {0.0005f, "0.001"},
        {9.99998379f, "10.000"},
        {1234.5678f, "1234.568"},
        {-1.5f, "-1.500"},
        {-0.0625f, "-0.063"},
        {-0.0001f, "0.000"},
        {1e10f, "10000000000.000"},
        {0.00098333f, "0.001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatF3(c.value), c.text);
    }
    EXPECT_EQ(EarningsLine(0.125f), "Your Earning $:0.125");
}

TEST_F(LedgerTest, CashOutBalanceCountsServerTimeAndThisRunPerSecond) {
    struct Case {
        std::optional<int> serverTime;
        std::optional<float> gameCash;
        int timePlayed;
        float running;
        float balance;
        int storedTimePlayed;
    };
    // The balance is the stored gamecash plus 0.001 for each whole second of server time and of
    // this run. With 4000 s from the server and 6000.7 s running, 10000 s count and give 10.
    // Unlike GetCashConverted, there is no division by 60.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, 0, 9999.9f, 9999.0f * 0.001f, 9999},
        {std::nullopt, std::nullopt, 0, 10000.0f, 10.0f, 10000},
        {std::nullopt, std::nullopt, 500000, 0.0f, 0.0f, 0},  // time_played does not count
        {4000, std::nullopt, 0, 6000.7f, 10.0f, 10000},
        {std::nullopt, 2.5f, 0, 7500.0f, 2.5f + 7.5f, 7500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedTimePlayed);
        // Starts each row with no keys at all, so an empty optional really tests a missing
        // serverTime or gamecash.
        settings().DeleteAll();
        // A stale value that must vanish: GetCash replaces the counter and does not add to it, so
        // the third row ends at 0 and not at 777.
        settings().SetInt("timePlayed", 777);
        if (c.serverTime) settings().SetInt("serverTime", *c.serverTime);
        if (c.gameCash) settings().SetFloat("gamecash", *c.gameCash);
        ledger().time_played = c.timePlayed;
        ledger().gameRunningTime = c.running;
        EXPECT_EQ(ledger().GetCash(), c.balance);
        EXPECT_EQ(settings().GetInt("timePlayed"), c.storedTimePlayed);
    }
}

TEST_F(LedgerTest, CashOutMinimumIsReachedAtExactlyTenThousandSeconds) {
    // Counts as 9999 s, worth 9.999, because the fraction is dropped before the rate is applied;
    // rounding would reach the minimum too early.
    ledger().gameRunningTime = 9999.9f;
    EXPECT_LT(ledger().GetCash(), 10.0f);
    ledger().gameRunningTime = 10000.0f;
    EXPECT_GE(ledger().GetCash(), 10.0f);
}

TEST_F(LedgerTest, EveryCashOutBalanceOverwritesTheOfflineCounter) {
    settings().SetInt("serverTime", 100);
    ledger().gameRunningTime = 20.0f;
    ledger().GetCash();
    EXPECT_EQ(settings().GetInt("timePlayed"), 120);
    ledger().gameRunningTime = 25.5f;
    ledger().GetCash();
    // 100 + 25, not 120 + 25: each call starts again from the server time and the whole run, so
    // repeated calls do not count the same play twice.
    EXPECT_EQ(settings().GetInt("timePlayed"), 125);
    EXPECT_EQ(ledger().DataSendTimeOnline(), 125);
}

TEST_F(LedgerTest, OfflineCounterAddsReplacesAndSurvivesTheProcess) {
    EXPECT_EQ(ledger().GetGametimeOffline(), 0);
    ledger().SetGametimeOffline(30);
    // SetGametimeOffline adds to the stored counter, 30 + 12 = 42, while SetGametimeOfflineNew
    // further down replaces it.
    ledger().SetGametimeOffline(12);
    EXPECT_EQ(ledger().GetGametimeOffline(), 42);
    ledger().gameRunningTime = 8.9f;
    // Adds the 8 whole running seconds to the stored 42 and writes the sum back.
    EXPECT_EQ(ledger().DataSendTimeOffline(), 50);
    EXPECT_EQ(ledger().DataSendTimeOffline(), 58);  // adds the run again: it reads what it stored
    ledger().SetGametimeOfflineNew(5);
    EXPECT_EQ(ledger().GetGametimeOffline(), 5);
    // Adding this to the stored 5 would overflow, so the counter stays at the largest int.
    ledger().SetGametimeOffline(INT_MAX);
    EXPECT_EQ(ledger().GetGametimeOffline(), INT_MAX);

    // A new process: a fresh engine on the same settings file and a fresh ledger.
    engine.reset();
    // With both the engine and the ledger gone, the value read next can come from the settings
    // file alone.
    ApiManager::ResetForTests();
    engine = MakeEngine(dir);
    EXPECT_EQ(ledger().GetGametimeOffline(), INT_MAX);
}

TEST_F(LedgerTest, ShowTimePlayedCashAddsTheMinutesPartAndTheSeconds) {
    settings().SetInt("timePlayed", 100);
    ledger().time_played = 10;
    ledger().gameRunningTime = 3725.5f;  // 62 whole minutes: the minutes part is 2
    // The minutes part is added to the stored figure, 10 + 2 = 12, and the same sum is returned
    // and kept in time_played.
    EXPECT_EQ(ledger().ShowTimePlayed_Cash(), 12);
    EXPECT_EQ(ledger().time_played, 12);
    // The offline counter takes the whole running seconds instead: 100 + 3725.
    EXPECT_EQ(settings().GetInt("timePlayed"), 3825);
}

TEST_F(LedgerTest, AccountBindingUsesItsStoredKeys) {
    EXPECT_EQ(ledger().GetUserGameId(), 0);
    EXPECT_EQ(ledger().GetEmail(), "");
    EXPECT_FALSE(ledger().isApiPanelCalled());

    ledger().SetUserGameId(31);
    ledger().SetEmail("p@q.org");
    // Read by key name on purpose. An account already stored on a device is found under these
    // names, so renaming one would lose its binding.
    EXPECT_EQ(settings().GetInt("UserGameId"), 31);
    EXPECT_EQ(settings().GetString("Email"), "p@q.org");
    EXPECT_EQ(ledger().GetUserGameId(), 31);
    EXPECT_EQ(ledger().GetEmail(), "p@q.org");

    struct Case {
        int value;
        bool signedIn;
    };
    // 1 and 2 count as signed in, 0 and -1 do not, so the test is for a positive value and not for
    // non-zero. The raw number is stored as given.
    for (const auto& c : std::vector<Case>{{1, true}, {0, false}, {2, true}, {-1, false}}) {
        SCOPED_TRACE(c.value);
        ledger().SetApiPanelCalled(c.value);
        EXPECT_EQ(settings().GetInt("PanelCalled"), c.value);
        EXPECT_EQ(ledger().isApiPanelCalled(), c.signedIn);
    }
}

TEST_F(LedgerTest, CountersUseTheirStoredKeys) {
    // The key names differ from the method names: SetTimeOnline writes serverTime and SetCash
    // writes gamecash, the two keys GetCash builds its balance from.
    ledger().SetTimeOnline(3600);
    ledger().SetCash(1.25f);
    ledger().SetCashOut(2);
    // Takes no argument and stores 1, so it works as a one-way mark.
    ledger().SetOnlineDataCAlled();
    EXPECT_EQ(settings().GetInt("serverTime"), 3600);
    EXPECT_EQ(settings().GetFloat("gamecash"), 1.25f);
    EXPECT_EQ(settings().GetInt("cashOut"), 2);
    EXPECT_EQ(settings().GetInt("OnlineDataCAlled"), 1);
    EXPECT_EQ(ledger().GetTimeOnline(), 3600);
    EXPECT_EQ(ledger().GetCashOut(), 2);
    EXPECT_EQ(ledger().GetOnlineDataCAlled(), 1);
}

TEST_F(LedgerTest, NetworkIsAvailableUnlessReportedNotReachable) {
    engine->application.internetReachability = NetworkReachability::ReachableViaCarrierDataNetwork;
    EXPECT_TRUE(ledger().isInternetAvailable());
    engine->application.internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    EXPECT_TRUE(ledger().isInternetAvailable());
    engine->application.internetReachability = NetworkReachability::NotReachable;
    EXPECT_FALSE(ledger().isInternetAvailable());
}

TEST(EmailInputTest, BlankTextCountsAsEmpty) {
    // The last two texts hold multi-byte UTF-8 spaces, which a byte-by-byte isspace check in the C
    // locale would not recognise.
    for (const char* text : {"", " ", "\t\r\n ", "\xC2\xA0", " \xE3\x80\x80 "}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(ApiManager::isEmailInputNull(text));
    }
    for (const char* text : {"a", "  a@b.co  ", "\""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ApiManager::isEmailInputNull(text));
    }
    // A default string_view has a null data pointer, so the length has to settle the answer before
    // any character is read.
    EXPECT_TRUE(ApiManager::isEmailInputNull(std::string_view{}));
}

TEST(EmailPatternTest, AcceptsAndRejectsAsThePatternSays) {
    struct Case {
        std::string address;
        bool valid;
    };
    // The whole text must match and nothing is trimmed, so a blank at either end fails and a
    // caller has to strip it first. A host name ends in two to four letters, or in digits as in
    // host.123. An underscore is accepted before the @ but not in the host, and a plus sign is
    // refused.
    const std::vector<Case> cases = {
        {"a@b.co", true},
        {"a@b.com", true},
        {"a@b.info", true},
        {"first.last_x-y@mail.example.org", true},
        {"A.B@EXAMPLE.COM", true},
        {"user@host-name.co", true},
        {"a@[1.2.3.4]", true},
        {"a@[192.168.100.200]", true},
        {"a@[1.2.3.4", true},  // the closing bracket is optional
        {"a@host.123", true},
        {"a@b.c", false},
        {"a@b.abcde", false},
        {"a@b", false},
        {"@b.co", false},
        {"a@@b.co", false},
        {"a b@c.co", false},
        {"a@b .co", false},
        {" a@b.co", false},
        {"a@b.co ", false},
        {"a+b@c.co", false},
        {"a'b@c.co", false},
        {"\xC3\xA9@b.co", false},
        {"a@[1.2.3]", false},
        {"a@[1234.2.3.4]", false},
        {"a@b_c.co", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(ApiManager::IsValid(c.address), c.valid);
    }
}

TEST(EmailPatternTest, LongTextIsRefusedWithoutExhaustingTheStack) {
    // Built with append: GCC 12 at -O2 reads `std::string(n, c) + "..."` as a copy past the end.
    std::string longest = std::string(ApiManager::kMaximumEmailLength - 6, 'a').append("@b.com");
    ASSERT_EQ(longest.size(), ApiManager::kMaximumEmailLength);
    EXPECT_TRUE(ApiManager::IsValid(longest));
    EXPECT_FALSE(ApiManager::IsValid(std::string("a").append(longest)));
    // A pasted megabyte overflows the matcher's recursion unless refused first.
    EXPECT_FALSE(ApiManager::IsValid(std::string(1 << 20, 'a').append("@b.com")));
}

TEST(IntegerRuleTest, DecimalIntegersOnly) {
    struct Case {
        std::string text;
        int value;
    };
    // Blanks around the number are ignored, but the rest must be one decimal integer within the
    // int range. Anything else gives 0, so a caller cannot tell a failed conversion from a real
    // zero.
    const std::vector<Case> cases = {
        {"", 0},
        {"42", 42},
        {" 42 ", 42},
        {"\t-7\n", -7},
        {"+5", 5},
        {"007", 7},
        {"-0", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
        {"12a", 0},
        {"1.5", 0},
        {"1e3", 0},
        {"4 2", 0},
        {"0x10", 0},
        {"+-1", 0},
        {"--1", 0},
        {"-", 0},
        {"+", 0},
        {"\"5\"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ApiManager::ConvertToInt(c.text), c.value);
    }
}

TEST(TimeConversionTest, IntegerDivisionAndRemainders) {
    // 3725 s are 62 whole minutes; whole hours are taken out, which leaves 2.
    EXPECT_EQ(ApiManager::converScondsTOMints(3725), 2);
    EXPECT_EQ(ApiManager::converScondsTOMints(59), 0);
    EXPECT_EQ(ApiManager::converMintsToHours(1500), 1);  // 25 h shows as 1
    EXPECT_EQ(ApiManager::converScondsToHours(90061), 1);
    EXPECT_EQ(ApiManager::converScondsToHours(86399), 23);
    // The argument is in seconds, whatever the name says: 172800 s are two days of 86400 s, and
    // one second less still counts as one day.
    EXPECT_EQ(ApiManager::convertHoursToDays(172799), 1);
    EXPECT_EQ(ApiManager::convertHoursToDays(172800), 2);
    EXPECT_EQ(ApiManager::ConvertToSeconds(125), 5);
}

class LedgerNotificationTest : public LedgerTest {
  protected:
    // The base constructor has already made the engine, so the recorder can be provided here,
    // before any test body asks the ledger to schedule something.
    LedgerNotificationTest() {
        notifications = std::make_shared<RecordingNotifications>();
        engine->Provide<LocalNotifications>(notifications);
    }
    // The fixture keeps its own share of the recorder so that tests can read it after the ledger
    // has used it through the engine.
    std::shared_ptr<RecordingNotifications> notifications;
};

TEST_F(LedgerNotificationTest, CustomNotificationCarriesTheGamesIconsAndFlags) {
    ledger().CustomeNotification(5, "Velmora", "You are registered Succesfully");
    ASSERT_EQ(notifications->scheduled.size(), 1u);
    const NotificationParams& p = notifications->scheduled[0];
    EXPECT_EQ(p.delaySeconds, 5.0);
    EXPECT_EQ(p.title, "Velmora");
    EXPECT_EQ(p.message, "You are registered Succesfully");
    EXPECT_EQ(p.ticker, "Ticker");
    EXPECT_TRUE(p.sound);
    EXPECT_TRUE(p.vibrate);
    EXPECT_TRUE(p.light);
    EXPECT_EQ(p.smallIcon, NotificationIcon::GameController);
    EXPECT_EQ(p.smallIconColor, (Color{0, 0, 0, 0}));
    EXPECT_EQ(p.largeIcon, "app_icon");
    EXPECT_EQ(p.style, NotificationStyle::Plain);
}

TEST_F(LedgerNotificationTest, NotificationIdsAreDrawnFromTheEnginesRandomSource) {
    for (int i = 0; i < 50; ++i) ledger().CustomeNotification(5, "t", "m");
    ASSERT_EQ(notifications->scheduled.size(), 50u);
    std::vector<int> ids;
    for (const auto& p : notifications->scheduled) {
        EXPECT_GE(p.id, 0);
        // One below the bound given to Range(0, 2147483647), whose upper end is exclusive.
        EXPECT_LE(p.id, 2147483646);
        ids.push_back(p.id);
    }
    // std::unique removes only neighbouring duplicates, so the ids are sorted first; it returns
    // end() when there were none.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());

    // The same seed replays the same ids.
    Random replay(1);
    // Holds as long as the engine's random source starts from seed 1 and nothing draws from it
    // before the first notification.
    EXPECT_EQ(notifications->scheduled[0].id, replay.Range(0, 2147483647));
}

TEST_F(LedgerNotificationTest, UnusableDelaysScheduleAtOnce) {
    ledger().CustomeNotification(-3, "t", "m");
    // NaN fails every ordered comparison, so a check for a delay below zero alone would let it
    // through.
    ledger().CustomeNotification(std::nan(""), "t", "m");
    ASSERT_EQ(notifications->scheduled.size(), 2u);
    EXPECT_EQ(notifications->scheduled[0].delaySeconds, 0.0);
    EXPECT_EQ(notifications->scheduled[1].delaySeconds, 0.0);
}

TEST_F(LedgerNotificationTest, SampleNotificationsAndCancelAll) {
    ledger().ScheduleSimple();
    ledger().ScheduleNormal();
    ASSERT_EQ(notifications->scheduled.size(), 2u);
    const NotificationParams& simple = notifications->scheduled[0];
    EXPECT_EQ(simple.delaySeconds, 5.0);
    EXPECT_EQ(simple.title, "Simple notification");
    EXPECT_EQ(simple.message, "Customize icon and color");
    EXPECT_EQ(simple.smallIcon, NotificationIcon::Bell);
    EXPECT_EQ(simple.smallIconColor, (Color{1, 0.3f, 0.15f, 1}));
    EXPECT_EQ(simple.style, NotificationStyle::Plain);
    // Both samples wait 5 seconds; this one differs in its style as well, WithAppIcon in place of
    // Plain.
    const NotificationParams& normal = notifications->scheduled[1];
    EXPECT_EQ(normal.delaySeconds, 5.0);
    EXPECT_EQ(normal.title, "Notification");
    EXPECT_EQ(normal.message, "Notification with app icon");
    EXPECT_EQ(normal.smallIcon, NotificationIcon::Message);
    EXPECT_EQ(normal.smallIconColor, (Color{0, 0.6f, 1, 1}));
    EXPECT_EQ(normal.style, NotificationStyle::WithAppIcon);

    ledger().CancelAll();
    EXPECT_EQ(notifications->cancelAllCalls, 1);
}

TEST_F(LedgerTest, ConfirmationReachesThePlayerFiveSecondsLater) {
    // Uses the notification centre instead of the recorder, so that the delay runs on engine
    // frames and delivery can be observed.
    auto center = LocalNotificationCenter::Install(*engine);
    ledger().CustomeNotification(5, "Velmora", "You are Verified & LogedIn Succesfully");
    // Opened after scheduling, so the single line counted below belongs to the delivery.
    Debug::LogCapture capture;
    constexpr float kFrame = 1.0f / 60;
    // 299 frames are about 4.983 s, just short of the delay; the 300th completes the 5 seconds.
    for (int frame = 0; frame < 299; ++frame) engine->Frame(kFrame);
    EXPECT_TRUE(center->Delivered().empty());
    engine->Frame(kFrame);
    ASSERT_EQ(center->Delivered().size(), 1u);
    EXPECT_EQ(capture.Count("Notification: Velmora: You are Verified & LogedIn Succesfully"), 1);
}

TEST_F(LedgerTest, WithoutANotificationPackageNothingIsScheduledAndItIsLogged) {
    Debug::LogCapture capture;
    // LedgerTest provides no notification package, so both calls must come back normally and leave
    // a log line as the only trace.
    ledger().CustomeNotification(5, "Velmora", "m");
    ledger().CancelAll();
    EXPECT_TRUE(capture.Contains("not available"));
}

TEST(LedgerWithoutEngineTest, ReadsDefaultsAndDropsWrites) {
    Debug::SetConsoleEnabled(false);
    // A precondition: with an engine left alive by another test, the write below would reach its
    // settings and the expected zero would be wrong.
    ASSERT_EQ(Engine::Current(), nullptr);
    ApiManager::ResetForTests();
    Debug::LogCapture capture;
    ApiManager& l = ApiManager::Instance();
    EXPECT_EQ(l.SendDatabaseUrl, "http://127.0.0.1:8088/public/api/");
    l.SetUserGameId(5);
    // The write had no settings to go to, so the read gives the default and not 5.
    EXPECT_EQ(l.GetUserGameId(), 0);
    EXPECT_FALSE(l.isApiPanelCalled());
    EXPECT_FALSE(l.isInternetAvailable());
    l.gameRunningTime = 10000.0f;
    // The balance still works without settings: stored parts count as 0 and the run supplies 10000
    // * 0.001.
    EXPECT_EQ(l.GetCash(), 10.0f);
    l.CustomeNotification(5, "t", "m");
    EXPECT_TRUE(capture.Contains("no engine"));
    // Drops the ledger built without an engine, so that a later test does not inherit its 10000
    // running seconds.
    ApiManager::ResetForTests();
    Debug::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace velmora::Apis
