// The star rule and the best-time record of a mission.
#include "level/mission_stars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/save_keys.h"
#include "platform/core/settings_store.h"

namespace velmora {

float WinningSeconds(const MissionFinish& finish) {
    return std::max(0.0f, finish.timeLimitSeconds - finish.secondsLeft);
}

int StarsFor(const MissionFinish& finish) {
    int stars = 1;
    // Compared doubled, so that an odd limit or kill count has no rounding to argue about.
    if (finish.timeLimitSeconds > 0 && 2 * finish.secondsLeft >= finish.timeLimitSeconds) ++stars;
    if (finish.kitsUsed == 0 && finish.kills > 0 && 2 * finish.headShots >= finish.kills) ++stars;
    return stars;
}

RecordedWin RecordWin(MissionRecord before, int stars, float seconds) {
    RecordedWin win;
    win.newBest = !before.Won() || before.bestSeconds <= 0 || seconds < before.bestSeconds;
    win.record.stars = std::clamp(std::max(before.stars, stars), 1, 3);
    win.record.bestSeconds = win.newBest ? seconds : before.bestSeconds;
    return win;
}

std::string BestTimeText(float seconds) {
    if (!(seconds > 0)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(seconds));
    return text;
}

MissionRecord ReadMissionRecord(const SettingsStore& store, int mission) {
    MissionRecord record;
    record.stars = std::clamp(store.GetInt(save::Stars(mission)), 0, 3);
    const float best = store.GetFloat(save::BestTime(mission));
    record.bestSeconds = std::isfinite(best) && best > 0 ? best : 0;
    return record;
}

void WriteMissionRecord(SettingsStore& store, int mission, const MissionRecord& record) {
    store.SetInt(save::Stars(mission), record.stars);
    store.SetFloat(save::BestTime(mission), record.bestSeconds);
}

int TotalStars(const SettingsStore& store) {
    int total = 0;
    for (int mission = 1; mission <= 20; ++mission) total += ReadMissionRecord(store, mission).stars;
    return total;
}

}  // namespace velmora
