// Winning a mission and the finish zone.
#include "level/complete_condition.h"

#include "earnings/api_manager.h"
#include "earnings/cloud_save.h"
#include "level/level_manager.h"
#include "level/mission_stars.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/save_keys.h"
#include "platform/physics/collider.h"
#include "services/ad_mob.h"

namespace velmora {

// Ends a mission in two ways. Complete_Condition checks the kill count at each physics step; on a
// match it records the progress, pays the coins and opens the result panel after a delay.
// LevelComplete instead waits for the player to enter its trigger and opens its own panel without
// that coin payout. Both stop game time when their panel opens.
std::string Complete_Condition::GroupDigits(int value) {
    // Widened before negating, because the smallest int has no positive counterpart in int.
    std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
    // Working from the right keeps the remaining positions valid: 1234567 gets commas at 4 and
    // then 1, giving 1,234,567, while 123 starts at 0 and gets none.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ",");
    return value < 0 ? "-" + digits : digits;
}

void Complete_Condition::Awake() {
    a = Settings().GetInt(save::kLevels);
}

void Complete_Condition::FixedUpdate() {
    if (!check) return;
    const int mission = Level_Manager::LevelNumber;
    if (mission < 1 || mission > 20) return;
    // The level table's row, not the live total the run loop keeps: that one follows the NPCs.
    if (Level_Manager::deathCount != kLevelTable[static_cast<size_t>(mission - 1)].totalEnemy) return;
    // The progress and the payout are stored together: a kill in between loses neither alone.
    {
        SettingsBatch win(Settings());
        complete();
        Level_Manager::levelmanager->instruction_Complete();
        DisplayTotal();
        RecordStars();
    }
    winCommit_ = Settings().LastCommit();
    check = false;
    if (auto* cloud = Apis::CloudSave::Find(GetEngine())) cloud->Upload();
}

void Complete_Condition::complete() {
    if (a >= 1 && a <= 20) Settings().SetInt(save::kUnlock, a);
    // The win is recorded: the countdown, which runs on for the result delay, fails nothing now.
    if (Level_Manager* level = Level_Manager::levelmanager.Get()) level->missionWon = true;
    StartCoroutine(wait());
}

void Complete_Condition::DisplayTotal() {
    const int kills = Level_Manager::deathCount;
    const int heads = Level_Manager::headSots;
    const int bonus = Settings().GetInt(save::kMission);
    Deathcount->text = std::to_string(10 * kills);
    HeadShot->text = std::to_string(20 * heads);
    if (completionCoinText) completionCoinText->text = std::to_string(mission_completion_coin);
    if (bonusText) bonusText->text = std::to_string(bonus);
    const int total = bonus + 10 * kills + 20 * heads + mission_completion_coin;
    grand_totaltext->text = GroupDigits(total);
    Settings().SetInt(save::kCoin, Settings().GetInt(save::kCoin) + total);
    Apis::RecordCoinEvent(Settings(), {.kind = "win", .coins = total, .mission = Level_Manager::LevelNumber});
}

std::string Complete_Condition::StarsLine(int stars) {
    std::string line;
    for (int i = 0; i < 3; ++i) line += i < stars ? "\u2605" : "\u2606";
    return line;
}

void Complete_Condition::RecordStars() {
    const int mission = Level_Manager::LevelNumber;
    if (mission < 1 || mission > 20) return;
    MissionFinish finish;
    finish.timeLimitSeconds = kLevelTable[static_cast<size_t>(mission - 1)].timeSeconds;
    finish.kills = Level_Manager::deathCount;
    finish.headShots = Level_Manager::headSots;
    if (Level_Manager* level = Level_Manager::levelmanager.Get()) {
        finish.secondsLeft = level->time;
        finish.kitsUsed = level->kitsUsed;
    }
    starsEarned = StarsFor(finish);
    const RecordedWin win =
        RecordWin(ReadMissionRecord(Settings(), mission), starsEarned, WinningSeconds(finish));
    WriteMissionRecord(Settings(), mission, win.record);
    bestSeconds = win.record.bestSeconds;
    newBest = win.newBest;
    if (starsText) starsText->text = StarsLine(starsEarned);
    if (starRuleText)
        starRuleText->text = "\u2605 " + std::string(kStarRuleWin) + "   \u2605 " +
                             std::string(kStarRuleTime) + "\n\u2605 " + std::string(kStarRuleSkill);
    if (bestTimeText) bestTimeText->text = "BEST " + BestTimeText(bestSeconds);
    if (newBestMark) newBestMark->SetActive(newBest);
}

Routine Complete_Condition::wait() {
    earnedInfoTexxt->text = Apis::ApiManager::Instance().EarningsLine();
    co_await WaitForSeconds{2.0f};
    // The store commits off the frame, long done by now (a slow disk is waited for here): the
    // result panel says won only of a win a kill of the game keeps.
    Settings().WaitSettled(winCommit_);
    Complete_penal->SetActive(true);
    Settings().SetInt(save::kMission, 200);
    GetEngine().time.timeScale = 0;
    Apis::ApiManager::Instance().isGameStartted = false;
    if (auto* audio = GetEngine().Get<AudioSystem>()) audio->SetGlobalVolume(1);
    if (AdMob* ads = AdMob::Instance()) {
        ads->HideBanner();
        ads->ShowInterstitial();
    }
}

void LevelComplete::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    particals->SetActive(true);
    completesound->Play();
    StartCoroutine(Finish());
    a = Settings().GetInt(save::kLevels);
    Debug::Log("a = " + std::to_string(a));
    if (a >= 1 && a <= 20) Settings().SetInt(save::kUnlock, a);
}

Routine LevelComplete::Finish() {
    if (Settings().GetInt(save::kChk) != 0) co_return;
    co_await WaitForSeconds{1.0f};
    Settings().WaitSettled(Settings().LastCommit());  // the progress, before the panel says so
    GetEngine().time.timeScale = 0;
    Settings().SetInt(save::kSecore, Settings().GetInt(save::kSecore) + 200);
    if (auto* audio = GetEngine().Get<AudioSystem>()) audio->SetGlobalVolume(0);
    if (earningsLine) earningsLine->text = Apis::ApiManager::Instance().EarningsLine();
    complete->SetActive(true);
}

}  // namespace velmora
