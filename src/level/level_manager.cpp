// The spine of a mission.
#include "level/level_manager.h"

#include <cmath>

#include "earnings/api_manager.h"
#include "earnings/person.h"
#include "earnings/sign_in_reply.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/process_statics.h"
#include "platform/core/save_keys.h"
#include "platform/http/http.h"
#include "platform/http/http_form.h"
#include "platform/http/http_request.h"
#include "services/ad_mob.h"
#include "services/leaderboard_manager.h"
#include "shooter/player_controller.h"

namespace velmora {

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

void Level_Manager::ResetStatics() {
    IsHeadshot = false;
    deathCount = 0;
    totalEnemy = 0;
    headSots = 0;
    levelmanager = nullptr;
    _enemyCountTxt = nullptr;
    LevelNumber = 0;
}
[[maybe_unused]] const bool kStaticsRegistered =
    ProcessStatics::Register("Level_Manager", &Level_Manager::ResetStatics);

namespace {

constexpr const char* kConnectToInternet = "<color=red>Please connet to internet</color>";
constexpr const char* kFetching = "<color=green>Fetching data please wait...</color>";

// Each kill the NPC registry reports: the kill count and, for a head shot, its count and flag.
void CountKill(bool headShot) {
    if (headShot) {
        ++Level_Manager::headSots;
        Level_Manager::IsHeadshot = true;
    }
    ++Level_Manager::deathCount;
    Level_Manager::OnDeath();
}

}  // namespace

std::string Level_Manager::CountdownText(float secondsLeft) {
    const int minutes = static_cast<int>(secondsLeft) / 60;
    const long seconds = std::lround(std::fmod(secondsLeft, 60.0f));
    return std::to_string(minutes) + ":" + std::to_string(seconds);
}

void Level_Manager::Awake() {
    Apis::ApiManager& ledger = Apis::ApiManager::Instance();
    if (callOnStart && !ledger.isCalledAPI) Invoke(&Level_Manager::CallLogin, delay1stCall);
    levelmanager = this;
    deathCount = 0;
    headSots = 0;
    if (NpcRegistry* registry = npcCount.Get())
        registry->onEnemyUnregistered.AddListener([](NpcState&, bool headShot) { CountKill(headShot); });
    _enemyCountTxt = _enemyCount->transform.ChildAt(0).gameObject().GetComponent<Text>();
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
    if (AdMob* ads = AdMob::Instance()) ads->RequestBanner();
}

void Level_Manager::OnDeath() {
    _enemyCountTxt->text = std::to_string(deathCount) + "/" + std::to_string(totalEnemy);
}

void Level_Manager::EnableZombie() {
    LevelNumber = Settings().GetInt(save::kLevels);
    if (LevelNumber >= 1 && LevelNumber <= 20) L[static_cast<size_t>(LevelNumber - 1)]->SetActive(true);
}

void Level_Manager::SetGlobalVolume(float volume) {
    if (auto* audio = GetEngine().Get<AudioSystem>()) audio->SetGlobalVolume(volume);
}

void Level_Manager::Update() {
    Apis::ApiManager& ledger = Apis::ApiManager::Instance();
    if (!ledger.isGameStartted) return;
    const float dt = Clock().deltaTime;
    ledger.gameRunningTime += dt;
    if (time >= 0) {
        time -= dt;
        Timertext->text = CountdownText(time);
        // Once the win is recorded the clock runs on to the result panel but fails nothing.
        if (time <= 0 && !missionWon) Fail(kTimeUpText);
    }
    if (Controls().GetKey(KeyCode::Escape)) {
        ++counter;
        if (counter >= 2) {
            counter = 0;
            Exit();
        }
    }
}

void Level_Manager::Fail(const char* reason) {
    Apis::ApiManager::Instance().isGameStartted = false;
    if (Text* line = failReasonText.Get()) line->text = reason;
    SetGlobalVolume(0);
    failEarnigInfoText->text = Apis::ApiManager::Instance().EarningsLine();
    _cf2Canvas->SetActive(false);
    Cf2_penal->SetActive(false);
    Fail_Penal->SetActive(true);
    GetEngine().time.timeScale = 0;
    if (AdMob* ads = AdMob::Instance()) {
        ads->HideBanner();
        ads->ShowInterstitial();
    }
}

void Level_Manager::PlayerDied() {
    if (!Apis::ApiManager::Instance().isGameStartted || missionWon) return;
    Fail(kDiedText);
}

void Level_Manager::instruction_ok() {
    Apis::ApiManager::Instance().isGameStartted = true;
    Cf2_penal->SetActive(true);
    _cf2Canvas->SetActive(true);
    _miniMap->SetActive(true);
    _crossHair->SetActive(true);
    instructionPanel->SetActive(false);
    SetGlobalVolume(1);
    for (auto& o : instructionfalse) o->SetActive(true);
    EnableZombie();
}

void Level_Manager::instruction_Complete() {
    Cf2_penal->SetActive(false);
    _cf2Canvas->SetActive(false);
    _miniMap->SetActive(false);
}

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
    totalEnemy = npcCount->Count();
    OnDeath();
}

