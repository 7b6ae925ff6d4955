// The daily reward over a table of dates: consecutive days, a missed day, the clock moved back and
// forward, the same day twice; and the claim stored with the coins.
#include <gtest/gtest.h>

#include "menus/daily_reward_calendar.h"
#include "platform/storage/settings_file.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

int Day(const char* date) {
    const auto days = ParseCalendarDate(date);
    EXPECT_TRUE(days.has_value()) << date;
    return days.value_or(0);
}

TEST(CalendarDateTest, ReadsRealDatesOnlyAndWritesThemBack) {
    EXPECT_EQ(ParseCalendarDate("1970-01-01"), 0);
    EXPECT_EQ(Day("2027-03-01") - Day("2027-02-28"), 1);
    EXPECT_EQ(Day("2028-03-01") - Day("2028-02-28"), 2);  // a leap year
    EXPECT_EQ(Day("2027-01-01") - Day("2026-12-31"), 1);
    for (const char* bad : {"2027-02-29", "2027-13-01", "2027-00-10", "2027-1-05", " 2027-01-05", "",
                            "yesterday", "2100-02-29", "1969-12-31"})
        EXPECT_FALSE(ParseCalendarDate(bad).has_value()) << bad;
    for (const char* date : {"2027-01-04", "2000-02-29", "2099-12-31"})
        EXPECT_EQ(CalendarDateText(Day(date)), date);
}

// Each row is one launch on `today`: whether it pays, which calendar day and what.
struct Launch {
    const char* today;
    bool pays;
    int day;
    int coins;
    const char* why;
};

TEST(DailyRewardTest, ACalendarOfLaunches) {
    const Launch launches[] = {
        {"2027-01-04", true, 1, 100, "first launch ever"},
        {"2027-01-04", false, 1, 0, "the same day twice"},
        {"2027-01-05", true, 2, 150, "the next day"},
        {"2027-01-06", true, 3, 200, "and the next"},
        {"2027-01-02", false, 3, 0, "clock moved back before the last claim: no pay, no reset"},
        {"2027-01-06", false, 3, 0, "back to the claimed day"},
        {"2027-01-07", true, 4, 250, "the streak kept after the clock came back"},
        {"2027-01-08", true, 5, 300, ""},
        {"2027-01-09", true, 6, 400, ""},
        {"2027-01-10", true, 7, 1000, "the seventh day"},
        {"2027-01-11", true, 1, 100, "the calendar begins again after day seven"},
        {"2027-01-13", true, 1, 100, "a missed day resets the streak"},
        {"2027-01-14", true, 2, 150, ""},
        {"2027-02-20", true, 1, 100, "clock moved forward: pays once, as after a missed day"},
        {"2027-02-20", false, 1, 0, "and only once"},
        {"2027-01-15", false, 1, 0, "the clock set right again pays nothing until it passes the jump"},
        {"2027-02-21", true, 2, 150, "the day after the jump"},
    };
    test::TempDir dir;
    auto store = OpenSettingsFile(dir / "settings.db");
    store->SetInt("Coin", 50);
    int coins = 50;
    for (const Launch& launch : launches) {
        const DailyRewardState state = DailyRewardOn(Day(launch.today), *store);
        EXPECT_EQ(state.claimable, launch.pays) << launch.today << " " << launch.why;
        EXPECT_EQ(state.day, launch.day) << launch.today << " " << launch.why;
        EXPECT_EQ(state.coins, launch.coins) << launch.today << " " << launch.why;
        const int paid = ClaimDailyReward(Day(launch.today), *store);
        EXPECT_EQ(paid, launch.coins) << launch.today;
        coins += paid;
        // A claim reaches the file with its coins: a fresh open reads both.
        store.reset();
        store = OpenSettingsFile(dir / "settings.db");
        EXPECT_EQ(store->GetInt("Coin"), coins) << launch.today;
        if (launch.pays) {
            EXPECT_EQ(store->GetString("DailyClaimDate"), launch.today);
            EXPECT_EQ(store->GetInt("DailyStreak"), launch.day);
        }
    }
}

TEST(DailyRewardTest, AStoredDateThatIsNoDateCountsAsNoClaim) {
    EXPECT_EQ(DailyRewardOn(Day("2027-01-05"), std::nullopt, 4).day, 1);
    auto store = SettingsStore::InMemory();
    store->SetString("DailyClaimDate", "garbage");
    store->SetInt("DailyStreak", 6);
    const DailyRewardState state = DailyRewardOn(Day("2027-01-05"), *store);
    EXPECT_TRUE(state.claimable);
    EXPECT_EQ(state.day, 1);
}

}  // namespace
}  // namespace velmora
