// The games-services ids of the game's leaderboards and achievements, taken from the settings file.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/config_keys.h"

namespace velmora {

// Each id comes from the setting named alongside it in the engine's Config, else the default.
// Only leaderboard_highcash is used by the game; the others are kept for the platform's listing.
struct GPGSIds {
    static constexpr std::string_view kHighCashSetting = config::kLeaderboardHighCash;
    static constexpr std::string_view kHighCashAchieverSetting = config::kAchievementHighCashAchiever;
    static constexpr std::string_view kNewHsSetting = config::kLeaderboardNewHs;
    static constexpr std::string_view kHighscorePostedSetting = config::kAchievementHighscorePosted;

    static constexpr std::string_view kHighCashDefault = "velmora.leaderboard.highcash";
    static constexpr std::string_view kHighCashAchieverDefault = "velmora.achievement.high_cash_achiever";
    static constexpr std::string_view kNewHsDefault = "velmora.leaderboard.newhs";
    static constexpr std::string_view kHighscorePostedDefault = "velmora.achievement.highscoreposted";

    // The cash leaderboard.
    static std::string leaderboard_highcash();
    static std::string achievement_high_cash_achiever();
    // A second leaderboard.
    static std::string leaderboard_newhs();
    static std::string achievement_highscoreposted();
};

}  // namespace velmora