void Level_Manager::useHealthKit() {
    auto* player = Player->GetComponent<PlayerController>();
    if (!player) player = Player->GetComponentInParent<PlayerController>();
    if (!player) return;
    const int kits = Settings().GetInt(save::kHealth);
    if (player->hitPoints <= 75 && kits >= 1) {
        Settings().SetInt(save::kHealth, kits - 1);
        player->hitPoints = 100;
        ++kitsUsed;
    }
}

void Level_Manager::Pause() {
    Apis::ApiManager& ledger = Apis::ApiManager::Instance();
    ledger.isGameStartted = false;
    pauseEarnigInfoText->text = ledger.EarningsLine();
    pause_Penal->SetActive(true);
    GetEngine().time.timeScale = 0;
    _cf2Canvas->SetActive(false);
    Cf2_penal->SetActive(false);
    SetGlobalVolume(0);
    if (AdMob* ads = AdMob::Instance()) {
        ads->HideBanner();
        ads->ShowInterstitial();
    }
}

void Level_Manager::Resume() {
    Apis::ApiManager::Instance().isGameStartted = true;
    _cf2Canvas->SetActive(true);
    Cf2_penal->SetActive(true);
    pause_Penal->SetActive(false);
    GetEngine().time.timeScale = 1;
    if (AdMob* ads = AdMob::Instance()) ads->RequestBanner();
    SetGlobalVolume(1);
}

void Level_Manager::Exit() {
    Apis::ApiManager& ledger = Apis::ApiManager::Instance();
    ledger.isGameStartted = false;
    ExitPanel->SetActive(true);
    exitEarnigInfoText->text = ledger.EarningsLine();
    GetEngine().time.timeScale = 0;
}

void Level_Manager::ExitYes() {
    for (int child : {0, 1})
        if (Transform* t = ExitPanel->transform.GetChild(child))
            if (auto* b = t->gameObject().GetComponent<Button>()) b->interactable = false;
    // The notice reads as saving again: an earlier attempt may have left its answer there.
    GameObject& notice = ExitPanel->transform.ChildAt(2).gameObject();
    if (auto* text = notice.GetComponentInChildren<Text>(true)) text->text = kSavingEarnings;
    notice.SetActive(true);
    UpdateCashAndTime(true);
}

void Level_Manager::ExitNo() {
    Apis::ApiManager::Instance().isGameStartted = true;
    ExitPanel->SetActive(false);
    GetEngine().time.timeScale = 1;
}

void Level_Manager::ExitPanelGiveBack(const std::string& message) {
    exitPending_ = false;
    GameObject& panel = *ExitPanel;
    for (int child : {0, 1})
        if (Transform* t = panel.transform.GetChild(child))
            if (auto* b = t->gameObject().GetComponent<Button>()) b->interactable = true;
    if (Transform* notice = panel.transform.GetChild(2))
        if (auto* text = notice->gameObject().GetComponentInChildren<Text>(true)) text->text = message;
}

void Level_Manager::next() {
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
    if (IsHeadshot) {
        headShotSkullAnimationImage->SetActive(true);
        skull->SetActive(false);
    } else {
        skull->SetActive(true);
        headShotSkullAnimationImage->SetActive(false);
    }
    IsHeadshot = false;
}

// ---- the earnings sync ----

void Level_Manager::ShowmessageOnInfoText(const std::string& message) {
    completeEarnigInfoText->text = message;
    failEarnigInfoText->text = message;
    pauseEarnigInfoText->text = message;
    if (finishEarnigInfoText) finishEarnigInfoText->text = message;
}

