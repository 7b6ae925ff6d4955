// The history reply read and the HISTORY page written from it.
#include "earnings/earnings_history.h"

#include <gtest/gtest.h>

namespace velmora::Apis {
namespace {

// 2026-12-25 08:00 UTC and an hour later.
constexpr std::int64_t kMorning = 1'798'185'600'000;
// Both times are milliseconds since the Unix epoch, so one hour adds 3,600,000.
constexpr std::int64_t kLater = kMorning + 3'600'000;

TEST(EarningsHistoryTest, ThePageListsUploadsWithTheirReasonsCashOutsAndThePace) {
    const std::string reply = R"({"play_seconds":5400,"balance_seconds":5400,"balance":"0.090000",
        "seconds_to_minimum":1000000,
        "uploads":[{"at_ms":)" +
                              std::to_string(kLater) + R"(,"claimed_seconds":7200,"credited_seconds":3600,
                    "reason":"over the daily cap"},
                   {"at_ms":)" +
                              std::to_string(kMorning) +
                              R"(,"claimed_seconds":1800,"credited_seconds":1800,"reason":""}],
        "cash_outs":[{"requested_at_ms":)" +
                              std::to_string(kLater) + R"(,"amount":"10.000000","state":"paid",
                      "settled_at_ms":)" +
                              std::to_string(kLater + 86'400'000) + R"(},
                     {"requested_at_ms":)" +
                              std::to_string(kMorning) + R"(,"amount":"12.500000","state":"pending",
                      "settled_at_ms":null}]})";
    const auto history = ParseHistory(reply);
    // Stops the test here on a refused reply, because the lines below dereference the result.
    ASSERT_TRUE(history);
    ASSERT_EQ(history->uploads.size(), 2u);
    EXPECT_EQ(history->uploads[0].reason, "over the daily cap");
    EXPECT_EQ(history->secondsToMinimum, 1'000'000);
    // Durations drop the hours when there are none: 7200 s prints as 2:00:00, 1800 s as 30:00. A
    // reason gets brackets when it has text, and a settled date follows the state unless it is
    // null. The pace line keeps two units: 1,000,000 s is 11 days (950,400 s) plus 49,600 s, so 13
    // h, and the remaining 46 minutes are dropped.
    EXPECT_EQ(HistoryPageText(*history, 8),
              "Uploads (UTC), played / credited:\n"
              "  2026-12-25 09:00  2:00:00 / 1:00:00  (over the daily cap)\n"
              "  2026-12-25 08:00  30:00 / 30:00\n"
              "Cash-outs:\n"
              "  2026-12-25 09:00  $10.000000  paid 2026-12-26 09:00\n"
              "  2026-12-25 08:00  $12.500000  pending\n"
              "Time left to $10 at your recent pace: 11 d 13 h");
    // Only as many uploads as the page has room for.
    EXPECT_NE(HistoryPageText(*history, 1).find("  and 1 earlier\n"), std::string::npos);
}

TEST(EarningsHistoryTest, ThePaceLineSaysWhatIsKnown) {
    // A history as constructed has empty lists and no known time to the minimum, which must read
    // differently from a known time of zero, tested next.
    EarningsHistory history;
    EXPECT_NE(HistoryPageText(history, 8)
                  .find("  none yet\nCash-outs:\n  none yet\nTime left to $10: play to set a pace"),
              std::string::npos);
    history.secondsToMinimum = 0;
    EXPECT_NE(HistoryPageText(history, 8).find("You have $10: you can cash out"), std::string::npos);
    // The two largest units are shown: 3 * 3600 + 1200 = 12,000 s gives 3 h 20 min, and 187,200 s
    // gives 2 d 4 h.
    for (const auto& [seconds, text] :
         std::vector<std::pair<std::int64_t, std::string>>{{30, "under a minute"},
                                                           {600, "10 min"},
                                                           {3 * 3600 + 1200, "3 h 20 min"},
                                                           {2 * 86'400 + 4 * 3600, "2 d 4 h"}}) {
        EXPECT_EQ(SpanText(seconds), text);
    }
}

TEST(EarningsHistoryTest, AReplyThatIsNoHistoryIsRefused) {
    // The near misses matter most here: an object without its cash_outs list, and an uploads list
    // holding a number where an object belongs. The last case is a plain-text refusal, which must
    // come back as no history and not as an exception.
    for (const char* reply : {"", "1", "[1,2]", "{\"uploads\":[]}", "{\"uploads\":[1],\"cash_outs\":[]}",
                              "this request needs the device token of the account it names\n"}) {
        EXPECT_FALSE(ParseHistory(reply)) << reply;
    }
}

}  // namespace
}  // namespace velmora::Apis
