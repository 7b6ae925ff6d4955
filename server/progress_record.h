// The player's progress as the account keeps it (the cloud save): the record, the coin events a
// device reports, the checks of an upload's shape, and the game's numbers the coin rule holds
// uploads to. The server never takes a device's coin figure: coins are the sum of the events it
// accepted, each within the limits below.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/records.h"

namespace velmora::server {

// The game's own numbers, as far as the coin rule needs them.
inline constexpr int kMissions = 20;
// The kill target of missions 1 to 20.
inline constexpr std::array<int, kMissions> kKillTargets{2,  5,  5,  6,  6,  6,  8,  12, 9,  10,
                                                         10, 11, 13, 14, 15, 13, 15, 16, 18, 18};
// The price of the weapon at each shop index; index 0 is every player's from the start.
inline constexpr std::array<int, 4> kWeaponPrices{0, 600, 1500, 2500};
// The weapon number each shop index stands for, as "equipped" names it.
inline constexpr std::array<int, 4> kWeaponNumbers{4, 3, 6, 7};
// The daily reward of calendar days 1 to 7.
inline constexpr std::array<int, 7> kDailyCoins{100, 150, 200, 250, 300, 400, 1000};
inline constexpr int kVideoCoins = 500;  // a rewarded video
inline constexpr int kStartCoins = 100;  // a player with no coins is given these at the menu

// The most a win of `mission` (1..20) can pay: the stored bonus of 200, the completion reward of
// 150, 10 a kill and 20 a head shot for every kill of the target.
int MaxWinCoins(int mission);

// Limits on how often coins come, in server time.
inline constexpr int kWinsPerMinute = 6;
inline constexpr int kWinsPerDay = 300;
inline constexpr int kVideosPerDay = 20;
inline constexpr int kStartsPerDay = 1;

// One mission's stars and best winning time.
struct MissionProgress {
    int mission = 0;         // 1..20
    int stars = 0;           // 0..3
    double bestSeconds = 0;  // 0: no time; else the fastest win
};

// One of the player's settings that follows the account: a number or a text.
struct PlayerSetting {
    std::string key;
    bool isText = false;
    double number = 0;
    std::string text;
};

// What the account keeps, and what a device says it has.
struct Progress {
    std::int64_t coins = 0;
    int unlock = 0;                         // the highest mission won
    std::vector<MissionProgress> missions;  // by mission number, at most one each
    std::vector<int> weapons;               // shop indices owned, 0 always among them
    int equipped = kWeaponNumbers[0];       // the chosen weapon's number
    std::string dailyDate;                  // "YYYY-MM-DD" of the last daily reward accepted; empty none
    int dailyDay = 0;                       // its calendar day, 1..7
    std::vector<PlayerSetting> settings;    // sorted by key
};

enum class EventKind { Win, Purchase, Daily, Video, Start, Opening };
std::string_view EventKindName(EventKind kind);

// A change of coins a device made, under an id the device gives it once: the same event sent
// again (a retried upload, an old copy replayed) is recognised and counts once.
struct ProgressEvent {
    std::string id;  // 1..48 of [A-Za-z0-9:_-]
    EventKind kind = EventKind::Win;
    std::int64_t coins = 0;    // paid (>= 0) or spent (< 0, purchases only)
    int mission = 0;           // win
    int weapon = 0;            // purchase: the shop index
    std::string date;          // daily: the device's local date
    int day = 0;               // daily: the calendar day the device paid
    int unlock = 0;            // opening: the highest mission the device had won
    std::vector<int> weapons;  // opening: the shop indices the device owned
};

// A PUT of progress/<id>: the version the device last saw, its progress, its new events.
struct ProgressUpload {
    std::int64_t baseVersion = 0;
    Progress progress;
    std::vector<ProgressEvent> events;
};

inline constexpr std::size_t kMaxEventsPerUpload = 32;
inline constexpr std::size_t kMaxSettings = 24;
inline constexpr std::size_t kMaxSettingTextBytes = 1024;
// The player settings that follow the account; the device's own (volume, graphics) do not.
bool IsPlayerSettingKey(std::string_view key);

// The upload's shape checked: every member of its type and range, no mission or weapon twice,
// known setting keys only. Unknown members are ignored. Bodies over kMaxBodyBytes are refused.
Parsed<ProgressUpload> ParseProgressUpload(std::string_view body);

// The record as the account keeps it and the reply gives it: one compact JSON object.
std::string ProgressJson(std::int64_t version, const Progress& progress);
// The stored document read back (it was written by ProgressJson); nothing when it is not one.
std::optional<Progress> ProgressFromJson(std::string_view text);

// Days since 1970-01-01 of a "YYYY-MM-DD" date; nothing for any other text.
std::optional<int> CalendarDay(std::string_view text);

}  // namespace velmora::server
