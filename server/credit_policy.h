// The earnings rules the server enforces: what play time one upload may add, what play time is
// worth, and the cash-out minimum.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmora::server {

// One minute of play is worth $0.001, so one dollar is 60,000 seconds of play.
inline constexpr std::int64_t kSecondsPerDollar = 60'000;
// A cash-out needs a balance of at least $10.
inline constexpr std::int64_t kCashOutMinimumSeconds = 10 * kSecondsPerDollar;
// The game counts play time in a signed 32-bit integer; no account holds more.
inline constexpr std::int64_t kMaxPlaySeconds = 2'147'483'647;

// Seconds of play one upload adds to an account. The game uploads its running total, not the
// play since its last upload, so only the growth of that total over the server's figure counts:
// a retried or duplicated upload adds nothing, a smaller total adds nothing (play time never goes
// down). The growth is capped by the whole wall-clock seconds since `anchorMs`, the account's
// previous accepted upload or its registration; a clock reading before the anchor allows nothing.
// [Limit: result in 0 .. max(0, claimedTotalSeconds - serverSeconds)]
std::int64_t CreditedSeconds(std::int64_t serverSeconds, std::int64_t claimedTotalSeconds,
                             std::int64_t anchorMs, std::int64_t nowMs);

// The window of the daily credit cap: any 24 hours, not a calendar day, so that play on both sides
// of midnight is not credited twice over.
inline constexpr std::int64_t kCapWindowMs = 24 * 3600 * 1000;
// The default daily credit cap: eight hours of play.
inline constexpr std::int64_t kDefaultDailyCapSeconds = 8 * 3600;

// `credited` cut down so that the credit of the last 24 hours, `creditedInWindow` before this
// upload, stays within `capSeconds`. [Limit: result in 0 .. credited]
std::int64_t WithinDailyCap(std::int64_t credited, std::int64_t creditedInWindow, std::int64_t capSeconds);

// The window the player's recent pace is measured over.
inline constexpr std::int64_t kPaceWindowMs = 7 * 24 * 3600 * 1000LL;

// Wall-clock seconds until the balance reaches the cash-out minimum if the account goes on being
// credited as in the last `windowMs` (or its whole life when shorter, at least an hour); 0 when it
// already has; nothing when nothing was credited in that time.
std::optional<std::int64_t> SecondsToMinimum(std::int64_t balanceSeconds, std::int64_t creditedInWindow,
                                             std::int64_t windowMs);

// The anchor after an upload at `nowMs` that credited `creditedSeconds`: moved on by the seconds
// credited and no further (never past now, never back). An upload that credits nothing leaves it
// where it was, so uploads of 0 sent in a stream cannot eat the real time another upload of the
// same account is owed; and all the play ever credited stays within the real time since the
// registration.
std::int64_t NextAnchorMs(std::int64_t anchorMs, std::int64_t creditedSeconds, std::int64_t nowMs);

// The dollars `seconds` of play are worth, as the replies carry them: fixed-point with six
// decimals ("0.001000" for one minute), never an exponent, so that the game's decimal-float
// reader takes it. [Limit: seconds in 0 .. 2^40; below 0 reads as 0]
std::string CashText(std::int64_t seconds);

}  // namespace velmora::server
