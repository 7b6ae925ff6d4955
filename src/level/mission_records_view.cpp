// The stars and best times on the mission select and the menu.
#include "level/mission_records_view.h"

#include "level/complete_condition.h"
#include "level/mission_stars.h"
#include "platform/core/engine.h"

namespace velmora {

void MissionRecordsView::OnEnable() {
    Refresh();
}

void MissionRecordsView::Update() {
    Refresh();
}

void MissionRecordsView::Refresh() {
    const SettingsStore& store = Settings();
    for (size_t i = 0; i < starsTexts.size() || i < bestTimeTexts.size(); ++i) {
        const MissionRecord record = ReadMissionRecord(store, static_cast<int>(i) + 1);
        if (i < starsTexts.size() && starsTexts[i])
            starsTexts[i]->text = record.Won() ? Complete_Condition::StarsLine(record.stars) : "";
        if (i < bestTimeTexts.size() && bestTimeTexts[i])
            bestTimeTexts[i]->text = record.bestSeconds > 0 ? BestTimeText(record.bestSeconds) : "";
    }
    if (totalText) totalText->text = "\u2605 " + std::to_string(TotalStars(store)) + " / 60";
}

}  // namespace velmora
