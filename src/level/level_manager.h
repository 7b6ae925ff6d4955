// The spine of a mission and its bindings in the scene: set-up from the level table, and the
// operations the scene's buttons, the completion check and the feedback call. The jobs behind
// them are classes of their own: the countdown, play stopped and resumed (run flag, time scale,
// volume, adverts) and the health kit in mission_play.h, the earnings sync of the panels in
// earnings/level_earnings_sync.h.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "menus/asyn_loading_screen.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "shooter/npc_registry.h"

namespace velmora {

namespace Apis {
class LevelEarningsSync;
}  // namespace Apis

// One mission's row of the level table.
struct LevelRow {
    float timeSeconds;
    int totalEnemy;
    bool environment1;
    bool environment2;
    const char* trace;  // the line written to the debug log after the row is applied; may be null
};

// Missions 1 to 20, in order.
extern const std::array<LevelRow, 20> kLevelTable;

// What the exit panel's notice reads while the earnings are saved.
inline constexpr const char* kSavingEarnings = "Saving your earnings...";

class Level_Manager : public Component {
  public:
    // Process-wide: they keep their values across scene loads.
    static bool IsHeadshot;
    static int deathCount;
    static int totalEnemy;
    static int headSots;
    static Ref<Level_Manager> levelmanager;
    static Ref<Text> _enemyCountTxt;
    static int LevelNumber;
    // Sets the statics back to a fresh process's values (test fixtures).
    static void ResetStatics();

    bool callOnStart = false;
    float delay1stCall = 2.0f;  // seconds of game time before the sign-in at mission start
    Ref<GameObject> skull;
    std::vector<Ref<GameObject>> instructionfalse;
    Ref<AsynLoadingScreen> loadingScreen;
    Ref<GameObject> headShotSkullAnimationImage;
    Ref<NpcRegistry> npcCount;
    Ref<GameObject> instructionPanel;
    Ref<GameObject> Fail_Penal;
    Ref<Text> failEarnigInfoText;
    Ref<Text> pauseEarnigInfoText;
    Ref<Text> completeEarnigInfoText;
    Ref<Text> exitEarnigInfoText;
    Ref<Button> failEarnigSubmitButton;
    Ref<Button> pauseEarnigSubmitButton;
    Ref<Button> completeEarnigSubmitButton;
    // The finish zone's panel, where a mission has one: its line and save button follow the three
    // panels' (messages and usability) when set.
    Ref<Text> finishEarnigInfoText;
    Ref<Button> finishEarnigSubmitButton;
    Ref<GameObject> ExitPanel;
    Ref<GameObject> _pauseButton;
    Ref<GameObject> pause_Penal;
    Ref<GameObject> _enemyCount;
    Ref<GameObject> _crossHair;
    Ref<GameObject> _hitMark;
    Ref<GameObject> _grenadeAmmo;
    Ref<GameObject> _miniMap;
    Ref<GameObject> _cf2Canvas;
    Ref<GameObject> Cf2_penal;
    Ref<GameObject> Player;
    std::array<Ref<GameObject>, 20> L;  // enemy groups of missions 1..20 (L1..L20)
    Ref<GameObject> envirnment1;
    Ref<GameObject> envirnment2;
    std::array<Ref<GameObject>, 20> RL;  // spawn markers of missions 1..20 (RL1..RL20)
    Ref<Text> Timertext;
    float time = 0;   // seconds left in the mission
    int counter = 0;  // back-key frame counter
    // Set by the win: from then on the countdown no longer fails the mission.
    bool missionWon = false;
    int kitsUsed = 0;  // health kits taken in this mission (the third star is for none)
    // The fail panel's line that says why the mission failed.
    Ref<Text> failReasonText;
    static constexpr const char* kTimeUpText = "TIME UP";
    // The widgets found by name under the scene's objects: the kill counter's text under
    // `_enemyCount`; the exit panel's two buttons and the notice shown while it saves.
    static constexpr const char* kEnemyCountTextName = "Count";
    static constexpr const char* kExitYesName = "ExitYes";
    static constexpr const char* kExitNoName = "ExitNo";
    static constexpr const char* kExitNoticeName = "Saving";
    static constexpr const char* kDiedText = "YOU DIED";
    // After a death the fail panel stands alone this long (real seconds) before its advert.
    static constexpr float kReasonSecondsBeforeAdvert = 1.5f;

    void Awake() override;
    void Update() override;

    static void OnDeath();
    void EnableZombie();

    void instruction_ok();
    void instruction_Complete();
    void Exit();
    void animateSkull();
    // The player was killed: the mission fails as on time-out (unless it is already won).
    void PlayerDied();
    void hideplayer();
    void useHealthKit();
    void Pause();
    void Resume();
    void ExitYes();
    void ExitNo();
    void next();
    void restart();
    void Home();

    // The earnings sync of the mission's panels (LevelEarningsSync on the same object).
    void UpdateCashAndTime(bool exit);
    void UpdateTimeAndCash(int userId, int _time_played, float _total_cash, bool exit);
    void CallLogin();
    void ShowmessageOnInfoText(const std::string& message);
    void EarningButtonsOn(bool onOff);

    // "m:s" of the countdown: whole minutes, then the seconds left over, rounded.
    static std::string CountdownText(float secondsLeft);

  private:
    // `advertAtOnce` false: the interstitial waits kReasonSecondsBeforeAdvert of real time.
    void Fail(const char* reason, bool advertAtOnce = true);
    Routine AdvertAfterTheReason();
    // Hands the panels' lines and buttons to the earnings sync, added to this object.
    void BindEarningsSync();
    Routine delay();
    Routine wait();
    // The exit panel, when its confirmation did not end the game: the status and its buttons back.
    void ExitPanelGiveBack(const std::string& message);
    // The exit panel's two buttons made usable or not.
    void ExitButtonsOn(bool onOff);
    // The exit panel's notice line (under its notice object); a missing one is logged.
    Text* ExitNoticeText();
    Ref<Apis::LevelEarningsSync> earningsSync_;
};

}  // namespace velmora
