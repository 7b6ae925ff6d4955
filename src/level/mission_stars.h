// Stars and best times: how a win is scored (one to three stars by a rule the result panel spells
// out) and what each mission keeps of its best win. Kept in the settings store beside the progress.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

class SettingsStore;

// What the win test knows of a finished mission.
struct MissionFinish {
    float timeLimitSeconds = 0;  // the mission's countdown at the start
    float secondsLeft = 0;       // on the countdown at the win
    int kills = 0;
    int headShots = 0;
    int kitsUsed = 0;  // health kits taken during the mission
};

// The three stars, as the result panel writes them.
inline constexpr std::string_view kStarRuleWin = "MISSION WON";
inline constexpr std::string_view kStarRuleTime = "HALF THE TIME LEFT";
inline constexpr std::string_view kStarRuleSkill = "NO KIT, HALF THE KILLS BY HEAD SHOT";

// 1 for the win; +1 with at least half of the time left; +1 without a health kit and with at
// least half of the kills by head shot. [Result: 1..3]
int StarsFor(const MissionFinish& finish);
// The seconds the win took: the limit less what was left. [Result: >= 0]
float WinningSeconds(const MissionFinish& finish);

// What a mission keeps: its most stars and its fastest winning time (0 stars and no time until won).
struct MissionRecord {
    int stars = 0;
    float bestSeconds = 0;  // 0: never won
    bool Won() const { return stars > 0; }
};

struct RecordedWin {
    MissionRecord record;  // after the win
    bool newBest = false;  // this win's time is the best (also on the first win)
};

// The record after one more win of `stars` in `seconds`: the most stars, the least time.
RecordedWin RecordWin(MissionRecord before, int stars, float seconds);

// "12.3 s" style for the panels: seconds with one decimal; "-" for no time.
std::string BestTimeText(float seconds);

MissionRecord ReadMissionRecord(const SettingsStore& store, int mission);
void WriteMissionRecord(SettingsStore& store, int mission, const MissionRecord& record);
// The stars of missions 1 to 20 added up. [Result: 0..60]
int TotalStars(const SettingsStore& store);

}  // namespace velmora
