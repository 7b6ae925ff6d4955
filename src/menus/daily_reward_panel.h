// The daily reward on the main menu: on the first menu of a calendar day (the device's local date)
// its panel shows the seven-day calendar with today's reward, and one tap claims it.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace velmora {

class Engine;

class DailyRewardPanel : public Component {
  public:
    Ref<GameObject> panel;            // "DailyReward"
    std::vector<Ref<Text>> dayTexts;  // calendar days 1 to 7
    Ref<Button> claimButton;          // "ClaimReward"
    // Called inside the claim's commit with the coins, the date and the calendar day it paid.
    std::function<void(int coins, int today, int day)> onClaimed;

    void Start() override;
    // Pays today's reward once; the panel closes.
    void ClaimReward();

    // The device's local date, days since 1970-01-01: the application's when set, else the clock's.
    static int Today(const Engine& engine);

  private:
    void Show(int today);
};

}  // namespace velmora
