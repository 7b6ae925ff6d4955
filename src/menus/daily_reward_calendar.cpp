// The daily reward's calendar rule and its claim.
#include "menus/daily_reward_calendar.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/save_keys.h"
#include "platform/core/settings_store.h"

namespace velmora {

namespace {

// Days from 1970-01-01 to the civil date y-m-d (proleptic Gregorian), after H. Hinnant's algorithm.
int DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool LeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && LeapYear(y) ? 29 : kDays[static_cast<size_t>(m - 1)];
}

}  // namespace

std::optional<int> ParseCalendarDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto number = [&](size_t from, size_t count) -> std::optional<int> {
        int value = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
    if (!y || !m || !d || *y < 1970 || *m < 1 || *m > 12 || *d < 1 || *d > DaysInMonth(*y, *m))
        return std::nullopt;
    return DaysFromCivil(*y, *m, *d);
}

std::string CalendarDateText(int days) {
    // The inverse of DaysFromCivil.
    const int z = days + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp < 10 ? mp + 3 : mp - 9;
    const int y = yoe + era * 400 + (m <= 2);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}

DailyRewardState DailyRewardOn(int today, std::optional<int> lastClaim, int lastDay) {
    DailyRewardState state;
    const int days = static_cast<int>(kDailyRewardCoins.size());
    if (lastClaim && today <= *lastClaim) {
        // Claimed today already, or the clock stands before the last claim: nothing until it passes.
        state.day = std::clamp(lastDay, 1, days);
        return state;
    }
    state.claimable = true;
    const bool consecutive = lastClaim && today == *lastClaim + 1 && lastDay >= 1;
    state.day = consecutive ? lastDay % days + 1 : 1;
    state.coins = kDailyRewardCoins[static_cast<size_t>(state.day - 1)];
    return state;
}

DailyRewardState DailyRewardOn(int today, const SettingsStore& store) {
    return DailyRewardOn(today, ParseCalendarDate(store.GetString(save::kDailyClaimDate)),
                         store.GetInt(save::kDailyStreak));
}

int ClaimDailyReward(int today, SettingsStore& store,
                     const std::function<void(int coins, int day)>& alsoStore) {
    const DailyRewardState state = DailyRewardOn(today, store);
    if (!state.claimable) return 0;
    SettingsBatch claim(store);
    store.SetInt(save::kCoin, store.GetInt(save::kCoin) + state.coins);
    store.SetString(save::kDailyClaimDate, CalendarDateText(today));
    store.SetInt(save::kDailyStreak, state.day);
    if (alsoStore) alsoStore(state.coins, state.day);
    return state.coins;
}

}  // namespace velmora
