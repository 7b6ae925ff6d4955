// Winning a mission: the win test, the payout, the progress and the result panel; the finish zone.
#pragma once

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/ui/text.h"

namespace velmora {

class Complete_Condition : public Component {
  public:
    Ref<GameObject> Complete_penal;
    Ref<Text> HeadShot;
    Ref<Text> Deathcount;
    Ref<Text> grand_totaltext;
    Ref<Text> earnedInfoTexxt;
    int mission_completion_coin = 150;
    bool check = true;
    int a = 0;
    // The result lines of the fixed reward and of the stored bonus (when set), so that the lines
    // add up to the total.
    Ref<Text> completionCoinText;
    Ref<Text> bonusText;

    void Awake() override;
    void FixedUpdate() override;
    void complete();
    void DisplayTotal();

    // "1,234": digits grouped by thousands, no decimals.
    static std::string GroupDigits(int value);

  private:
    Routine wait();
    uint64_t winCommit_ = 0;  // the settings store's commit of the win
};

// A finish zone: walking into it completes the mission (without pay) after a second.
class LevelComplete : public Component {
  public:
    Ref<GameObject> complete;
    Ref<GameObject> particals;
    Ref<AudioSource> completesound;
    int a = 0;
    Ref<Text> earningsLine;  // the earnings line of `complete`, written as it opens (when set)

    void OnTriggerEnter(Collider& other) override;

  private:
    Routine Finish();
};

}  // namespace velmora
