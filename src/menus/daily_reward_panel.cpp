// The daily reward's panel.
#include "menus/daily_reward_panel.h"

#include <cstdio>
#include <ctime>

#include "menus/daily_reward_calendar.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace velmora {

namespace {
constexpr Color kToday{0.95f, 0.78f, 0.25f, 1};
constexpr Color kOtherDay{0.7f, 0.72f, 0.76f, 1};
}  // namespace

int DailyRewardPanel::Today(const Engine& engine) {
    if (const auto set = ParseCalendarDate(engine.application.localDate)) return *set;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return ParseCalendarDate(text).value_or(0);
}

void DailyRewardPanel::Start() {
    const int today = Today(GetEngine());
    if (DailyRewardOn(today, Settings()).claimable) Show(today);
}

void DailyRewardPanel::Show(int today) {
    const DailyRewardState state = DailyRewardOn(today, Settings());
    for (size_t i = 0; i < dayTexts.size() && i < kDailyRewardCoins.size(); ++i) {
        if (!dayTexts[i]) continue;
        const int day = static_cast<int>(i) + 1;
        // Days of the streak already paid carry a tick; today's stands out.
        const std::string mark = day < state.day ? "\u2713 " : day == state.day ? "\u25B6 " : "";
        dayTexts[i]->text =
            mark + "DAY " + std::to_string(day) + "   " + std::to_string(kDailyRewardCoins[i]);
        dayTexts[i]->color = day == state.day ? kToday : kOtherDay;
    }
    if (panel) panel->SetActive(true);
}

void DailyRewardPanel::ClaimReward() {
    const int today = Today(GetEngine());
    const int paid = ClaimDailyReward(today, Settings(), [&](int coins, int day) {
        if (onClaimed) onClaimed(coins, today, day);
    });
    Debug::Log("Daily reward: " + std::to_string(paid));
    if (panel) panel->SetActive(false);
}

}  // namespace velmora
