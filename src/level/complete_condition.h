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
    // The stars of this win, the rule that gives them, the mission's best time and its "NEW BEST"
    // mark (when set).
    Ref<Text> starsText;
    Ref<Text> starRuleText;
    Ref<Text> bestTimeText;
    Ref<GameObject> newBestMark;
    // What the win scored, once won: its stars (0 before) and the mission's best time after it.
    int starsEarned = 0;
    float bestSeconds = 0;
    bool newBest = false;

    void Awake() override;
    void FixedUpdate() override;
    void complete();
    void DisplayTotal();
    // Scores the win by the star rule and keeps the mission's most stars and best time.
    void RecordStars();

    // "1,234": digits grouped by thousands, no decimals.
    static std::string GroupDigits(int value);
    // "★★☆": the stars earned of three.
    static std::string StarsLine(int stars);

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