void Level_Manager::EarningButtonsOn(bool onOff) {
    failEarnigSubmitButton->interactable = onOff;
    pauseEarnigSubmitButton->interactable = onOff;
    completeEarnigSubmitButton->interactable = onOff;
    if (finishEarnigSubmitButton) finishEarnigSubmitButton->interactable = onOff;
}

void Level_Manager::UpdateCashAndTime(bool exit) {
    exitPending_ = exit;
    Apis::ApiManager& ledger = Apis::ApiManager::Instance();
    if (!ledger.isInternetAvailable()) {
        ShowmessageOnInfoText(kConnectToInternet);
        if (exit) ExitPanelGiveBack(kConnectToInternet);
        return;
    }
    if (!ledger.isCalledAPI) {
        CallLogin();
        return;
    }
    EarningButtonsOn(false);
    UpdateTimeAndCash(ledger.GetUserGameId(), ledger.GetTotalseconds(), ledger.GetCashConverted(), exit);
    if (auto* board = GetComponent<LeaderboardManager>()) board->postScore(ledger.GetEarningsScore());
}

void Level_Manager::UpdateTimeAndCash(int userId, int _time_played, float _total_cash, bool exit) {
    Apis::ApiManager& ledger = Apis::ApiManager::Instance();
    ledger.headers = HttpForm{}.headers();
    ledger.headers["Content-Type"] = "application/json";
    ledger.headers["Accept"] = "application/json";
    const Apis::UpdatingPerson person{userId, _time_played, _total_cash};
    auto request = Http::Post(ledger.UpdateTimecashbaseUrl + "update?", person.ToJson(),
                              ledger.WithDeviceToken(ledger.headers));
    ledger.UploadSent(ledger.RunSeconds());
    StartCoroutine(WaitForUpdateRequest(std::move(request), exit));
}

Routine Level_Manager::WaitForUpdateRequest(std::shared_ptr<HttpRequest> request, bool exitgame) {
    ShowmessageOnInfoText("Updating your earning.Please Wait...");
    co_await request->Send();
    if (request->error().empty()) {
        ShowmessageOnInfoText("Earning saved succesfully");
        EarningButtonsOn(true);
        if (exitgame) {
            App().Quit();
            Debug::Log("quiting game");
        }
    } else {
        const std::string failed = "<color=red>Something wrong.Try again</color>";
        ShowmessageOnInfoText(failed);
        EarningButtonsOn(true);
        if (exitgame) ExitPanelGiveBack(failed);
    }
}

void Level_Manager::CallLogin() {
    Apis::ApiManager& ledger = Apis::ApiManager::Instance();
    auto request = Http::Get(ledger.RecieveDatabaseUrl + "display/" + std::to_string(ledger.GetUserGameId()),
                             ledger.WithDeviceToken());
    StartCoroutine(WaitForLogin(std::move(request)));
}

Routine Level_Manager::WaitForLogin(std::shared_ptr<HttpRequest> request) {
    ShowmessageOnInfoText(kFetching);
    co_await request->Send();
    if (!request->error().empty()) {
        Debug::Log("WWW Error: " + request->error());
        const std::string message = request->error().find("508") != std::string::npos
                                        ? "TimeOut, Retry!"
                                        : "<color=red>Server no responed.Please Try Again</color>";
        ShowmessageOnInfoText(message);
        if (exitPending_) ExitPanelGiveBack(message);
    } else {
        const bool taken = FormatLoginCredentials(request->text());
        // The sign-in that a save asked for is done (the player confirms the exit again to
        // upload), or its answer could not be read as one.
        if (exitPending_)
            ExitPanelGiveBack(taken ? "Signed in. Press yes again to save and leave."
                                    : "<color=red>The server's answer could not be read. Try again</color>");
    }
}

bool Level_Manager::FormatLoginCredentials(std::string_view reply) {
    Apis::SignInReply read;
    if (!Apis::TakeSignInReply(reply, read)) return false;
    if (LeaderboardManager::IsSignedIn())
        if (auto* board = GetEngine().FindObjectOfType<LeaderboardManager>())
            board->postScore(Apis::ApiManager::Instance().GetEarningsScore());
    Debug::Log("loged success ");
    return true;
}

}  // namespace velmora
