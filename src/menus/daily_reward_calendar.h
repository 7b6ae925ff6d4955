// The daily reward's rule over calendar dates: a seven-day calendar of coins, the streak kept on
// consecutive days and begun again after a missed one, one claim a date. A clock set back behind
// the last claim neither pays nor resets; a clock set forward pays once, as after a missed day.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class SettingsStore;

// Coins of calendar days 1 to 7.
inline constexpr std::array<int, 7> kDailyRewardCoins{100, 150, 200, 250, 300, 400, 1000};

// Days since 1970-01-01 of a "YYYY-MM-DD" date of the Gregorian calendar; nothing for any other text
// (a month 13, a 30 February, blanks).
std::optional<int> ParseCalendarDate(std::string_view text);
// The "YYYY-MM-DD" text of days since 1970-01-01.
std::string CalendarDateText(int days);

// Where the player stands on `today`, given the last claim.
struct DailyRewardState {
    bool claimable = false;
    int day = 1;    // the calendar day (1..7) a claim today pays, or the one last paid when not claimable
    int coins = 0;  // what a claim today pays; 0 when not claimable
};

// `lastClaim`: days of the last claim (nothing: never claimed); `lastDay`: the calendar day it paid.
DailyRewardState DailyRewardOn(int today, std::optional<int> lastClaim, int lastDay);

// The same, read from the store's "DailyClaimDate" and "DailyStreak".
DailyRewardState DailyRewardOn(int today, const SettingsStore& store);
// Pays today's reward into "Coin" with the claim's date and day, all in one commit (with whatever
// `alsoStore` writes, given the coins and the calendar day); the coins paid, 0 when today cannot claim.
int ClaimDailyReward(int today, SettingsStore& store,
                     const std::function<void(int coins, int day)>& alsoStore = {});

}  // namespace velmora
