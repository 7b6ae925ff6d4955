// The account's ledger as the history request answers it, and the page the player reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::Apis {

struct HistoryUpload {
    std::int64_t atMs = 0;
    std::int64_t claimedSeconds = 0;
    std::int64_t creditedSeconds = 0;
    std::string reason;  // why less was credited; empty when all was
};

struct HistoryCashOut {
    std::int64_t requestedAtMs = 0;
    std::string amount;  // dollars as the server writes them
    bool paid = false;
    std::optional<std::int64_t> settledAtMs;
};

struct EarningsHistory {
    std::int64_t playSeconds = 0;
    std::int64_t balanceSeconds = 0;
    std::optional<std::int64_t> secondsToMinimum;  // nothing: no recent play to measure a pace by
    std::vector<HistoryUpload> uploads;            // newest first
    std::vector<HistoryCashOut> cashOuts;          // newest first
};

// Nothing when the reply is not the history object.
std::optional<EarningsHistory> ParseHistory(std::string_view reply);

// The page's text: the latest `maxUploads` uploads, every cash-out, the time left to $10. Times in
// UTC.
std::string HistoryPageText(const EarningsHistory& history, std::size_t maxUploads);

// "2 d 4 h", "3 h 20 min", "12 min", "under a minute".
std::string SpanText(std::int64_t seconds);
// "1:02:03" or "2:03": play time as a clock, hours not wrapped.
std::string PlayClock(std::int64_t seconds);

}  // namespace velmora::Apis
