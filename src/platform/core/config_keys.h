// Every key of the settings file (Config: `key = value` lines for operators and testers), with
// what it sets. Code that reads or writes a key takes its name from here; the README's settings
// table lists the same keys with their defaults.
#pragma once

#include <string_view>

namespace velmora::config {

// The earnings server's address (`--earnings-url` overrides it).
inline constexpr std::string_view kEarningsUrl = "earnings_url";
// HTTP: connect and total time-outs of a request, in milliseconds; a certificate bundle for https.
inline constexpr std::string_view kHttpConnectTimeoutMs = "http_connect_timeout_ms";
inline constexpr std::string_view kHttpTimeoutMs = "http_timeout_ms";
inline constexpr std::string_view kHttpCaFile = "http_ca_file";
// The local advertising network: seconds an advert takes to load, seconds between interstitials,
// and what it reports for a watched video.
inline constexpr std::string_view kAdLoadDelaySeconds = "ad_load_delay_s";
inline constexpr std::string_view kAdInterstitialSpacingSeconds = "ad_interstitial_spacing_s";
inline constexpr std::string_view kAdRewardType = "ad_reward_type";
inline constexpr std::string_view kAdRewardAmount = "ad_reward_amount";
// The local games service: seconds a sign-in takes, the player's name, and the service's ids.
inline constexpr std::string_view kGamesSignInDelaySeconds = "games_sign_in_delay_s";
inline constexpr std::string_view kGamesPlayerName = "games_player_name";
inline constexpr std::string_view kLeaderboardHighCash = "gpgs_leaderboard_highcash";
inline constexpr std::string_view kAchievementHighCashAchiever = "gpgs_achievement_high_cash_achiever";
inline constexpr std::string_view kLeaderboardNewHs = "gpgs_leaderboard_newhs";
inline constexpr std::string_view kAchievementHighscorePosted = "gpgs_achievement_highscoreposted";
// The page the main menu's developer button opens.
inline constexpr std::string_view kDeveloperPageUrl = "developer_page_url";
// Milliseconds every background scene load takes longer (a slow phone's disk, for testers).
inline constexpr std::string_view kSceneLoadDelayMs = "scene_load_delay_ms";
// A benchmark's mission: this many enemies of its kind, all hunting the player (`--hunters`).
inline constexpr std::string_view kBenchHunters = "bench_hunters";
// Sound: where the clips are read from; 1 plays sound in headless runs too.
inline constexpr std::string_view kSoundDir = "sound_dir";
inline constexpr std::string_view kHeadlessSound = "headless_sound";
// The interface's regular and bold TrueType faces.
inline constexpr std::string_view kUiFont = "ui_font";
inline constexpr std::string_view kUiFontBold = "ui_font_bold";

}  // namespace velmora::config
