// The credit cap and the cash of play time.
#include <gtest/gtest.h>

#include "client_reader.h"
#include "server/credit_policy.h"

namespace velmora::server {
namespace {

struct CreditCase {
    const char* name;
    std::int64_t serverSeconds;
    std::int64_t claimedTotal;
    std::int64_t anchorMs;
    std::int64_t nowMs;
    std::int64_t credited;
};

class ServerCreditRule : public ::testing::TestWithParam<CreditCase> {};

TEST_P(ServerCreditRule, AddsTheGrowthUpToTheWallClock) {
    const auto& c = GetParam();
    EXPECT_EQ(CreditedSeconds(c.serverSeconds, c.claimedTotal, c.anchorMs, c.nowMs), c.credited);
}

INSTANTIATE_TEST_SUITE_P(Table, ServerCreditRule,
                         ::testing::Values(CreditCase{"GrowthWithinTheClock", 1000, 1300, 0, 500'000, 300},
                                           CreditCase{"GrowthCappedByTheClock", 1000, 1300, 0, 120'000, 120},
                                           CreditCase{"WholeSecondsOnly", 0, 10, 0, 2'999, 2},
                                           CreditCase{"SameTotalAgain", 1300, 1300, 0, 500'000, 0},
                                           CreditCase{"SmallerTotal", 1300, 200, 0, 500'000, 0},
                                           CreditCase{"ZeroTotal", 1300, 0, 0, 500'000, 0},
                                           CreditCase{"AbsurdTotal", 0, 2'147'483'647, 0, 3'600'000, 3600},
                                           CreditCase{"ClockAtTheAnchor", 0, 50, 10'000, 10'000, 0},
                                           CreditCase{"ClockBeforeTheAnchor", 0, 50, 10'000, 5'000, 0},
                                           CreditCase{"UnderASecond", 0, 50, 10'000, 10'999, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AnchorCase {
    const char* name;
    std::int64_t anchorMs;
    std::int64_t credited;
    std::int64_t nowMs;
    std::int64_t nextMs;
};

class ServerCreditAnchor : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(ServerCreditAnchor, MovesOnByTheSecondsCredited) {
    const auto& c = GetParam();
    EXPECT_EQ(NextAnchorMs(c.anchorMs, c.credited, c.nowMs), c.nextMs);
}

INSTANTIATE_TEST_SUITE_P(Table, ServerCreditAnchor,
                         ::testing::Values(AnchorCase{"NothingCredited", 1'000, 0, 60'000, 1'000},
                                           AnchorCase{"PartOfTheTime", 1'000, 20, 60'000, 21'000},
                                           AnchorCase{"AllOfTheTime", 1'000, 59, 60'500, 60'000},
                                           AnchorCase{"NeverPastNow", 1'000, 100, 60'000, 60'000},
                                           AnchorCase{"ClockBehindTheAnchor", 5'000, 0, 1'000, 5'000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CashCase {
    std::int64_t seconds;
    const char* text;
};

class ServerCashText : public ::testing::TestWithParam<CashCase> {};

TEST_P(ServerCashText, IsSixDecimalsOfSecondsOver60000) {
    EXPECT_EQ(CashText(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, ServerCashText,
                         ::testing::Values(CashCase{0, "0.000000"}, CashCase{1, "0.000017"},
                                           CashCase{59, "0.000983"}, CashCase{60, "0.001000"},
                                           CashCase{3600, "0.060000"}, CashCase{599'999, "9.999983"},
                                           CashCase{600'000, "10.000000"},
                                           CashCase{2'147'483'647, "35791.394117"},
                                           CashCase{-5, "0.000000"}));

// The game reads the cash with its decimal-float rule; what it gets is the play time's worth.
TEST(ServerCashTextReading, ReadsBackAsTheCashOfThePlayTime) {
    for (std::int64_t seconds : {0LL, 1LL, 59LL, 60LL, 86'399LL, 600'000LL, 12'345'678LL, 2'147'483'647LL}) {
        const auto cash = test::CashEntry(CashText(seconds));
        ASSERT_TRUE(cash) << CashText(seconds);
        const double expected = static_cast<double>(seconds) / 60.0 * 0.001;
        EXPECT_NEAR(*cash, expected, 1e-6 + expected * 1e-6) << seconds;
    }
}

TEST(ServerCashOutMinimum, IsTenDollarsOfPlay) {
    EXPECT_EQ(kCashOutMinimumSeconds, 600'000);
    EXPECT_EQ(CashText(kCashOutMinimumSeconds), "10.000000");
    EXPECT_EQ(CashText(kCashOutMinimumSeconds - 1), "9.999983");
}

}  // namespace
}  // namespace velmora::server
