// The spine of a mission.
#include "level/level_manager.h"

#include <cmath>

#include "earnings/api_manager.h"
#include "earnings/level_earnings_sync.h"
#include "level/mission_play.h"
#include "platform/core/data_fault.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/process_statics.h"
#include "platform/core/save_keys.h"
#include "shooter/player_controller.h"

namespace velmora {

// Runs one mission from set-up to its end panels and sends the earnings to the server. Awake
// applies the table row for the saved mission number, instruction_ok starts play, and Update then
// counts down until Fail, Pause or Exit clears the ledger's isGameStartted flag, which gates the
// clock. Kills arrive from the NPC registry through static counters, which outlive a scene load.
// Saving goes through UpdateCashAndTime, which reports being offline, signs in first or uploads;
// exitPending_ remembers across the sign-in that the player wanted to leave.
const std::array<LevelRow, 20> kLevelTable{{
    {60, 2, true, false, nullptr},   {100, 5, true, false, "2"},   {220, 5, true, false, "3"},
    {170, 6, false, true, "4"},      {140, 6, true, false, "5"},   {150, 6, false, true, "6"},
    {220, 8, true, true, "7"},       {150, 12, true, false, "8"},  {150, 9, false, true, "9"},
    {150, 10, true, false, "10"},    {200, 10, true, false, "11"}, {150, 11, false, true, "12"},
    {150, 13, false, true, nullptr}, {160, 14, true, false, "14"}, {220, 15, false, true, "15"},
    {120, 13, true, false, "16"},    {120, 15, true, false, "17"}, {120, 16, false, true, "18"},
    {120, 18, false, true, "19"},    {110, 18, true, false, "20"},
}};

bool Level_Manager::IsHeadshot = false;
int Level_Manager::deathCount = 0;
int Level_Manager::totalEnemy = 0;
int Level_Manager::headSots = 0;
Ref<Level_Manager> Level_Manager::levelmanager;
Ref<Text> Level_Manager::_enemyCountTxt;
int Level_Manager::LevelNumber = 0;

// Drops the two static references as well as the numbers, so nothing from an earlier scene is
// still pointed at.
void Level_Manager::ResetStatics() {
    IsHeadshot = false;
    deathCount = 0;
    totalEnemy = 0;
    headSots = 0;
    levelmanager = nullptr;
    _enemyCountTxt = nullptr;
    LevelNumber = 0;
}
// The constant exists for its initialiser, which registers the reset while the program's statics
// are being set up.
[[maybe_unused]] const bool kStaticsRegistered =
    ProcessStatics::Register("Level_Manager", &Level_Manager::ResetStatics);

namespace {

// Each kill the NPC registry reports: the kill count and, for a head shot, its count and flag.
void CountKill(bool headShot) {
    // The flag stays up until Level_Manager::wait reads it for the skull and lowers it; headSots
    // keeps the running count.
    if (headShot) {
        ++Level_Manager::headSots;
        Level_Manager::IsHeadshot = true;
    }
    // Counted before OnDeath, which writes the new number on screen. Head shots are included in
    // this total.
    ++Level_Manager::deathCount;
    Level_Manager::OnDeath();
}

}  // namespace

std::string Level_Manager::CountdownText(float secondsLeft) {
    return MissionCountdown::Format(secondsLeft);
}

void Level_Manager::Awake() {
    BindEarningsSync();
    if (callOnStart && !Apis::ApiManager::Instance().isCalledAPI)
        Invoke(&Level_Manager::CallLogin, delay1stCall);
    levelmanager = this;
    deathCount = 0;
    headSots = 0;
    if (NpcRegistry* registry = npcCount.Get())
        registry->onEnemyUnregistered.AddListener([](NpcState&, bool headShot) { CountKill(headShot); });
    _enemyCountTxt = ChildComponent<Text>(*_enemyCount, kEnemyCountTextName);
    LevelNumber = Settings().GetInt(save::kLevels);
    if (LevelNumber >= 1 && LevelNumber <= 20) {
        const LevelRow& row = kLevelTable[static_cast<size_t>(LevelNumber - 1)];
        time = row.timeSeconds;
        totalEnemy = row.totalEnemy;
        if (row.environment2) envirnment2->SetActive(true);
        if (row.environment1) envirnment1->SetActive(true);
        if (LevelNumber == 11) Debug::Log("on huwa k nahi");
        const Transform& marker = RL[static_cast<size_t>(LevelNumber - 1)]->transform;
        Player->transform.SetPosition(marker.position());
        Player->transform.SetRotation(marker.rotation());
        if (Transform* rig = Player->transform.parent()) rig->gameObject().SetActive(true);
        if (row.trace) Debug::Log(row.trace);
    }
    OnDeath();
    MissionPlay::RequestBanner();
}

void Level_Manager::BindEarningsSync() {
    earningsSync_ = gameObject().AddComponent<Apis::LevelEarningsSync>();
    earningsSync_->infoLines = {completeEarnigInfoText, failEarnigInfoText, pauseEarnigInfoText,
                                finishEarnigInfoText};
    earningsSync_->submitButtons = {failEarnigSubmitButton, pauseEarnigSubmitButton,
                                    completeEarnigSubmitButton, finishEarnigSubmitButton};
    earningsSync_->onExitNotEnded = [this](const std::string& message) { ExitPanelGiveBack(message); };
    earningsSync_->onRegister = [this] { Home(); };
}

void Level_Manager::OnDeath() {
    _enemyCountTxt->text = std::to_string(deathCount) + "/" + std::to_string(totalEnemy);
}

// Called from instruction_ok, so the mission's enemy group is not switched on by this class before
// the instructions are dismissed.
void Level_Manager::EnableZombie() {
    LevelNumber = Settings().GetInt(save::kLevels);
    if (LevelNumber >= 1 && LevelNumber <= 20) L[static_cast<size_t>(LevelNumber - 1)]->SetActive(true);
}

void Level_Manager::Update() {
    if (!MissionPlay::Running()) return;
    const float dt = Clock().deltaTime;
    Apis::ApiManager::Instance().gameRunningTime += dt;
    // Once the win is recorded the clock runs on to the result panel but fails nothing.
    if (time >= 0 && MissionCountdown::Step(time, dt, *Timertext) && !missionWon) Fail(kTimeUpText);
    if (CountBackKey(counter, Controls().GetKey(KeyCode::Escape))) Exit();
}

void Level_Manager::Fail(const char* reason, bool advertAtOnce) {
    MissionPlay play(GetEngine());
    play.SetRunning(false);
    if (Text* line = failReasonText.Get()) line->text = reason;
    play.SetVolume(0);
    failEarnigInfoText->text = Apis::ApiManager::Instance().EarningsLine();
    _cf2Canvas->SetActive(false);
    Cf2_penal->SetActive(false);
    Fail_Penal->SetActive(true);
    play.SetTimeScale(0);
    if (advertAtOnce) {
        MissionPlay::ShowInterstitial();
    } else {
        MissionPlay::HideBanner();
        StartCoroutine(AdvertAfterTheReason());
    }
}

void Level_Manager::PlayerDied() {
    if (!MissionPlay::Running() || missionWon) return;
    // A death is the player's own road out: the fail panel says why before an advert covers it.
    Fail(kDiedText, false);
}

Routine Level_Manager::AdvertAfterTheReason() {
    co_await WaitForRealSeconds{kReasonSecondsBeforeAdvert};  // the game stands still meanwhile
    if (Fail_Penal && Fail_Penal->activeInHierarchy()) MissionPlay::ShowInterstitial();
}

void Level_Manager::instruction_ok() {
    MissionPlay play(GetEngine());
    play.SetRunning(true);
    Cf2_penal->SetActive(true);
    _cf2Canvas->SetActive(true);
    _miniMap->SetActive(true);
    _crossHair->SetActive(true);
    instructionPanel->SetActive(false);
    play.SetVolume(1);
    for (auto& o : instructionfalse) o->SetActive(true);
    EnableZombie();
}

void Level_Manager::instruction_Complete() {
    Cf2_penal->SetActive(false);
    _cf2Canvas->SetActive(false);
    _miniMap->SetActive(false);
}

// Switches the controls and the in-play display on, then has delay() refresh the enemy total.
void Level_Manager::hideplayer() {
    Cf2_penal->SetActive(true);
    _miniMap->SetActive(true);
    _crossHair->SetActive(true);
    _hitMark->SetActive(true);
    _grenadeAmmo->SetActive(true);
    _pauseButton->SetActive(true);
    StartCoroutine(delay());
}

Routine Level_Manager::delay() {
    co_await WaitForSeconds{0.1f};
    // Replaces the total taken from the level table with the registry's own count, then redraws
    // the kill line.
    totalEnemy = npcCount->Count();
    OnDeath();
}

void Level_Manager::useHealthKit() {
    auto* player = Player->GetComponent<PlayerController>();
    if (!player) player = Player->GetComponentInParent<PlayerController>();
    if (player && HealthKits::Use(player->hitPoints, Settings())) ++kitsUsed;
}

void Level_Manager::Pause() {
    MissionPlay play(GetEngine());
    play.SetRunning(false);
    pauseEarnigInfoText->text = Apis::ApiManager::Instance().EarningsLine();
    pause_Penal->SetActive(true);
    play.SetTimeScale(0);
    _cf2Canvas->SetActive(false);
    Cf2_penal->SetActive(false);
    play.SetVolume(0);
    MissionPlay::ShowInterstitial();
}

void Level_Manager::Resume() {
    MissionPlay play(GetEngine());
    play.SetRunning(true);
    _cf2Canvas->SetActive(true);
    Cf2_penal->SetActive(true);
    pause_Penal->SetActive(false);
    play.SetTimeScale(1);
    MissionPlay::RequestBanner();
    play.SetVolume(1);
}

void Level_Manager::Exit() {
    MissionPlay play(GetEngine());
    play.SetRunning(false);
    ExitPanel->SetActive(true);
    exitEarnigInfoText->text = Apis::ApiManager::Instance().EarningsLine();
    play.SetTimeScale(0);
}

void Level_Manager::ExitYes() {
    ExitButtonsOn(false);
    // The notice reads as saving again: an earlier attempt may have left its answer there.
    if (Text* text = ExitNoticeText()) text->text = kSavingEarnings;
    if (GameObject* notice = ChildObject(*ExitPanel, kExitNoticeName)) notice->SetActive(true);
    UpdateCashAndTime(true);
}

void Level_Manager::ExitButtonsOn(bool onOff) {
    for (const char* name : {kExitYesName, kExitNoName})
        if (auto* button = ChildComponent<Button>(*ExitPanel, name)) button->interactable = onOff;
}

Text* Level_Manager::ExitNoticeText() {
    GameObject* notice = ChildObject(*ExitPanel, kExitNoticeName);
    return notice ? notice->GetComponentInChildren<Text>(true) : nullptr;
}

void Level_Manager::ExitNo() {
    MissionPlay play(GetEngine());
    play.SetRunning(true);
    ExitPanel->SetActive(false);
    play.SetTimeScale(1);
}

void Level_Manager::ExitPanelGiveBack(const std::string& message) {
    ExitButtonsOn(true);
    if (Text* text = ExitNoticeText()) text->text = message;
}

void Level_Manager::next() {
    // Saved before the reload, because Awake reads the mission from the settings. From 19 this
    // gives 20 and reloads; from 20 it gives 21 and goes to the main menu.
    Settings().SetInt(save::kLevels, Settings().GetInt(save::kLevels) + 1);
    const int level = Settings().GetInt(save::kLevels);
    loadingScreen->gameObject().SetActive(true);
    if (level <= 20)
        loadingScreen->Reload();
    else
        loadingScreen->LoadMainMenu();
}

void Level_Manager::restart() {
    loadingScreen->gameObject().SetActive(true);
    loadingScreen->Reload();
}

void Level_Manager::Home() {
    loadingScreen->gameObject().SetActive(true);
    loadingScreen->LoadMainMenu();
}

void Level_Manager::animateSkull() {
    StartCoroutine(wait());
}

Routine Level_Manager::wait() {
    co_await WaitForSeconds{0.1f};
    // Read after the wait, by which time CountKill has set the flag for this kill. Exactly one of
    // the two images is left active.
    if (IsHeadshot) {
        headShotSkullAnimationImage->SetActive(true);
        skull->SetActive(false);
    } else {
        skull->SetActive(true);
        headShotSkullAnimationImage->SetActive(false);
    }
    // Lowered after use, or the next body kill would show the head-shot skull.
    IsHeadshot = false;
}

// The earnings sync of the panels, through the component that holds it.

void Level_Manager::UpdateCashAndTime(bool exit) {
    earningsSync_->UpdateCashAndTime(exit);
}

void Level_Manager::UpdateTimeAndCash(int userId, int _time_played, float _total_cash, bool exit) {
    earningsSync_->UpdateTimeAndCash(userId, _time_played, _total_cash, exit);
}

void Level_Manager::CallLogin() {
    earningsSync_->CallLogin();
}

void Level_Manager::ShowmessageOnInfoText(const std::string& message) {
    earningsSync_->ShowmessageOnInfoText(message);
}

void Level_Manager::EarningButtonsOn(bool onOff) {
    earningsSync_->EarningButtonsOn(onOff);
}

}  // namespace velmora
